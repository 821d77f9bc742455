#pragma once
// Diagnostics for unusual terminals: `tivelka --keys` shows what every key pressed
// arrives as; `tivelka --colours` shows all 256 text attributes.

#include <string>

#include "platform/console.h"

namespace tivelka {

// "char XX scan YY shift S" for a key as read.
std::string describeKey(uint8_t character, uint16_t scanCode, bool shift);

// Reports keys until Alt-X, which is reported too.
void runKeyDiagnostic(Console& console);

// Rows 0-15 are the backgrounds 0-15, each with the foregrounds 0-15 in blocks of five
// cells that read " XX  " (the attribute in hexadecimal); any key ends it.
void runColorDiagnostic(Console& console);

}  // namespace tivelka

#pragma once
// The number-entry dialog " Ввод числа ": a value for one memory cell, typed in
// decimal, real or binary notation. Enter parses the field it is pressed in; a bad
// entry is reported and the field kept as typed.

#include <cstdint>

#include "machine/machine_state.h"
#include "translate/number_notation.h"
#include "ui/windows.h"

namespace tivelka {

// A field holds at most this many characters.
inline constexpr int kEntryFieldLength = 13;

// Runs the dialog for cell `address`; a value accepted there is stored and sets
// `codeUnsaved`. True when the cell was written.
bool enterCellNumber(Windows& windows, MemoryCells& memory, uint8_t address, bool& codeUnsaved);

// The message in its red box until any key.
void showNumberMessage(Windows& windows, NumberEntryMessage message);

}  // namespace tivelka

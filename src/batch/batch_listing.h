#pragma once
// What a source says about the cells of its translation: the line that produced each
// cell, and the listing of the translation that "tivelka asm --listing" prints.

#include <cstdint>
#include <string>
#include <string_view>

#include "batch/batch_files.h"

namespace tivelka {

// The line of a code page 866 source text (CR LF line ends, a final 0x1A) that holds
// the text position `sourceOffset` - 1, in UTF-8, without its line end and trailing
// blanks; empty for an offset of 0. A TAB stays a TAB.
std::string sourceLineOf(std::string_view text, uint16_t sourceOffset);

// One line per cell, "AA: WWW  SOURCE LINE", each ended by LF: cell 0 with the ENT
// line (or none), then every cell the second pass emitted, in address order. After a
// failed second pass it ends where the translation stopped; after a failed first pass,
// which gives no cell its final word, it is empty.
std::string assemblyListing(const TranslatedSource& translated);

}  // namespace tivelka

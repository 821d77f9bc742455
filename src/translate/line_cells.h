#pragma once
// Which memory cells the lines of a translated text produced, from the translation's
// per-cell source positions (1 + a text position within the statement; 0 = none).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "machine/machine_state.h"

namespace tivelka {

using SourceOffsets = std::array<uint16_t, kMemoryCells>;

// The lowest cell of every line of `text`, or nothing for a line that produced none.
std::vector<std::optional<uint8_t>> firstCellOfEveryLine(std::string_view text,
                                                         const SourceOffsets& offsets);

}  // namespace tivelka

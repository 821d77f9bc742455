#pragma once
// The lines a batch run's board holds: one a print instruction, each as the machine's
// display board shows it. "run" prints them, "grade" and "check" compare them, and a
// task file may expect only lines that some print instruction can print.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "machine/machine_hooks.h"

namespace tivelka {

// The board line of an output instruction; nothing for CLT, which a batch run's
// board, a sequence of lines, ignores.
std::optional<std::string> batchBoardLine(BoardOperation operation, uint16_t accumulator);

// The longest line a print instruction prints: BPRT's twelve digits, the board's width.
inline constexpr std::size_t kLongestBoardLine = 12;

// Why no print instruction prints this line (a message in UTF-8), or nothing when
// one does.
std::optional<std::string> unprintableBoardLine(std::string_view line);
// The same for an integer given as a line.
std::optional<std::string> unprintableBoardInteger(int64_t value);

}  // namespace tivelka

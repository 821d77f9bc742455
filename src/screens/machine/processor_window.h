#pragma once
// The processor-state window (0,19)-(65,23) below the editor area: the registers as
// each fetch finds them, and the run's short message at its right. When the values
// are written is the run's drawer's business (run_display.h).

#include <cstdint>

#include "ui/screen_rect.h"
#include "ui/windows.h"

namespace tivelka {

inline constexpr ScreenRect kProcessorWindowFrame = makeRect(0, 19, 65, 23);
inline constexpr ScreenRect kRunMessageArea = makeRect(45, 20, 63, 22);

// What a fetch left in the registers, before the instruction executes.
struct FetchedRegisters {
  uint16_t accumulator = 0;
  uint16_t addressRegister = 0;
  uint8_t instructionRegister = 0;
  uint8_t opcode = 0;
  uint8_t operand = 0;

  friend bool operator==(const FetchedRegisters&, const FetchedRegisters&) = default;
};

// The frame, the title and the three templates.
void drawProcessorWindow(Windows& windows);
// Writes the value fields from `registers`.
void updateProcessorWindow(Windows& windows, const FetchedRegisters& registers);

}  // namespace tivelka

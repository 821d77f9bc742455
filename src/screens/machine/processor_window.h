#pragma once
// The processor-state window (0,19)-(65,23) below the editor area: the registers as
// each fetch finds them, and the run's short message at its right.
//
// A full run fetches far more often than a terminal shows frames, so the values are
// recorded at every fetch and written into the window's cells only when something
// can see them (the console asks before it shows, copies or saves the screen). Every
// frame shown is then the frame that writing at every fetch would have shown.

#include <cstdint>

#include "machine/machine_state.h"
#include "platform/console.h"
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

// The window's record: the last fetch and whether its values still wait to be drawn.
struct ProcessorWindow {
  FetchedRegisters fetched;
  bool fetchPending = false;
  // Write the values at every fetch instead of when they can be seen.
  bool drawEveryFetch = false;
};

// The frame, the title and the three templates.
void drawProcessorWindow(Windows& windows);
// Writes the value fields from `registers`.
void updateProcessorWindow(Windows& windows, const FetchedRegisters& registers);

// Records fetches and writes them out when the console asks, for the time it lives.
class ProcessorWindowUpdates final : public DeferredDrawing {
 public:
  // `everyFetch` writes each fetch at once, as does the record's drawEveryFetch.
  // `alongside`, when given, is held back with the window and written after it.
  ProcessorWindowUpdates(Windows windows, ProcessorWindow& window, bool everyFetch = false,
                         DeferredDrawing* alongside = nullptr);
  ~ProcessorWindowUpdates();
  ProcessorWindowUpdates(const ProcessorWindowUpdates&) = delete;
  ProcessorWindowUpdates& operator=(const ProcessorWindowUpdates&) = delete;

  void recordFetch(const MachineState& state) {
    recordFetch(FetchedRegisters{state.accumulator, state.addressRegister,
                                 state.instructionRegister, state.opcode, state.operand});
  }
  void recordFetch(const FetchedRegisters& registers) {
    window_.fetched = registers;
    window_.fetchPending = true;
    console_.deferredDrawingChanged();
    if (everyFetch_) drawDeferred();
  }
  bool drawsEveryFetch() const { return everyFetch_; }
  void drawDeferred() override;

 private:
  Windows windows_;
  Console& console_;
  ProcessorWindow& window_;
  bool everyFetch_;
  DeferredDrawing* alongside_;
};

}  // namespace tivelka

/*
 * Draws the processor window in two stages: first the frame with its label templates, later the
 * value fields alone, written over the templates' zeros. Field columns count from the left edge of
 * the interior, so a change to a template's text must be matched in the update. Both functions
 * leave it to `ScopedWindowState` to put back the caller's window state.
 */
#include "screens/machine/processor_window.h"

#include <string>
#include <string_view>

#include "base/cp866.h"
#include "translate/number_notation.h"

namespace tivelka {
namespace {

// The value fields lie left of the interior's second vertical line.
constexpr ScreenRect kValueArea = makeRect(1, 20, 42, 22);

}  // namespace

void drawProcessorWindow(Windows& windows) {
  Console& console = windows.console();
  const ScopedWindowState saved(windows);
  console.setWindow(kProcessorWindowFrame.left, kProcessorWindowFrame.top,
                    kProcessorWindowFrame.right, kProcessorWindowFrame.bottom);
  windows.frameTitleAndClear({.frameAttr = ProcessorWindowColors[processorFrame],
                              .titleAttr = ProcessorWindowColors[processorFrame],
                              .bodyAttr = ProcessorWindowColors[processorValues],
                              .title = " Состояние процессора "_cp866,
                              .titleColumn = 1});
  // The accumulator's zeros start at column 11 and the command's at column 30, counting from 0.
  console.putText(" Сумматор: 000;  │  Команда:  000         │"_cp866);
  console.newLine();
  console.putText(" Цел: 0;         │  Регистр адреса:  000  │"_cp866);
  console.newLine();
  console.putText(" Вещ: 0e0        │  Регистр команд:  00   │"_cp866);
}

void updateProcessorWindow(Windows& windows, const FetchedRegisters& registers) {
  Console& console = windows.console();
  const ScopedWindowState saved(windows);
  console.setWindow(kValueArea.left, kValueArea.top, kValueArea.right, kValueArea.bottom);
  console.setTextAttr(ProcessorWindowColors[processorValues]);
  // One digit of opcode and two of operand fill the field: opcode 3 with operand 0x25 reads 325.
  console.putTextAt(30, 0, formatHexDigit(registers.opcode) + formatHexByte(registers.operand));
  console.putTextAt(37, 1, formatHexWord(registers.addressRegister));
  console.putTextAt(37, 2, formatHexByte(registers.instructionRegister));
  console.putTextAt(11, 0, formatHexWord(registers.accumulator));
  // Decimal text varies in length, so the old value is blanked first; otherwise 5 written over
  // 1234 would leave 34 behind.
  console.putTextAt(6, 1, "     ");
  console.putTextAt(6, 1, formatInteger(registers.accumulator) + ' ');
  console.putTextAt(6, 2, "         ");
  console.putTextAt(6, 2, formatReal(registers.accumulator) + ' ');
}

}  // namespace tivelka

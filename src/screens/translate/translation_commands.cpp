#include "screens/translate/translation_commands.h"

#include "base/cp866.h"
#include "translate/assembler.h"
#include "translate/disassembler.h"
#include "translate/line_cells.h"

namespace tivelka {

namespace {

// The information box: columns 14-53, rows 4-14, the shadow inside.
constexpr ScreenRect kInfoBoxRect = rectFromSize(14, 4, 40, 11);
constexpr int kTitleColumn = 12;  // window columns, in the frame's interior
constexpr int kWorkingColumn = 10, kWorkingRow = 1;
constexpr int kSuccessColumn = 4, kSuccessRow = 5;
constexpr int kPromptColumn = 7, kPromptRow = 8;  // on the bottom frame row
// Unlike the texts, the gauge does not follow the window: if kInfoBoxRect moves, these must move
// too.
constexpr int kGaugeLeft = 18, kGaugeRight = 47, kGaugeRow = 8;  // screen cells

void writeAt(Console& console, int column, int row, TextAttr attr, std::string_view text) {
  console.setTextAttr(attr);
  console.putTextAt(column, row, text);
}

constexpr FramedWindow kInfoBox{.rect = kInfoBoxRect,
                                .frameAttr = CompileInfoColors[infoFrame],
                                .titleAttr = CompileInfoColors[infoFrame],
                                .bodyAttr = CompileInfoColors[infoBody],
                                .title = " Информация "_cp866,
                                .titleColumn = kTitleColumn};

void writeWorking(Windows& windows) {
  writeAt(windows.console(), kWorkingColumn, kWorkingRow, CompileInfoColors[infoBody],
          "Идет компиляция"_cp866);
}

void drawCompileGauge(Windows& windows, int position, int total) {
  windows.drawGauge(CompileInfoColors.from(infoGauge), position, total, kGaugeLeft, kGaugeRow,
                    kGaugeRight);
}

// Redraws the gauge at every statement; a translation passes each line end twice.
class CompileGauge : public AssemblyProgress {
 public:
  CompileGauge(Windows& windows, int totalLines) : windows_(windows), totalLines_(totalLines) {}
  void statementStarted(int lineEndsPassed) const override {
    drawCompileGauge(windows_, lineEndsPassed, totalLines_);
  }

 private:
  Windows& windows_;
  int totalLines_;
};

void showSuccess(Windows& windows, int totalLines) {
  Console& console = windows.console();
  writeAt(console, kSuccessColumn, kSuccessRow, CompileInfoColors[infoSuccess],
          "Компиляция завершена успешно. "_cp866);
  // Statements report only the line ends passed when they start, so the gauge may stop short;
  // equal position and total fill it.
  drawCompileGauge(windows, totalLines, totalLines);
  writeAt(console, kPromptColumn, kPromptRow, CompileInfoColors[infoFrame],
          " Нажмите любую клавишу "_cp866);
  console.waitKey();
}

}  // namespace

bool compileSource(Windows& windows, EditorPort& editor, MachineState& machine,
                   MemoryEditor& codeEditor, Breakpoints& breakpoints) {
  // A view, read again after the assembly for the line cells, so the text must not change in
  // between.
  std::string_view text = editor.reqTextAddress();
  codeEditor.codeUnsaved = false;
  const ScopedWindow window(windows, kInfoBox);
  writeWorking(windows);
  // For 40 lines the gauge's full length stands for 80 line ends.
  const int totalLines = 2 * editor.reqCountLines();
  CompileGauge gauge(windows, totalLines);
  AssemblyResult result = assembleSource(text, &gauge);
  // Stored even when the translation failed, so the previous program is replaced either way, and
  // marks set on its cells are dropped.
  machine.memory = result.memory;
  machine.sourceOffset = result.sourceOffset;
  dropCellMarks(breakpoints);
  // A text that fails has changed since any translation that succeeded: no cells
  // stand for its lines.
  if (!result.succeeded()) {
    editor.reqGoToOffset(result.errorPosition);
    editor.reqSetMessage(assemblerErrorMessage(result.error));
    return false;
  }
  // Clears the changed-since-translated bit but keeps an unsaved text marked as unsaved.
  editor.reqSetChanged(editor.reqGetChanged() & kChangedSinceSaved);
  if (editor.reqTakeLineCells(firstCellOfEveryLine(text, machine.sourceOffset)))
    editor.reqSetMessage(kLineWithoutCommand);
  showSuccess(windows, totalLines);
  return true;
}

bool decompileToEditor(EditorPort& editor, const MachineState& machine) {
  // Asked before anything is touched, so cancelling leaves the text as it was.
  if (!editor.reqOfferSave()) return false;
  editor.reqClear();
  editor.reqSetChanged(kChangedSinceSaved | kChangedSinceTranslated);
  editor.reqSetText(disassembleMemory(machine.memory));
  editor.reqGoToOffset(0);
  return true;
}

}  // namespace tivelka

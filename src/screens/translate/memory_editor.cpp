/*
 * Edits the machine's 256 memory words in place, one hex digit at a time, and draws them as a page
 * of 128 cells or all together in a popup. CodeEditor::edit reads keys and hands them to
 * MemoryEditorKeys, whose actions write straight into the machine's memory and move cursorCell and
 * cursorDigit. placeMemoryCursor derives the page, column and row from those two, and the page
 * drawing relies on them being up to date. Text is placed relative to the current window, so the
 * page routines need the editor's interior to be current, while the popup opens a window of its
 * own.
 */
#include "screens/translate/memory_editor.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "base/cp866.h"
#include "base/key.h"
#include "screens/translate/number_entry_dialog.h"
#include "translate/number_notation.h"

namespace tivelka {
namespace {

constexpr int kTitleColumn = 20;
constexpr std::string_view kPageTitle = " Память ЭВМ. Страница "_cp866;  // then the page and a blank
constexpr int kColumns = kPageCells / kPageRows;  // 8 columns of cells on a page
constexpr int kLastCell = kMemoryCells - 1;
static_assert(CellMarks().size() == kMemoryCells, "a mark for every cell");

// The popup: the grid's interior is (3,3)-(71,20); its window adds the frame and the
// shadow's two columns and row.
constexpr ScreenRect kPopupInterior = rectFromSize(3, 3, 69, 18);
// Comes to (2,2)-(74,22).
constexpr ScreenRect kPopupWindow = makeRect(kPopupInterior.left - 1, kPopupInterior.top - 1,
                                             kPopupInterior.right + 3, kPopupInterior.bottom + 2);
constexpr int kPopupTitleColumn = 28;
constexpr int kGridColumnWidth = 4;
constexpr int kGridLastHeaderRow = 17;
// Values start at 4 x column + 3, so the last one takes columns 63-65 and the right header stands
// at 67 after a blank.
constexpr int kGridRightHeaderColumn = 67;

// The bits of a cell's digit 1, 2 or 3 (from the left). Writing or clearing a digit
// also clears bits 12-15.
constexpr uint16_t digitMask(int digit) { return uint16_t(0xF << (4 * (3 - digit))); }

// Cells written straight into the draw target at a window position, leaving the
// cursor and the attribute alone.
void putAt(Console& console, int column, int row, TextAttr attr, std::string_view text) {
  // putCell takes screen coordinates, so the window's origin is added here. Positions count from
  // 0, and row -1 reaches the line above the window.
  const WindowState& window = console.window();
  for (char byte : text)
    console.putCell(static_cast<uint8_t>(byte), attr, window.winLeft + column++,
                    window.winTop + row);
}

// Cells run down the columns, so the row count is the divisor: cell 200 is 72 on its page, column
// 4, row 8.
int cellColumn(int address) { return (address % kPageCells) / kPageRows; }
int cellRow(int address) { return address % kPageRows; }

// The column header is the address's high digit and the row header its low one: cell 165 (A5) has
// its value at column 43, row 6, under the header A at column 44, which is the value's middle
// digit.
void drawGridCells(Console& console, const MemoryCells& memory) {
  const TextAttr header = MemoryEditorColors[memoryAddress];
  for (int i = 0; i < kPageRows; ++i) {
    const std::string digit = formatHexDigit(i);
    putAt(console, kGridColumnWidth * i + 4, 0, header, digit);
    putAt(console, kGridColumnWidth * i + 4, kGridLastHeaderRow, header, digit);
    putAt(console, 1, i + 1, header, digit);
    putAt(console, kGridRightHeaderColumn, i + 1, header, digit);
  }
  for (int address = 0; address < kMemoryCells; ++address)
    putAt(console, kGridColumnWidth * (address / kPageRows) + 3, address % kPageRows + 1,
          MemoryEditorColors[memoryValue], formatHexWord(memory[address]));
}

// The key loop's actions.
class MemoryEditorKeys {
 public:
  // Only the Windows object is copied. The rest are references, so edits reach the machine's
  // memory at once and this object must not outlive the records they name.
  explicit MemoryEditorKeys(CodeEditor& codeEditor)
      : windows_(codeEditor.windows),
        console_(codeEditor.windows.console()),
        memory_(codeEditor.machine.memory),
        ed_(codeEditor.editor),
        text_(codeEditor.text),
        breakpoints_(codeEditor.breakpoints) {}

  void moveCursorThere() { console_.winGotoXY(ed_.cursorColumn, ed_.cursorRow); }
  // The order matters: moveCursorThere uses the column and row that placeMemoryCursor has just
  // derived.
  void placeAndMove() {
    placeMemoryCursor(ed_);
    moveCursorThere();
  }
  void redrawPage() { drawMemoryContents(windows_, ed_, memory_, marks()); }
  void redrawCell() {
    const uint8_t cell = static_cast<uint8_t>(ed_.cursorCell);
    drawMemoryCell(console_, ed_, cell, memory_[cell]);
  }

  // Past digit 3 the cursor jumps to the same row of the next column, not to the next address:
  // cell 5 digit 3 goes to cell 21 digit 1. In the last column it stays put.
  void right() {
    if (ed_.cursorDigit < 3) {
      ++ed_.cursorDigit;
    } else if (cellColumn(ed_.cursorCell) < kColumns - 1) {
      ed_.cursorCell += kPageRows;
      ed_.cursorDigit = 1;
    }
    placeAndMove();
  }
  // The mirror of right(): cell 21 digit 1 goes to cell 5 digit 3, and the first column stops it.
  void left() {
    if (ed_.cursorDigit > 1) {
      --ed_.cursorDigit;
    } else if (cellColumn(ed_.cursorCell) > 0) {
      ed_.cursorCell -= kPageRows;
      ed_.cursorDigit = 3;
    }
    placeAndMove();
  }
  // Up and Down go on into the neighbouring column but never leave the page.
  void up() {
    // Only the page's first cell has both row and column 0, so only there does Up stop; from cell
    // 16 it goes to cell 15, the foot of the column before.
    if (cellRow(ed_.cursorCell) > 0 || cellColumn(ed_.cursorCell) > 0) --ed_.cursorCell;
    placeAndMove();
  }
  void down() {
    if (cellRow(ed_.cursorCell) < kPageRows - 1 || cellColumn(ed_.cursorCell) < kColumns - 1)
      ++ed_.cursorCell;
    placeAndMove();
  }
  void home() {
    ed_.cursorCell = kPageCells * ed_.memoryPage;
    ed_.cursorDigit = 1;
    placeAndMove();
  }
  void end() {
    ed_.cursorCell = ed_.memoryPage == 1 ? kLastCell : kPageCells - 1;
    ed_.cursorDigit = 1;
    placeAndMove();
  }
  // The cursor keeps its column, row and digit; only the page changes.
  void pageUp() {
    // Page and cell change together by one page, so the derived column and row stay right without
    // placeMemoryCursor: cell 200 becomes 72, still column 4, row 8. redrawPage shows the cursor
    // again.
    if (ed_.memoryPage != 1) return;
    ed_.memoryPage = 0;
    ed_.cursorCell -= kPageCells;
    console_.hideCursor();
    redrawPage();
  }
  void pageDown() {
    if (ed_.memoryPage != 0) return;
    ed_.memoryPage = 1;
    ed_.cursorCell += kPageCells;
    console_.hideCursor();
    redrawPage();
  }

  // Replaces one digit and steps on: typing A on digit 2 of 123 shifts the value by 4, masks out
  // bits 7-4 and leaves 1A3.
  void digit(int value) {
    ed_.codeUnsaved = true;
    uint16_t& cell = memory_[ed_.cursorCell];
    const int shift = 4 * (3 - ed_.cursorDigit);
    cell = uint16_t(((cell & ~digitMask(ed_.cursorDigit)) | (value << shift)) & kWordMask);
    // Must come before the cursor moves, since redrawCell draws the cell under the cursor.
    redrawCell();
    // Noted before the move: going from cell 127 to 128 makes placeMemoryCursor switch to page 1,
    // whose cells are not on the screen yet.
    const bool crossesPage = ed_.cursorDigit == 3 && ed_.cursorCell == kPageCells - 1;
    if (ed_.cursorDigit == 3) {
      // After the last digit of cell 255 the cursor returns to digit 1 of the same cell.
      ed_.cursorCell = std::min(ed_.cursorCell + 1, kLastCell);
      ed_.cursorDigit = 1;
    } else {
      ++ed_.cursorDigit;
    }
    placeMemoryCursor(ed_);
    if (crossesPage) redrawPage();
    moveCursorThere();
  }
  // Steps back first and then zeroes the digit it lands on: from digit 3 of 1A3 it leaves 103. At
  // digit 1 of cell 0 it returns with nothing changed or marked unsaved.
  void backspace() {
    const int cellBefore = ed_.cursorCell;
    if (ed_.cursorDigit > 1) {
      --ed_.cursorDigit;
    } else if (ed_.cursorCell > 0) {
      --ed_.cursorCell;
      ed_.cursorDigit = 3;
    } else {
      return;
    }
    placeMemoryCursor(ed_);
    ed_.codeUnsaved = true;
    memory_[ed_.cursorCell] &= static_cast<uint16_t>(kWordMask & ~digitMask(ed_.cursorDigit));
    // Stepping back from cell 128 to 127 changes the page, so one cell's redraw would not be
    // enough.
    if (cellBefore == kPageCells && ed_.cursorCell == kPageCells - 1)
      redrawPage();
    else
      redrawCell();
    moveCursorThere();
  }
  // Addresses inside the moved words are left as they are.
  void insertCell() {
    ed_.codeUnsaved = true;
    // The ranges overlap and the words move up, so copying must start from the end. The word in
    // cell 255 is lost; with the cursor there the range is empty and the cell is just zeroed.
    std::copy_backward(memory_.begin() + ed_.cursorCell, memory_.end() - 1, memory_.end());
    memory_[ed_.cursorCell] = 0;
    redrawAfterShift();
  }
  void deleteCell() {
    ed_.codeUnsaved = true;
    // Here the words move down, so a forward copy is the right direction for the overlap. Cell 255
    // has no successor and is filled with 0.
    std::copy(memory_.begin() + ed_.cursorCell + 1, memory_.end(),
              memory_.begin() + ed_.cursorCell);
    memory_[kLastCell] = 0;
    redrawAfterShift();
  }
  void toggleBreakpoint() {
    const uint8_t cell = static_cast<uint8_t>(ed_.cursorCell);
    toggleCellBreakpoint(breakpoints_, text_, cell);
    // The mark shows in the address's colour, so the whole entry is drawn, with marks() asked
    // after the toggle.
    drawMemoryEntry(console_, cell, memory_[cell], memoryEntryColors(marks(), cell));
  }
  void enterNumber() {
    enterCellNumber(windows_, memory_, static_cast<uint8_t>(ed_.cursorCell), ed_.codeUnsaved);
    redrawCell();
    moveCursorThere();
  }

 private:
  // Built afresh at each call, so a drawing shows the breakpoints and text as they are now.
  CellMarks marks() { return markedCells(breakpoints_, text_); }
  void redrawAfterShift() {
    console_.hideCursor();
    redrawPage();
    moveCursorThere();
    console_.showCursor();
  }

  Windows windows_;
  Console& console_;
  MemoryCells& memory_;
  MemoryEditor& ed_;
  EditorPort& text_;
  Breakpoints& breakpoints_;
};

// A blank counts as digit 0, so the space bar writes a zero and moves on.
std::optional<int> hexDigitValue(uint8_t character) {
  if (character >= '0' && character <= '9') return character - '0';
  if (character >= 'A' && character <= 'F') return character - 'A' + 10;
  if (character >= 'a' && character <= 'f') return character - 'a' + 10;
  if (character == ' ') return 0;
  return std::nullopt;
}

void handleCharacter(MemoryEditorKeys& keys, uint8_t character) {
  // Tests whether there is a digit at all, so a typed 0 is still handled.
  if (std::optional<int> digit = hexDigitValue(character)) {
    keys.digit(*digit);
  } else if (character == 8) {
    keys.backspace();
  } else if (character == '+') {
    keys.enterNumber();
  }
}

// The exit code of a key that leaves the loop, or nothing after handling the key.
std::optional<EditorExitCode> handleScanCode(MemoryEditorKeys& keys, uint8_t scanCode) {
  switch (scanCode) {
    case scan::kRight: keys.right(); break;
    case scan::kLeft: keys.left(); break;
    case scan::kUp: keys.up(); break;
    case scan::kDown: keys.down(); break;
    case scan::kHome: keys.home(); break;
    case scan::kEnd: keys.end(); break;
    case scan::kPgUp: keys.pageUp(); break;
    case scan::kPgDn: keys.pageDown(); break;
    // The page changes first because home() goes to the start of the page now shown; the result is
    // cell 0 from anywhere. Ctrl-PgDn likewise ends on cell 255.
    case scan::kCtrlPgUp:
      keys.pageUp();
      keys.home();
      break;
    case scan::kCtrlPgDn:
      keys.pageDown();
      keys.end();
      break;
    case scan::kIns: keys.insertCell(); break;
    case scan::kDel: keys.deleteCell(); break;
    case scan::kCtrlF8: keys.toggleBreakpoint(); break;
    case scan::kCtrlF9: return exitRunToCursor;
    case scan::kShiftF2: return exitSaveAs;
    case scan::kAltX: return exitQuit;
    default:
      // Maps by distance: F1 gives exitHelp, F3 gives exitHelp + 2. Both the scan codes and the
      // exit codes must stay consecutive and in the same order.
      if (scanCode >= scan::kF1 && scanCode <= scan::kF10)
        return static_cast<EditorExitCode>(scanCode - scan::kF1 + exitHelp);
      break;
  }
  return std::nullopt;
}

}  // namespace

// For cell 200, digit 2: page 1, place 72 on it, column 8 x 4 + 2 + 3 = 37, row 8. The 3 skips the
// address and its blank.
void placeMemoryCursor(MemoryEditor& editor) {
  editor.cursorCell = std::clamp(editor.cursorCell, 0, kLastCell);
  editor.cursorDigit = std::clamp(editor.cursorDigit, 1, 3);
  editor.memoryPage = editor.cursorCell >= kPageCells ? 1 : 0;
  const int onPage = editor.cursorCell - kPageCells * editor.memoryPage;
  editor.cursorColumn = kEntryWidth * (onPage / kPageRows) + editor.cursorDigit + 3;
  editor.cursorRow = onPage % kPageRows;
}

void drawMemoryEditor(Windows& windows, MemoryEditor& editor, const MemoryCells& memory,
                      const CellMarks& marks) {
  Console& console = windows.console();
  const ScopedWindowState saved(windows);
  const ScreenRect frame = growRect(kMemoryEditorInterior);
  console.setWindow(frame.left, frame.top, frame.right, frame.bottom);
  // Declared after `saved`, so it ends first, while this function's window is still current.
  const ScopedScreenUpdate update(windows);
  windows.drawFrame(kFrameDouble, MemoryEditorColors[memoryFrame]);
  console.setTextAttr(MemoryEditorColors[memoryBody]);
  windows.clearWindow();
  drawMemoryContents(windows, editor, memory, marks);
}

void drawMemoryContents(Windows& windows, const MemoryEditor& editor, const MemoryCells& memory,
                        const CellMarks& marks) {
  Console& console = windows.console();
  console.hideCursor();
  const std::string title = std::string(kPageTitle) + std::to_string(editor.memoryPage) + " ";
  // Row -1 is the frame's top line, so the page number there is renewed with each page drawn.
  putAt(console, kTitleColumn, -1, MemoryEditorColors[memoryTitle], title);
  const int first = kPageCells * editor.memoryPage;
  for (int address = first; address < first + kPageCells; ++address)
    drawMemoryEntry(console, static_cast<uint8_t>(address), memory[address],
                    memoryEntryColors(marks, static_cast<uint8_t>(address)));
  console.winGotoXY(editor.cursorColumn, editor.cursorRow);
  console.showCursor();
}

void drawMemoryCell(Console& console, const MemoryEditor& editor, uint8_t address,
                    uint16_t value) {
  // Without this test cell 200 would be drawn over cell 72 when page 0 is shown, as cellColumn and
  // cellRow leave out the page.
  if (address / kPageCells != editor.memoryPage) return;
  putAt(console, kEntryWidth * cellColumn(address) + 4, cellRow(address),
        MemoryEditorColors[memoryValue], formatHexWord(value));
}

MemoryEntryColors memoryEntryColors(const CellMarks& marks, uint8_t address) {
  constexpr size_t kMarkedAddress = 1;  // in BreakpointColors
  return {marks.test(address) ? BreakpointColors[kMarkedAddress]
                                           : MemoryEditorColors[memoryAddress],
          MemoryEditorColors[memoryBody], MemoryEditorColors[memoryValue]};
}

void drawMemoryEntry(Console& console, uint8_t address, uint16_t value,
                     const MemoryEntryColors& colors) {
  // Cell 200 puts its address C8 at columns 33-34, the blank at 35 and the value at 36-38,
  // matching the cursor columns of placeMemoryCursor.
  const int column = kEntryWidth * cellColumn(address) + 1;
  const int row = cellRow(address);
  putAt(console, column, row, colors.address, formatHexByte(address));
  putAt(console, column + 2, row, colors.blank, " ");
  putAt(console, column + 3, row, colors.value, formatHexWord(value));
}

// Draws no page on entry, so the editor window must already be on the screen. The previous window
// state comes back on every return.
EditorExitCode CodeEditor::edit() {
  Console& console = windows.console();
  placeMemoryCursor(editor);
  const ScopedWindowState saved(windows);
  console.setWindow(kMemoryEditorInterior.left, kMemoryEditorInterior.top,
                    kMemoryEditorInterior.right, kMemoryEditorInterior.bottom);
  MemoryEditorKeys keys(*this);
  keys.moveCursorThere();
  console.showCursor();
  for (;;) {
    const Key key = console.readKeyPress();
    // A character of 0 means the key has only a scan code.
    if (key.character != 0) {
      handleCharacter(keys, key.character);
    } else if (std::optional<EditorExitCode> exit = handleScanCode(keys, key.scanCode)) {
      return *exit;
    }
  }
}

void showMemoryPopup(Windows& windows, MemoryEditor& editor, const MemoryCells& memory) {
  Console& console = windows.console();
  console.hideCursor();
  {
    const ScopedWindow window(windows, kPopupWindow);
    // The dissolve brings the back buffer to the screen, so the buffer must start as a copy of
    // what is shown.
    console.copyScreenToBackBuffer();
    console.drawToBackBuffer();
    windows.drawShadow(kShadowAttr);
    windows.frameTitleAndClear({.frameAttr = MemoryEditorColors[memoryFrame],
                                .titleAttr = MemoryEditorColors[memoryTitle],
                                .bodyAttr = MemoryEditorColors[memoryBody],
                                .title = " Память ЭВМ "_cp866,
                                .titleColumn = kPopupTitleColumn});
    editor.layout = layoutGrid;
    drawGridCells(console, memory);
    editor.layout = layoutPages;
    console.cursorOff();
    console.dissolveToScreen();
    console.waitKey();
  }
  // The window closed at the end of the block above while drawing still went to the back buffer;
  // this second dissolve shows the result before direct drawing resumes.
  console.dissolveToScreen();
  console.drawToScreen();
  console.showCursor();
}

void CodeEditor::clear() {
  machine.memory.fill(0);
  dropCellMarks(breakpoints);
  editor.cursorCell = 0;
  // Brings the page back to 0 along with the cell; the cursor's digit is kept.
  placeMemoryCursor(editor);
}

void CodeEditor::draw() {
  drawMemoryEditor(windows, editor, machine.memory, markedCells(breakpoints, text));
}

void CodeEditor::redrawCell(uint8_t address) {
  drawMemoryCell(windows.console(), editor, address, machine.memory[address]);
}

void CodeEditor::showPopup() { showMemoryPopup(windows, editor, machine.memory); }

EditorExitCode memoryEditorRequest(CodeEditor& codeEditor, MemoryEditorRequest request,
                                   uint8_t address) {
  // A request outside these cases does nothing and answers exitNothing.
  switch (request) {
    case memEdit: return codeEditor.edit();
    case memClear: codeEditor.clear(); break;
    case memDraw: codeEditor.draw(); break;
    case memRedrawCell: codeEditor.redrawCell(address); break;
    case memPopup: codeEditor.showPopup(); break;
  }
  return exitNothing;
}

}  // namespace tivelka

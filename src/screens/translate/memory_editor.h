#pragma once
// The memory (code) editor: the machine's memory a page of 128 cells at a time in the
// editor area of the main screen, edited digit by digit, and the popup that shows all
// 256 cells at once.
//
// Page layout, in the editor window's interior (screen columns 1-64, rows 2-17): cell
// a stands in column ((a mod 128) div 16) of 8 and row (a mod 16); each entry is the
// address, a blank and the three-digit value, from window column 8 x column + 1.

#include <cstdint>

#include "editor/breakpoints.h"
#include "editor/editor_port.h"
#include "ui/editor_exit_code.h"
#include "machine/machine_state.h"
#include "ui/screen_rect.h"
#include "ui/windows.h"

namespace tivelka {

enum MemoryLayout : uint8_t {
  layoutPages = 0,  // the editor window, one page
  layoutGrid = 1,   // the popup, all cells
};

inline constexpr int kPageCells = 128;
inline constexpr int kPageRows = 16;
inline constexpr int kEntryWidth = 8;  // window columns from one column of cells to the next
inline constexpr ScreenRect kMemoryEditorInterior = rectFromSize(1, 2, 64, 16);

struct MemoryEditor {
  MemoryLayout layout = layoutPages;
  int memoryPage = 0;   // 0: cells 0-127, 1: cells 128-255
  int cursorCell = 0;   // 0..255
  int cursorDigit = 1;  // 1: bits 11-8, 2: bits 7-4, 3: bits 3-0
  // The cursor in the interior, as placeMemoryCursor derives it.
  int cursorColumn = 0;
  int cursorRow = 0;
  // The memory holds cell edits that are in no file.
  bool codeUnsaved = false;
};

enum MemoryEditorRequest : int {
  memEdit = 0,
  memClear = 4,
  memDraw = 6,
  memRedrawCell = 7,
  memPopup = 8,
};

// The code editor as the shell and the other screens meet it: its record, the
// machine's memory, the text whose marked lines show on their cells, the debugging
// record whose marks it shows and edits, and the screen. Each request is a method;
// memoryEditorRequest reaches them by code.
struct CodeEditor {
  Windows windows;
  MachineState& machine;
  MemoryEditor& editor;
  EditorPort& text;
  Breakpoints& breakpoints;

  // The key loop, until a function key or Alt-X leaves it.
  EditorExitCode edit();
  // Every cell 0, the marks on cells gone with them, and the cursor on cell 0; nothing
  // is drawn.
  void clear();
  // The whole editor window with its frame, every cell that holds a mark marked.
  void draw();
  // The value of cell `address` when the shown page holds it; the editor's interior
  // is the current window.
  void redrawCell(uint8_t address);
  // All cells in a temporary window until a key is pressed.
  void showPopup();
};

// A request by code, carried out by its method above; `address` is the cell of
// memRedrawCell. memEdit answers the key loop's exit code, the others
// exitNothing.
EditorExitCode memoryEditorRequest(CodeEditor& codeEditor, MemoryEditorRequest request,
                                   uint8_t address = 0);

// Limits the cursor to the memory, chooses the page that holds it and derives its
// place in the window.
void placeMemoryCursor(MemoryEditor& editor);

// The whole editor window with its frame, the cells of `marks` marked.
void drawMemoryEditor(Windows& windows, MemoryEditor& editor, const MemoryCells& memory,
                      const CellMarks& marks);
// The title and every cell of the shown page, then the cursor; the editor's interior
// is the current window.
void drawMemoryContents(Windows& windows, const MemoryEditor& editor, const MemoryCells& memory,
                        const CellMarks& marks);
// The value of cell `address` when the shown page holds it; the editor's interior is
// the current window. The cursor and the text attribute stay as they are.
void drawMemoryCell(Console& console, const MemoryEditor& editor, uint8_t address,
                    uint16_t value);
// The colours of a cell's entry: address, the blank after it, value.
struct MemoryEntryColors {
  TextAttr address;
  TextAttr blank;
  TextAttr value;
};
// The whole entry of cell `address` at its place on the page (whichever page is shown);
// the editor's interior is the current window. The cursor and the attribute stay.
void drawMemoryEntry(Console& console, uint8_t address, uint16_t value,
                     const MemoryEntryColors& colors);
// The editor's own, the address of a cell of `marks` in the breakpoint colour.
MemoryEntryColors memoryEntryColors(const CellMarks& marks, uint8_t address);

// All cells in a temporary window until a key is pressed.
void showMemoryPopup(Windows& windows, MemoryEditor& editor, const MemoryCells& memory);

}  // namespace tivelka

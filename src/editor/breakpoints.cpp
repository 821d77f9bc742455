/*
 * Joins the cells' own marks with those of the text's lines, asking the text afresh at each call
 * so that no merged copy can go stale.
 */
#include "editor/breakpoints.h"

#include "editor/editor_port.h"

namespace tivelka {

CellMarks marksOfLines(EditorPort& text) {
  CellMarks marks;
  for (uint8_t cell : text.reqMarkedCells()) marks.set(cell);
  return marks;
}

CellMarks markedCells(const Breakpoints& breakpoints, EditorPort& text) {
  return breakpoints.cells | marksOfLines(text);
}

void toggleCellBreakpoint(Breakpoints& breakpoints, EditorPort& text, uint8_t cell) {
  if (markedCells(breakpoints, text).test(cell)) {
    // Either kind alone would keep the cell marked, so both are cleared.
    breakpoints.cells.reset(cell);
    text.reqMarkLineOfCell(cell, false);
  } else if (!text.reqMarkLineOfCell(cell, true)) {
    breakpoints.cells.set(cell);
  }
}

void dropCellMarks(Breakpoints& breakpoints) { breakpoints.cells.reset(); }

}  // namespace tivelka

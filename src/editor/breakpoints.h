#pragma once
// The debugging record: every breakpoint of both kinds, held by the application for
// the whole run; no file keeps them. The text editor shows and edits the marks on
// lines, the code editor shows the marks of both kinds on their cells and edits them
// there, and a run reads them as the cells it stops before.
//
// A mark on a line stops a run before the first cell its line produced, and the text
// carries it along as it is edited (line_breakpoints.h). A mark on a cell is set in the
// code editor on a cell that is no line's first cell (a mark on a line's first cell is
// that line's). Each kind goes with what it marks: the lines' marks and their cells
// with the text (New, Open, a listing), the cells' marks with the memory (a
// translation, New and Open of an image).

#include <bitset>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace tivelka {

class EditorPort;

// For each line of the text as translated, the first cell it produced.
using LineCells = std::vector<std::optional<uint8_t>>;
// One flag for every cell address.
using CellMarks = std::bitset<std::numeric_limits<uint8_t>::max() + 1>;

// The marks on the source text's lines.
struct LineMarks {
  // Each mark an anchor: the position of a byte of its line (line_breakpoints.h).
  std::vector<int32_t> anchors;
  // The first cell of each line at the text's last translation.
  LineCells cells;
};

struct Breakpoints {
  LineMarks lines;
  CellMarks cells;
};

// The first cells of the text's marked lines, which a run in either view stops before.
CellMarks marksOfLines(EditorPort& text);
// The cells shown with a mark in the code editor, which a run in code view stops
// before: the cells' own marks and the first cells of the text's marked lines.
CellMarks markedCells(const Breakpoints& breakpoints, EditorPort& text);
// A marked cell loses every mark that shows there; an unmarked one takes its line's
// mark when it is a line's first cell, else a mark of its own.
void toggleCellBreakpoint(Breakpoints& breakpoints, EditorPort& text, uint8_t cell);
// The memory is replaced: the marks on its cells go; the lines' stay with the text.
void dropCellMarks(Breakpoints& breakpoints);

}  // namespace tivelka

/*
 * Keeps breakpoints on source lines as byte anchors and ties them to the cells of the last
 * translation. Line numbers are worked out from the anchors at each question, so an edit only
 * shifts positions. Lookups that go from line to cell or back find nothing once the cells no
 * longer stand for the text. The step for a removal reads the old bytes, so it must run before
 * they move.
 */
#include "editor/line_breakpoints.h"

#include <algorithm>

#include "editor/source_editor.h"

namespace tivelka {

namespace {

// The first cell of `line` while the cells stand.
std::optional<uint8_t> standingCellOfLine(const SourceEditor& ed, int32_t line) {
  if (!lineCellsStand(ed)) return std::nullopt;
  return cellOfLine(ed.lineMarks.cells, line);
}

// The line whose first cell `cell` is, while the cells stand.
std::optional<int32_t> lineOfFirstCell(const SourceEditor& ed, uint8_t cell) {
  if (!lineCellsStand(ed)) return std::nullopt;
  const LineCells& cells = ed.lineMarks.cells;
  const auto found = std::find(cells.begin(), cells.end(), std::optional<uint8_t>(cell));
  if (found == cells.end()) return std::nullopt;
  return int32_t(found - cells.begin());
}

void clearLine(SourceEditor& ed, int32_t line) {
  std::vector<int32_t>& anchors = ed.lineMarks.anchors;
  // Edits that join lines can leave several anchors on one line, so all of them must go.
  anchors.erase(std::remove_if(anchors.begin(), anchors.end(),
                               [&](int32_t anchor) { return lineOfOffset(ed, anchor) == line; }),
                anchors.end());
}

void markLine(SourceEditor& ed, int32_t line) {
  if (!isLineMarked(ed, line)) ed.lineMarks.anchors.push_back(offsetOfLine(ed, line));
}

}  // namespace

std::optional<uint8_t> cellOfLine(const LineCells& cells, int32_t line) {
  if (line < 0 || size_t(line) >= cells.size()) return std::nullopt;
  return cells[size_t(line)];
}

std::vector<int32_t> markedLines(const SourceEditor& ed) {
  std::vector<int32_t> lines;
  lines.reserve(ed.lineMarks.anchors.size());
  for (int32_t anchor : ed.lineMarks.anchors) lines.push_back(lineOfOffset(ed, anchor));
  std::sort(lines.begin(), lines.end());
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  return lines;
}

bool isLineMarked(const SourceEditor& ed, int32_t line) {
  const std::vector<int32_t>& anchors = ed.lineMarks.anchors;
  return std::any_of(anchors.begin(), anchors.end(),
                     [&](int32_t anchor) { return lineOfOffset(ed, anchor) == line; });
}

LineMarkChange toggleLineBreakpoint(SourceEditor& ed, int32_t line) {
  if (isLineMarked(ed, line)) {
    clearLine(ed, line);
    return LineMarkChange::cleared;
  }
  // While the cells do not stand the mark is accepted unjudged, and takeLineCells settles it
  // later.
  if (lineCellsStand(ed) && !standingCellOfLine(ed, line)) return LineMarkChange::refused;
  markLine(ed, line);
  return LineMarkChange::set;
}

bool lineCellsStand(const SourceEditor& ed) {
  // The flag alone is not enough: after dropLineBreakpoints there are no cells, whatever it says.
  return !ed.lineMarks.cells.empty() && (ed.CHANGED & kChangedSinceTranslated) == 0;
}

std::vector<uint8_t> cellsOfMarkedLines(const SourceEditor& ed) {
  std::vector<uint8_t> cells;
  for (int32_t line : markedLines(ed))
    if (const std::optional<uint8_t> cell = standingCellOfLine(ed, line)) cells.push_back(*cell);
  // Ascending lines need not have ascending cells.
  std::sort(cells.begin(), cells.end());
  return cells;
}

bool markLineOfCell(SourceEditor& ed, uint8_t cell, bool marked) {
  const std::optional<int32_t> line = lineOfFirstCell(ed, cell);
  if (!line) return false;
  if (marked)
    markLine(ed, *line);
  else
    clearLine(ed, *line);
  return true;
}

bool takeLineCells(SourceEditor& ed, LineCells cells) {
  ed.lineMarks.cells = std::move(cells);
  bool dropped = false;
  // The loop runs over a separate list, so clearLine may erase anchors meanwhile. Asking
  // cellOfLine directly keeps the result independent of the CHANGED flags.
  for (int32_t line : markedLines(ed)) {
    if (cellOfLine(ed.lineMarks.cells, line)) continue;
    clearLine(ed, line);
    dropped = true;
  }
  return dropped;
}

void dropLineBreakpoints(SourceEditor& ed) {
  ed.lineMarks.anchors.clear();
  ed.lineMarks.cells.clear();
}

void moveAnchorsForInsertion(SourceEditor& ed, int32_t position, int32_t count) {
  // Inserting 2 bytes at 10 moves an anchor at 10 to 12 but leaves one at 9.
  for (int32_t& anchor : ed.lineMarks.anchors)
    if (anchor >= position) anchor += count;
}

void moveAnchorsForRemoval(SourceEditor& ed, int32_t position, int32_t count) {
  const int32_t end = position + count;
  std::vector<int32_t>& anchors = ed.lineMarks.anchors;
  // The line goes when the removal takes the whole of it from the anchor on together
  // with a line break on either side of that part.
  const auto lineGoes = [&](int32_t anchor) {
    if (anchor < position || anchor >= end) return false;
    const int32_t lineEnd = lineBreakFrom(ed, anchor);
    if (lineEnd > end) return false;
    // A CR exactly at the end stays in the text and does not count. With lines starting at 0 and 4
    // and their CRs at 2 and 6, removing bytes 4 to 7 drops the second line's mark, while removing
    // 4 to 5 only empties that line and keeps it.
    const bool breakAfter = lineEnd < end && ed.TEXT_BUF[lineEnd] == kCarriageReturn;
    const char* text = ed.TEXT_BUF.data();
    // In the same text, removing bytes 2 to 5 takes the CR at 2 and so drops the mark.
    const bool breakBefore = std::find(text + position, text + anchor, kCarriageReturn) != text + anchor;
    return breakAfter || breakBefore;
  };
  anchors.erase(std::remove_if(anchors.begin(), anchors.end(), lineGoes), anchors.end());
  for (int32_t& anchor : anchors) {
    // Removing 4 bytes at 3 moves an anchor at 9 to 5, and a surviving one at 5 to 3.
    if (anchor >= end)
      anchor -= count;
    else if (anchor > position)
      anchor = position;
  }
}

}  // namespace tivelka

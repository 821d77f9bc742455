/*
 * Keeps breakpoints as byte offsets in the text, called anchors, and turns them into line numbers
 * only when asked. An anchor may stand anywhere in its line, so lines are compared through
 * `lineOfOffset`, not by offset. Insertions and removals must report here to keep the anchors on
 * their text.
 */
#include "editor/line_breakpoints.h"

#include <algorithm>

#include "editor/source_editor.h"

namespace tivelka {

std::vector<int32_t> markedLines(const SourceEditor& ed) {
  std::vector<int32_t> lines;
  lines.reserve(ed.breakpointAnchors.size());
  for (int32_t anchor : ed.breakpointAnchors) lines.push_back(lineOfOffset(ed, anchor));
  std::sort(lines.begin(), lines.end());
  // Joined lines can bring several anchors onto one line, which is listed once.
  lines.erase(std::unique(lines.begin(), lines.end()), lines.end());
  return lines;
}

bool isLineMarked(const SourceEditor& ed, int32_t line) {
  return std::any_of(ed.breakpointAnchors.begin(), ed.breakpointAnchors.end(),
                     [&](int32_t anchor) { return lineOfOffset(ed, anchor) == line; });
}

void toggleLineBreakpoint(SourceEditor& ed, int32_t line) {
  std::vector<int32_t>& anchors = ed.breakpointAnchors;
  const auto onLine = [&](int32_t anchor) { return lineOfOffset(ed, anchor) == line; };
  if (std::any_of(anchors.begin(), anchors.end(), onLine)) {
    // Clears every anchor on the line, so one toggle is enough to unmark it.
    anchors.erase(std::remove_if(anchors.begin(), anchors.end(), onLine), anchors.end());
  } else {
    anchors.push_back(offsetOfLine(ed, line));
  }
}

void moveAnchorsForInsertion(SourceEditor& ed, int32_t position, int32_t count) {
  // An anchor exactly at the position moves too and stays with the text it stood before.
  for (int32_t& anchor : ed.breakpointAnchors)
    if (anchor >= position) anchor += count;
}

// Must run while the bytes are still in the buffer, because `lineGoes` reads the part about to be
// removed.
void moveAnchorsForRemoval(SourceEditor& ed, int32_t position, int32_t count) {
  const int32_t end = position + count;
  std::vector<int32_t>& anchors = ed.breakpointAnchors;
  // The line goes when the removal takes the whole of it from the anchor on together
  // with a line break on either side of that part.
  const auto lineGoes = [&](int32_t anchor) {
    if (anchor < position || anchor >= end) return false;
    const int32_t lineEnd = lineBreakFrom(ed, anchor);
    if (lineEnd > end) return false;
    // In "ab", CR LF, "cd", CR LF with an anchor at 4, removing [4, 8) takes the break after "cd"
    // and the anchor goes; removing [4, 6) leaves an empty line that keeps it.
    const bool breakAfter = lineEnd < end && ed.TEXT_BUF[lineEnd] == kCarriageReturn;
    const char* text = ed.TEXT_BUF.data();
    const bool breakBefore = std::find(text + position, text + anchor, kCarriageReturn) != text + anchor;
    return breakAfter || breakBefore;
  };
  anchors.erase(std::remove_if(anchors.begin(), anchors.end(), lineGoes), anchors.end());
  // Runs after the erasing, which needs the old offsets. Surviving anchors inside the removed part
  // gather at its start.
  for (int32_t& anchor : anchors) {
    if (anchor >= end)
      anchor -= count;
    else if (anchor > position)
      anchor = position;
  }
}

}  // namespace tivelka

#pragma once
// What the other subsystems ask of the text editor: the requests through which the
// translator reads the source text in place, points the editor at an error, marks the
// text as translated, replaces the text with a listing, and finds the cells its
// breakpoints stand on. The text editor implements it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/source_text.h"
#include "editor/line_breakpoints.h"

namespace tivelka {

// The two change flags of the editor's text, one per byte.
inline constexpr uint16_t kChangedSinceSaved = 0x00FF;
inline constexpr uint16_t kChangedSinceTranslated = 0xFF00;

class EditorPort {
 public:
  virtual ~EditorPort() = default;

  // The text as it is held, from its first byte up to and including its 0x1A. The view
  // stays valid until the text is next changed.
  virtual std::string_view reqTextAddress() = 0;
  // Recounts the text and answers its number of lines.
  virtual int reqCountLines() = 0;
  // Puts the cursor on a text position (limited to the text) and makes it visible;
  // nothing is drawn.
  virtual void reqGoToOffset(std::size_t offset) = 0;
  // A message the editor shows once at its next activation.
  virtual void reqSetMessage(std::string_view message) = 0;
  virtual uint16_t reqGetChanged() = 0;
  virtual void reqSetChanged(uint16_t flags) = 0;
  // Offers to save a changed text; false when the user cancels.
  virtual bool reqOfferSave() = 0;
  // Empties the text and names it anew; nothing is drawn.
  virtual void reqClear() = 0;
  // Replaces the text's bytes (which end with 0x1A); the flags, the cursor and the name
  // stay; the editor recounts the text at its next activation.
  virtual void reqSetText(std::string text) = 0;
  // Stepping a run: highlights the cursor's line as the one executing, and draws the
  // text again without that highlight.
  virtual void reqShowExecLine() = 0;
  virtual void reqRedrawText() = 0;
  // The cursor's line, and the line at the top of the window: set, as near to the
  // line asked for as keeps the cursor's line in view; nothing is drawn.
  virtual int32_t reqCursorLine() = 0;
  virtual int32_t reqTopLine() = 0;
  virtual void reqSetTopLine(int32_t line) = 0;
  // The breakpoints on the text's lines as the memory sees them (line_breakpoints.h):
  // the first cells of the marked lines, ascending; the mark of the line whose first
  // cell `cell` is, set or cleared (false when it is no line's first cell); and the
  // cells of each line from a translation just made, after which the marks of lines
  // that produced none go (true when any went).
  virtual std::vector<uint8_t> reqMarkedCells() = 0;
  virtual bool reqMarkLineOfCell(uint8_t cell, bool marked) = 0;
  virtual bool reqTakeLineCells(LineCells cells) = 0;
};

}  // namespace tivelka

#pragma once
// The window toolkit: opening and closing windows on the window stack, drop shadows,
// frames, clearing, scroll bars and gauges, all drawn into the console's draw target.
//
// A framed window is built in this order: compute its rectangle (`centredRect` or
// `rectFromSize`, `growRect` when the size is the interior, 2 more columns and 1 more
// row when the shadow falls outside the frame), `openWindow`, `drawShadow`,
// `drawFrame`, the title at row -1 of the interior, `clearWindow` in the body colour,
// the contents; later `closeWindow`. Windows nest strictly.

#include <string_view>

#include "platform/console.h"
#include "ui/color_sets.h"
#include "ui/frame_styles.h"
#include "ui/screen_rect.h"
#include "ui/window_stack.h"

namespace tivelka {

// How a framed window looks: where it stands, its shadow, frame and title. With the
// shadow inside, `rect` is opened as it is and the shadow takes its two rightmost
// columns and bottom row; with the shadow outside, two columns and a row are added
// beyond the frame before opening.
struct FramedWindow {
  ScreenRect rect{};
  TextAttr frameAttr = 0x07;
  TextAttr titleAttr = 0x07;
  TextAttr bodyAttr = 0x07;
  std::string_view title{};  // code page 866, with its blank at each end
  int titleColumn = 0;     // in the frame's interior
  bool shadowOutside = false;
  TextAttr shadowAttr = kShadowAttr;
  FrameStyle frame = kFrameDouble;
  bool hideCursor = true;
};

// The console and the window stack together; cheap to copy and pass on.
class Windows {
 public:
  Windows(Console& console, WindowStack& stack) : console_(console), stack_(stack) {}

  Console& console() const { return console_; }
  WindowStack& stack() const { return stack_; }
  // The current window's rectangle.
  ScreenRect windowRect() const;

  // Saving the current window state. A push that does not fit is refused (false,
  // nothing saved) but must still be matched by its pop, which then brings back the
  // state of the moment of refusal.
  bool pushWindowState();
  // Makes the saved state current, cursor position and shape included; false when
  // there is none on top.
  bool popWindowState();

  // Saves the caller's state and the cells of `rect` (the part on the screen), makes
  // `rect` the window and puts the cursor at its top-left cell. When the stack has no
  // room nothing changes and false comes back; the matching `closeWindow` is still
  // required and then restores the window state of that moment.
  bool openWindow(ScreenRect rect);
  // Puts back the cells saved by the matching `openWindow` (if its area is on top of
  // the stack) and the caller's window, attribute, cursor and cursor shape.
  void closeWindow();

  // Shadow in the two rightmost columns and the bottom row of the window (columns
  // beyond the screen are skipped); only attributes change. The window shrinks by 2
  // columns and 1 row.
  void drawShadow(TextAttr attr);
  // A frame on the window's outer cells; the window shrinks by one cell on each side
  // and the cursor goes to its top-left cell.
  void drawFrame(FrameStyle style, TextAttr attr);
  // Blanks in the text attribute over the whole window; cursor to its top-left cell.
  void clearWindow();

  // Scroll bars: arrows at both ends and a track between them with the thumb at
  // position / total along it, in the colours of `ScrollBarRole`.
  void drawVScrollBar(ColorSet colors, int position, int total, int column, int topRow,
                      int bottomRow);
  void drawHScrollBar(ColorSet colors, int position, int total, int leftColumn, int row,
                      int rightColumn);
  // A gauge filled to position / total, at least one cell, in the colours of
  // `GaugeRole`.
  void drawGauge(ColorSet colors, int position, int total, int leftColumn, int row,
                 int rightColumn);

  // The whole sequence of a framed window: open, shadow, frame, title on the frame
  // row, clear in the body colour; the window is then the interior and the cursor at
  // its top-left cell. The result is that of `openWindow`; `closeWindow` ends it.
  bool openFramedWindow(const FramedWindow& look);
  // The part of that sequence after the shadow, on the current window: its frame, the
  // title on the frame row and the interior cleared in the body colour (the rectangle
  // and the shadow of `look` are not read).
  void frameTitleAndClear(const FramedWindow& look);

  // Hooks around every drawing sequence; nothing to do on this system.
  void beginScreenUpdate() {}
  void endScreenUpdate() {}

 private:
  void drawScrollBar(ColorSet colors, int position, int total, int across, int first, int last,
                     bool vertical);

  Console& console_;
  WindowStack& stack_;
};

}  // namespace tivelka

#pragma once
// The window toolkit: opening and closing windows on the window stack, drop shadows,
// frames, clearing, scroll bars and gauges, all drawn into the console's draw target.
//
// A framed window is built in this order: compute its rectangle (`centredRect` or
// `rectFromSize`, `growRect` when the size is the interior, 2 more columns and 1 more
// row when the shadow falls outside the frame), `openWindow`, `drawShadow`,
// `drawFrame`, the title at row -1 of the interior, `clearWindow` in the body colour,
// the contents; later `closeWindow`. Windows nest strictly.
//
// Boxes and dialogs do not call the open and close pairs by hand: a `ScopedWindow`
// opens the window and closes it when it goes out of scope, also after a refused open;
// a `ScopedWindowState` does the same for a saved window state, a `ScopedDrawTarget`
// for the console's draw target and a `ScopedScreenUpdate` for the hooks around a
// drawing sequence.

#include <exception>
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

 private:
  // Hooks around every drawing sequence, kept as part of the toolkit's interface and
  // called only by a `ScopedScreenUpdate`, which keeps them paired.
  friend class ScopedScreenUpdate;
  void beginScreenUpdate() {}  // nothing to hold back: what is drawn shows only when presented
  void endScreenUpdate() {}    // nothing to release: the console presents as it waits for a key

  void drawScrollBar(ColorSet colors, int position, int total, int across, int first, int last,
                     bool vertical);

  Console& console_;
  WindowStack& stack_;
};

// One drawing sequence, from `beginScreenUpdate` when the object is made to
// `endScreenUpdate` when it goes, however the scope is left; sequences may nest.
class ScopedScreenUpdate {
 public:
  explicit ScopedScreenUpdate(Windows windows) : windows_(windows) {
    windows_.beginScreenUpdate();
  }
  ~ScopedScreenUpdate() { end(); }
  ScopedScreenUpdate(const ScopedScreenUpdate&) = delete;
  ScopedScreenUpdate& operator=(const ScopedScreenUpdate&) = delete;

  // Ends the sequence now rather than at the end of the scope, for drawing that is
  // done while what it drew (a window, say) stays; once only.
  void end() {
    if (ended_) return;
    ended_ = true;
    windows_.endScreenUpdate();
  }

 private:
  Windows windows_;
  bool ended_ = false;
};

// A window open for the object's lifetime: a plain one at `rect` or a framed one as
// `look` describes. It is closed when the object goes, also when the open was refused
// for lack of room, which the window stack needs as the match of the refusal. An
// exception passing through leaves it open: the screen stays as it was when the
// exception was thrown, for whoever catches it.
class ScopedWindow {
 public:
  ScopedWindow(Windows windows, ScreenRect rect)
      : windows_(windows), opened_(windows_.openWindow(rect)) {}
  ScopedWindow(Windows windows, const FramedWindow& look)
      : windows_(windows), opened_(windows_.openFramedWindow(look)) {}
  ~ScopedWindow() {
    if (std::uncaught_exceptions() == exceptionsAtOpen_) close();
  }
  ScopedWindow(const ScopedWindow&) = delete;
  ScopedWindow& operator=(const ScopedWindow&) = delete;

  // False when there was no room to save the screen: nothing was drawn.
  bool opened() const { return opened_; }
  // Closes the window now rather than at the end of the scope; once only.
  void close();

 private:
  Windows windows_;
  int exceptionsAtOpen_ = std::uncaught_exceptions();
  bool opened_;
  bool closed_ = false;
};

// The window state saved for the object's lifetime and made current again when it
// goes, however the scope is left.
class ScopedWindowState {
 public:
  explicit ScopedWindowState(Windows windows) : windows_(windows) { windows_.pushWindowState(); }
  ~ScopedWindowState() { windows_.popWindowState(); }
  ScopedWindowState(const ScopedWindowState&) = delete;
  ScopedWindowState& operator=(const ScopedWindowState&) = delete;

 private:
  Windows windows_;
};

// The console's draw target of the moment, put back when the object goes; in between
// the owner switches between the screen and the back buffer as it needs.
class ScopedDrawTarget {
 public:
  explicit ScopedDrawTarget(Console& console)
      : console_(console), callerTarget_(console.state().drawTarget) {}
  ~ScopedDrawTarget();
  ScopedDrawTarget(const ScopedDrawTarget&) = delete;
  ScopedDrawTarget& operator=(const ScopedDrawTarget&) = delete;

 private:
  Console& console_;
  DrawTarget callerTarget_;
};

}  // namespace tivelka

#pragma once
// The help viewer: one read-only help page in a framed window with a shadow, scrolled
// line by line or page by page, closed by Esc with the screen under it put back.
//
// Page text: code page 866 lines separated by CR LF, ended by 0x1A (the last line has
// no CR LF). Inside a line "~" and a digit d switch the attribute of what follows to
// colour slot 5 + d and take no cell; a "~" before anything else is shown as it is.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "ui/color_sets.h"
#include "ui/frame_styles.h"
#include "ui/windows.h"

namespace tivelka {

inline constexpr char kHelpTextEnd = 0x1A;
inline constexpr char kHelpMarkup = '~';

struct HelpPage {
  // The interior: its top-left cell and its size.
  int16_t left = 3;
  int16_t top = 3;
  int16_t width = 64;
  int16_t height = 16;
  std::string text;
  // The scroll position, kept from one opening to the next: the offset in `text` of
  // the first line shown and that line's index.
  std::size_t topLine = 0;
  int topIndex = 0;
  bool framed = true;
  FrameStyle frameStyle = kFrameDouble;
  bool shadowed = true;
  bool scrollBar = true;
  ColorSet colors = HelpColors;
  std::string_view title;  // code page 866, with a blank at each end; may be empty
};

// Shows the page until Esc. Up and Down scroll a line, PgUp and PgDn a page; every
// other key is ignored. When the window stack has no room nothing is shown.
void showHelpPage(Windows windows, HelpPage& page);

// The largest `topIndex`: the one that puts the last line in the last row (0 for a
// page no taller than the window).
int helpMaxTop(const HelpPage& page);
// One line down or up; nothing at either end.
void helpScrollDown(HelpPage& page);
void helpScrollUp(HelpPage& page);

// The interior's rows from `topLine` on, with the markup applied.
void drawHelpText(Console& console, const HelpPage& page);
// The scroll bar on the right frame, showing `topIndex` of `helpMaxTop`.
void drawHelpScrollBar(Windows windows, const HelpPage& page);

}  // namespace tivelka

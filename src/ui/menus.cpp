/*
 * Draws marked-up menu texts and runs the keys of menu bars and pull-downs. runMenuBar highlights
 * one bar item and, on Down or Enter, opens its pull-down through runPullDown; the answer either
 * ends the activation or steps to a neighbouring item, which is opened in turn. A chosen command
 * travels through state.lastMenuCommand, not through the return value. MenuState also points at
 * the active bar and pull-down, and each runner puts the earlier pointer back when it leaves.
 */
#include "ui/menus.h"

#include <algorithm>

#include "base/named_keys.h"

namespace tivelka {
namespace {

TextAttr barColor(ColorSet colors, bool highlight, bool hot) {
  return colors[highlight ? (hot ? barHotHighlight : barHighlight) : (hot ? barHot : barText)];
}

// The bar with `highlighted` (1-based, 0 for none) in the highlight colours.
void drawBar(Console& console, const MenuBar& bar, int highlighted) {
  // Marker bytes change the colours without advancing the column: in a bar that starts at column
  // 0, the text '~F~ile` puts a hot F in cell 0 and "ile" in cells 1 to 3.
  int column = bar.left;
  int item = 0;
  bool hot = false, highlight = false;
  for (char byte : bar.text) {
    if (byte == kMarkOpen) {
      // The count goes up before the comparison, so the first item is 1 and a `highlighted` of 0
      // matches none.
      highlight = ++item == highlighted;
    } else if (byte == kMarkClose) {
      highlight = false;
    } else if (byte == kMarkHot) {
      hot = !hot;
    } else {
      console.putCell(static_cast<uint8_t>(byte), barColor(bar.colors, highlight, hot), column++,
                      bar.row);
    }
  }
}

// The order of the tests ranks the states: text outside the marked part ignores the rest, and a
// disabled line never gets the selected colours, even when it is current.
TextAttr lineColor(ColorSet colors, bool outside, bool enabled, bool selected, bool hot) {
  if (outside) return colors[menuOutside];
  if (!enabled) return colors[hot ? menuDisabledHot : menuDisabled];
  if (!selected) return colors[hot ? menuHot : menuItem];
  return colors[hot ? menuSelectedHot : menuSelected];
}

// `line` must be 1 to itemCount(). A text longer than menu.width is cut; a shorter one leaves the
// rest of its row untouched.
void drawLine(Console& console, const PullDownMenu& menu, int line) {
  const MenuItem& item = menu.items[line - 1];
  const bool selected = line == menu.currentItem;
  const int row = menu.top + line - 1 + (menu.framed ? 1 : 0);
  const int left = menu.left + (menu.framed ? 1 : 0);
  bool outside = true, hot = false;
  int shown = 0;
  for (char byte : item.text) {
    if (shown >= menu.width) break;
    if (byte == kMarkOpen) {
      outside = false;
    } else if (byte == kMarkClose) {
      outside = true;
    } else if (byte == kMarkHot) {
      hot = !hot;
    } else {
      console.putCell(static_cast<uint8_t>(byte),
                      lineColor(menu.colors, outside, item.enabled, selected, hot), left + shown++,
                      row);
    }
  }
}

void drawLines(Console& console, const PullDownMenu& menu) {
  for (int line = 1; line <= menu.itemCount(); ++line) drawLine(console, menu, line);
}

// stepSelection needs this test: with no enabled line its loop would never end.
bool anyEnabled(const PullDownMenu& menu) {
  return std::any_of(menu.items.begin(), menu.items.end(),
                     [](const MenuItem& item) { return item.enabled; });
}

// Moves the selection to the next (+1) or previous (-1) enabled line, cyclically.
void stepSelection(PullDownMenu& menu, int direction) {
  const int count = menu.itemCount();
  if (count == 0 || !anyEnabled(menu)) return;
  int line = std::clamp<int>(menu.currentItem, 1, count);
  do {
    line = (line - 1 + direction + count) % count + 1;
  } while (!menu.items[line - 1].enabled);
  menu.currentItem = static_cast<uint16_t>(line);
}

ScreenRect pullDownRect(const PullDownMenu& menu) {
  ScreenRect rect = rectFromSize(menu.left, menu.top, menu.width, menu.itemCount());
  if (menu.framed) rect = growRect(rect);
  // Two columns and one row more for the shadow, which drawShadow takes off the window again. An
  // unframed menu at column 5, row 1, 20 wide with 4 lines covers 5-24 by 1-4, and the rectangle
  // ends at 26, 5.
  return makeRect(rect.left, rect.top, rect.right + 2, rect.bottom + 1);
}

// The line a key selects, or 0.
int hotKeyLine(const PullDownMenu& menu, const Key& key) {
  for (const HotKey& hotKey : menu.hotKeys) {
    // Scan codes count only when the key has no character, and then only against entries without
    // one. The first match wins.
    const bool matches = key.character != 0 ? hotKey.character == key.character
                                            : hotKey.character == 0 && hotKey.scanCode == key.scanCode;
    if (matches) return hotKey.line;
  }
  return 0;
}

enum class ChoiceResult { stay, close };

// Enter on the current line.
ChoiceResult chooseCurrent(MenuState& state, PullDownMenu& menu) {
  if (menu.currentItem < 1 || menu.currentItem > menu.itemCount()) return ChoiceResult::stay;
  MenuItem& item = menu.items[menu.currentItem - 1];
  if (!item.enabled) return ChoiceResult::stay;
  // An action takes precedence over the command, and lastMenuCommand then keeps its earlier value.
  if (item.action) return item.action() ? ChoiceResult::stay : ChoiceResult::close;
  state.lastMenuCommand = item.command;
  return ChoiceResult::close;
}

int pullDownKeyLoop(Windows& windows, MenuState& state, PullDownMenu& menu) {
  Console& console = windows.console();
  for (;;) {
    const Key key = console.readKeyPress();
    if (key.is(keys::kUp) || key.is(keys::kDown)) {
      stepSelection(menu, key.is(keys::kUp) ? -1 : 1);
      drawLines(console, menu);
    } else if (key.is(keys::kRight)) {
      if (menu.sideStep) return kMenuStepRight;
    } else if (key.is(keys::kLeft)) {
      if (menu.sideStep) return kMenuStepLeft;
    } else if (key.is(keys::kEsc)) {
      return kMenuClosed;
    } else if (key.is(keys::kEnter)) {
      if (chooseCurrent(state, menu) == ChoiceResult::close) return kMenuClosed;
      drawLines(console, menu);
    } else if (const int line = hotKeyLine(menu, key);
               line >= 1 && line <= menu.itemCount() && menu.items[line - 1].enabled) {
      // chooseCurrent works on menu.currentItem, so the line is made current first; drawing it now
      // shows it selected while its action runs.
      menu.currentItem = static_cast<uint16_t>(line);
      drawLines(console, menu);
      if (chooseCurrent(state, menu) == ChoiceResult::close) return kMenuClosed;
      drawLines(console, menu);
    }
  }
}

int wrapItem(int item, int count) { return (item - 1 + count) % count + 1; }

}  // namespace

void drawMenuBar(Console& console, MenuBar& bar) { drawBar(console, bar, 0); }

int runPullDown(Windows& windows, MenuState& state, PullDownMenu& menu) {
  Console& console = windows.console();
  console.cursorOff();
  menu.savedPrevious = state.activePullDown;
  state.activePullDown = &menu;
  // One step down and one up settle the selection on an enabled line: an enabled current line is
  // reached again, a disabled one gives way to the nearest enabled line above it, cyclically.
  stepSelection(menu, 1);
  stepSelection(menu, -1);

  int answer = 0;
  {
    ScopedScreenUpdate update(windows);
    const ScopedWindow window(windows, pullDownRect(menu));
    windows.drawShadow(kShadowAttr);
    if (menu.framed) windows.drawFrame(menu.frameStyle, menu.colors[menuOutside]);
    drawLines(console, menu);
    // The update ends here so that the wait for keys does not run inside it.
    update.end();
    answer = pullDownKeyLoop(windows, state, menu);
  }
  state.activePullDown = menu.savedPrevious;
  console.cursorOn();
  return answer;
}

void runMenuBar(Windows& windows, MenuState& state, MenuBar& bar) {
  Console& console = windows.console();
  const int count = bar.itemCount();
  if (count == 0) return;
  bar.savedPrevious = state.activeBar;
  state.activeBar = &bar;
  bar.currentItem = static_cast<uint16_t>(std::clamp<int>(bar.currentItem, 1, count));
  drawBar(console, bar, bar.currentItem);

  auto step = [&](int direction) {
    bar.currentItem = static_cast<uint16_t>(wrapItem(bar.currentItem + direction, count));
    drawBar(console, bar, bar.currentItem);
  };
  auto openCurrent = [&] {
    for (;;) {
      MenuBarItem& item = bar.items[bar.currentItem - 1];
      int answer = kMenuClosed;
      if (item.action) {
        answer = item.action();
      } else if (item.menu != nullptr) {
        item.menu->left = item.menuLeft;
        answer = runPullDown(windows, state, *item.menu);
      }
      // After a step the loop opens the new item at once. An item with neither action nor menu
      // answers closed and ends the activation.
      if (answer == kMenuClosed) return;
      if (answer == kMenuStepRight) step(1);
      if (answer == kMenuStepLeft) step(-1);
    }
  };

  for (bool done = false; !done;) {
    const Key key = console.readKeyPress();
    if (key.is(keys::kRight)) {
      step(1);
    } else if (key.is(keys::kLeft)) {
      step(-1);
    } else if (key.is(keys::kDown) || key.is(keys::kEnter)) {
      openCurrent();
      done = true;
    } else if (key.is(keys::kEsc)) {
      done = true;
    }
  }
  drawBar(console, bar, 0);
  state.activeBar = bar.savedPrevious;
}

}  // namespace tivelka

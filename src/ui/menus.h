#pragma once
// Menu bars, status lines and pull-down menus, drawn and run from their data.
//
// Texts are marked: an apostrophe opens a highlight region (in a bar text it starts
// the next bar item, numbered from 1; in an item text it starts the part drawn in the
// item's colours), a grave accent closes it, and a tilde toggles the hot-letter
// colour. None of the three is shown or takes a cell.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/key.h"
#include "ui/color_sets.h"
#include "ui/command_codes.h"
#include "ui/frame_styles.h"
#include "ui/windows.h"

namespace tivelka {

inline constexpr char kMarkOpen = '\'';
inline constexpr char kMarkClose = '`';
inline constexpr char kMarkHot = '~';

// What a pull-down answers: closed (a command was chosen, or Esc), or a step to the
// neighbouring bar item.
inline constexpr int kMenuClosed = 0;
inline constexpr int kMenuStepRight = -1;
inline constexpr int kMenuStepLeft = -2;

struct MenuItem {
  bool enabled = true;  // frame and separator lines are disabled items
  CommandCode command = cmdNone;
  // When set, choosing the item runs it instead of answering its command; it answers
  // true to keep the menu open.
  std::function<bool()> action{};
  std::string text;  // marked, code page 866
};

// A key that selects a line: by character when `character` is not 0, else by scan code.
struct HotKey {
  uint8_t character = 0;
  uint8_t scanCode = 0;
  uint16_t line = 0;  // 1-based
};
using HotKeyTable = std::vector<HotKey>;

struct PullDownMenu {
  int16_t left = 0;
  int16_t top = 1;
  int16_t width = 0;  // shown characters per line
  ColorSet colors = MenuColors;
  bool framed = false;  // the system's menus carry their frame lines as items
  FrameStyle frameStyle = kFrameSingle;
  uint16_t currentItem = 2;  // 1-based, kept between openings
  PullDownMenu* savedPrevious = nullptr;
  HotKeyTable hotKeys;
  bool sideStep = true;  // Left and Right step to the neighbouring bar item
  std::vector<MenuItem> items;

  int itemCount() const { return static_cast<int>(items.size()); }
};

struct MenuBarItem {
  PullDownMenu* menu = nullptr;
  int16_t menuLeft = 0;  // where this bar opens the menu (menus may be shared by bars)
  // Instead of a menu: an action answering as a pull-down does.
  std::function<int()> action{};
};

struct MenuBar {
  int16_t left = 0;
  int16_t row = 0;
  std::string text;  // marked, code page 866
  ColorSet colors = MenuBarColors;
  uint16_t currentItem = 1;  // kept between activations; 0 while drawn at rest
  MenuBar* savedPrevious = nullptr;
  std::vector<MenuBarItem> items;

  int itemCount() const { return static_cast<int>(items.size()); }
};

// The menus' own state: what was chosen, and which bar and pull-down are active.
struct MenuState {
  CommandCode lastMenuCommand = cmdNone;
  MenuBar* activeBar = nullptr;
  PullDownMenu* activePullDown = nullptr;
};

// The bar (or a status line) without a highlighted item.
void drawMenuBar(Console& console, MenuBar& bar);
// One activation of the bar: returns when a command was chosen (it is then in
// `state.lastMenuCommand`) or the menu was left.
void runMenuBar(Windows& windows, MenuState& state, MenuBar& bar);
// Opens the pull-down, runs its keys and closes it.
int runPullDown(Windows& windows, MenuState& state, PullDownMenu& menu);

}  // namespace tivelka

#pragma once
// The display board: the machine's output window on the right of the main screen,
// (66,1)-(79,23) with a 12 by 21 interior. Each output instruction scrolls it up one
// line and writes the accumulator on the bottom line; clearing empties it. Its
// content lives only on the screen.

#include <cstdint>

#include "machine/machine_hooks.h"
#include "ui/windows.h"

namespace tivelka {

inline constexpr ScreenRect kDisplayBoardFrame = makeRect(66, 1, 79, 23);
inline constexpr ScreenRect kDisplayBoardInterior = makeRect(67, 2, 78, 22);

// The empty board with its frame and title.
void drawDisplayBoard(Windows& windows);

// One output instruction's effect on the board. The current window, attribute and
// cursor are left as they were.
void boardOutput(Windows& windows, BoardOperation operation, uint16_t accumulator);

}  // namespace tivelka

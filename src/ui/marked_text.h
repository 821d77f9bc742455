#pragma once
// Marked texts: labels and buttons whose hot letter stands between two tildes
// ("~О~тмена"). The tildes are never shown.

#include <string_view>

#include "platform/console.h"

namespace tivelka {

// The number of cells the text takes on the screen (its characters without tildes).
int markedTextWidth(std::string_view marked);

// Writes the text at the absolute cell (column, row) onwards: its characters in
// `plain`, the hot letter in `hot`. The cursor does not move. Returns the width.
int drawMarkedText(Console& console, int column, int row, std::string_view marked, TextAttr plain,
                   TextAttr hot);

}  // namespace tivelka

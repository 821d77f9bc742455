#pragma once
// Reading the console's cell buffers back in tests: rows as UTF-8 text (each byte as
// the glyph it shows) and attributes as short run lists.

#include <string>
#include <string_view>

#include "base/screen_cells.h"

namespace tivelka::test {

// `width` cells of `row` from `column` on, as UTF-8.
std::string rowText(const ScreenCells& cells, int row, int column = 0, int width = kScreenColumns);

// The whole screen, one line per row without its trailing blanks, joined by '\n'.
std::string screenText(const ScreenCells& cells);

// The attributes of `width` cells of `row` from `column` on as runs "1Fx3 70x2".
std::string rowAttrs(const ScreenCells& cells, int row, int column = 0, int width = kScreenColumns);

// The text without its trailing blanks.
std::string trimmed(std::string text);

// How many characters a UTF-8 text shows.
int glyphCount(std::string_view utf8);

// A row's visible text without trailing blanks, and the attribute runs of that text.
struct TextLine {
  std::string text;
  std::string attrs;
};
TextLine lineAt(const ScreenCells& cells, int row);

}  // namespace tivelka::test

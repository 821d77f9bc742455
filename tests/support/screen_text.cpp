/*
 * Turns console cells back into text that a test can compare. Characters go through code page 866
 * to UTF-8 and attributes become run lists; rowText and rowAttrs read the cells, and the screen
 * and line helpers build on them.
 */
#include "support/screen_text.h"

#include <cstdio>

#include "base/cp866.h"

namespace tivelka::test {

std::string rowText(const ScreenCells& cells, int row, int column, int width) {
  std::string bytes;
  for (int x = column; x < column + width; ++x)
    bytes += static_cast<char>(cellCharacter(cells[cellIndex(x, row)]));
  return cp866ToUtf8(bytes);
}

std::string screenText(const ScreenCells& cells) {
  std::string text;
  for (int row = 0; row < kScreenRows; ++row) {
    if (row > 0) text += '\n';
    text += trimmed(rowText(cells, row));
  }
  return text;
}

std::string rowAttrs(const ScreenCells& cells, int row, int column, int width) {
  std::string runs;
  for (int x = column; x < column + width;) {
    const TextAttr attr = cellAttr(cells[cellIndex(x, row)]);
    int length = 1;
    // The range is checked before the cell is read. Attributes 1F 1F 1F 70 70 give "1Fx3 70x2".
    while (x + length < column + width && cellAttr(cells[cellIndex(x + length, row)]) == attr)
      ++length;
    char run[16];
    std::snprintf(run, sizeof run, "%s%02Xx%d", runs.empty() ? "" : " ", attr, length);
    runs += run;
    x += length;
  }
  return runs;
}

std::string trimmed(std::string text) {
  // For a text all of blanks npos + 1 wraps to 0, so everything is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

int glyphCount(std::string_view utf8) {
  int count = 0;
  // Continuation bytes have the form 10xxxxxx and are not counted.
  for (unsigned char byte : utf8) count += (byte & 0xC0) != 0x80;
  return count;
}

TextLine lineAt(const ScreenCells& cells, int row) {
  std::string text = trimmed(rowText(cells, row));
  // The width is in glyphs, one per cell, because a cell's byte may take several in UTF-8.
  int width = glyphCount(text);
  return {text, width ? rowAttrs(cells, row, 0, width) : ""};
}

}  // namespace tivelka::test

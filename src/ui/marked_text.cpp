/*
 * Measures and draws marked texts by the same rule, so the width a drawing returns equals the
 * measured one.
 */
#include "ui/marked_text.h"

namespace tivelka {

namespace {
constexpr char kHotMark = '~';
}

int markedTextWidth(std::string_view marked) {
  int width = 0;
  for (char c : marked)
    if (c != kHotMark) ++width;
  return width;
}

int drawMarkedText(Console& console, int column, int row, std::string_view marked, TextAttr plain,
                   TextAttr hot) {
  bool inHot = false;
  int width = 0;
  for (char c : marked) {
    if (c == kHotMark) {
      // A toggle: a tilde without a partner keeps the hot colour to the end.
      inHot = !inHot;
      continue;
    }
    console.putCell(static_cast<uint8_t>(c), inHot ? hot : plain, column + width, row);
    ++width;
  }
  return width;
}

}  // namespace tivelka

/*
 * Compares each new frame with the cells already on the terminal and appends the escape sequences
 * and UTF-8 glyphs that bridge the difference. A frame passes from render to writeCell, which
 * moves the cursor, switches colours if needed and writes the glyph, and last to placeCursor. All
 * of these share a record of the terminal's cells, cursor, colours and cursor shape, and every
 * byte appended must be matched by an update to it. The free functions at the end format text
 * outside that record, for the normal screen and for the notice about a small window.
 */
#include "platform/sequences/terminal_renderer.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/cp866.h"

namespace tivelka {
namespace {

// The UTF-8 bytes of the glyph each code page 866 byte shows.
struct Glyph {
  // Not null-terminated: only the first `size` bytes belong to the glyph.
  char bytes[3];
  uint8_t size;
};
// Runs at compile time, so writing a cell costs one table lookup. Three bytes are enough for code
// points below 0x10000.
constexpr std::array<Glyph, 256> makeGlyphs() {
  std::array<Glyph, 256> glyphs{};
  for (int byte = 0; byte < 256; ++byte) {
    char32_t code = kCp866CodePoints[byte];
    Glyph& glyph = glyphs[byte];
    if (code < 0x80) {
      glyph = {{char(code), 0, 0}, 1};
    } else if (code < 0x800) {
      // U+0410 becomes D0 90: 0x410 >> 6 is 0x10, and its low six bits are 0x10 too.
      glyph = {{char(0xC0 | code >> 6), char(0x80 | (code & 0x3F)), 0}, 2};
    } else {
      glyph = {{char(0xE0 | code >> 12), char(0x80 | (code >> 6 & 0x3F)), char(0x80 | (code & 0x3F))},
               3};
    }
  }
  return glyphs;
}
constexpr std::array<Glyph, 256> kGlyphs = makeGlyphs();

template <typename Out>
void appendGlyph(Out& out, CellWord cell) {
  const Glyph& glyph = kGlyphs[cellCharacter(cell)];
  out.append(glyph.bytes, glyph.size);
}

template <typename Out>
void appendNumber(Out& out, int value) {
  // Digits come out lowest first and are reversed below. The do loop makes 0 print as "0"; the
  // value must not be negative.
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0 && count < 11);
  char text[12];
  for (int i = 0; i < count; ++i) text[i] = digits[count - 1 - i];
  out.append(text, static_cast<std::size_t>(count));
}

// Parameters of one SGR sequence, joined by semicolons.
template <typename Out>
class SgrBuilder {
 public:
  explicit SgrBuilder(Out& out) : out_(out) {}
  void add(int parameter) {
    // The first parameter opens the sequence and later ones are separated, so 0 and then 37 give
    // ESC[0;37 until the destructor adds the m.
    out_.append(first_ ? "\x1b[" : ";", first_ ? 2 : 1);
    first_ = false;
    appendNumber(out_, parameter);
  }
  // Ends the sequence when the builder leaves scope, which is why appendColors can return early.
  // Without parameters nothing is written, as a bare ESC[m would reset the colours.
  ~SgrBuilder() {
    if (!first_) out_.append("m", 1);
  }

 private:
  Out& out_;
  bool first_ = true;
};

int foreground(TextAttr attr) { return ansiColor(attr & 7); }
// The shift binds tighter than the mask: 0x1F gives PC colour 1, blue, which is ANSI 4. Bit 7 is
// left to brightBackground.
int background(TextAttr attr) { return ansiColor(attr >> 4 & 7); }
bool brightForeground(TextAttr attr) { return (attr & 0x08) != 0; }
bool brightBackground(TextAttr attr) { return (attr & 0x80) != 0; }

enum class ColorScheme { ansi16, direct, linuxConsole };

ColorScheme schemeOf(TerminalKind kind, bool direct) {
  if (kind == TerminalKind::linuxConsole) return ColorScheme::linuxConsole;
  return direct ? ColorScheme::direct : ColorScheme::ansi16;
}

// 38;2;R;G;B for a foreground, 48;2;R;G;B for a background.
template <typename Out>
void addDirectColor(SgrBuilder<Out>& sgr, int selector, int pcColor) {
  uint32_t rgb = kPcPalette[pcColor];
  sgr.add(selector);
  sgr.add(2);
  sgr.add(static_cast<int>(rgb >> 16 & 0xFF));
  sgr.add(static_cast<int>(rgb >> 8 & 0xFF));
  sgr.add(static_cast<int>(rgb & 0xFF));
}

// Switches the terminal's colours from `from` (if known) to `to`.
template <typename Out>
void appendColors(Out& out, ColorScheme scheme, const TextAttr* from, TextAttr to) {
  SgrBuilder<Out> sgr(out);
  // With unknown colours a reset comes first, so that bold and blink are known to be off for the
  // tests below.
  if (!from) sgr.add(0);
  bool foregroundChanges = !from || (*from & 0x0F) != (to & 0x0F);
  bool backgroundChanges = !from || (*from & 0xF0) != (to & 0xF0);
  if (scheme == ColorScheme::direct) {
    if (foregroundChanges) addDirectColor(sgr, 38, to & 0x0F);
    if (backgroundChanges) addDirectColor(sgr, 48, to >> 4 & 0x0F);
    return;
  }
  if (scheme == ColorScheme::ansi16) {
    // 0x1E, yellow on blue, gives 93 and 44: PC colour 14 is bright 6, which is ANSI 3, and PC
    // colour 1 is ANSI 4.
    if (foregroundChanges) sgr.add((brightForeground(to) ? 90 : 30) + foreground(to));
    if (backgroundChanges) sgr.add((brightBackground(to) ? 100 : 40) + background(to));
    return;
  }
  // Brightness is a separate attribute here, so going from 0x07 to 0x0F sends just ESC[1m. After a
  // reset it is sent only when it must be turned on.
  if (from ? brightForeground(*from) != brightForeground(to) : brightForeground(to))
    sgr.add(brightForeground(to) ? 1 : 22);
  if (from ? brightBackground(*from) != brightBackground(to) : brightBackground(to))
    sgr.add(brightBackground(to) ? 5 : 25);
  if (!from || foreground(*from) != foreground(to)) sgr.add(30 + foreground(to));
  if (!from || background(*from) != background(to)) sgr.add(40 + background(to));
}

bool isBlank(CellWord cell) {
  uint8_t character = cellCharacter(cell);
  return character == 0x00 || character == 0x20 || character == 0xFF;
}

// The first cell at or after `from` where the two screens differ, or kScreenCells.
// Equal stretches are skipped 16 cells at a time, which the compiler turns into a
// few vector compares.
int nextDifference(const ScreenCells& a, const ScreenCells& b, int from) {
  constexpr int kBlock = 16;
  constexpr std::size_t kBlockBytes = kBlock * sizeof(CellWord);
  int index = from;
  // Steps singly to a multiple of 16, then compares whole blocks. From 20, cells 20 to 31 are
  // checked one by one and blocks start at 32. The last loop finds the exact cell in a differing
  // block or covers a short tail. Starting at kScreenCells is allowed and returns it.
  while (index % kBlock != 0 && index < kScreenCells) {
    if (a[index] != b[index]) return index;
    ++index;
  }
  while (index + kBlock <= kScreenCells && std::memcmp(&a[index], &b[index], kBlockBytes) == 0)
    index += kBlock;
  while (index < kScreenCells && a[index] == b[index]) ++index;
  return index;
}

// Bytes in the move right: ESC[C is 3, ESC[4C is 4 and ESC[12C is 5.
int forwardMoveLength(int columns) { return columns == 1 ? 3 : columns < 10 ? 4 : 5; }

}  // namespace

// Keeps size_ at or below capacity_, so the subtraction can't wrap. The cut is made by bytes and
// may fall inside a glyph or sequence; overflowed_ then stays set.
void ByteSink::append(const char* bytes, std::size_t count) {
  std::size_t room = capacity_ - size_;
  if (count > room) {
    overflowed_ = true;
    count = room;
  }
  std::memcpy(data_ + size_, bytes, count);
  size_ += count;
}

CursorStyle cursorStyleOf(const CursorView& cursor) {
  if (!cursor.visible || (cursor.shapeStart & 0x20) != 0) return CursorStyle::hidden;
  // Both shape lines are included: 6 to 7 is two lines and an underline, 4 to 7 is four and a
  // block.
  return cursor.shapeEnd - cursor.shapeStart + 1 >= 4 ? CursorStyle::block : CursorStyle::underline;
}

// Only flags are dropped. The colours and cursor position are forgotten in render, when it clears
// the terminal, and shown_ is not read before the full redraw has refilled it.
void TerminalRenderer::invalidate() {
  shownKnown_ = false;
  styleKnown_ = false;
  visibleKnown_ = false;
}

void TerminalRenderer::render(const ScreenCells& frame, const CursorView& cursor, std::string& out) {
  CursorStyle style = cursorStyleOf(cursor);
  // Hiding goes out before any cell, so the cursor is not seen running along with the writing.
  // Showing is left to placeCursor, after the last cell.
  if (style == CursorStyle::hidden && (!visibleKnown_ || visible_)) {
    out += "\x1b[?25l";
    visible_ = false;
    visibleKnown_ = true;
  }
  if (!shownKnown_) {
    // The reset precedes the clear because many terminals fill cleared cells with the current
    // background. The clear doesn't move the cursor, so its position is marked unknown and the
    // first cell is addressed with ESC[H.
    out += "\x1b[0m\x1b[2J";
    attrKnown_ = false;
    row_ = column_ = -1;
    for (int index = 0; index < kScreenCells; ++index) writeCell(index, frame, out);
    shownKnown_ = true;
  } else {
    for (int index = nextDifference(frame, shown_, 0); index < kScreenCells;
         index = nextDifference(frame, shown_, index + 1))
      writeCell(index, frame, out);
  }
  if (style != CursorStyle::hidden) placeCursor(cursor, style, out);
}

void TerminalRenderer::writeCell(int index, const ScreenCells& frame, std::string& out) {
  CellWord cell = frame[index];
  int row = index / kScreenColumns;
  int column = index % kScreenColumns;
  // Must come before the colour change: moveTo may rewrite skipped cells, which need the colours
  // still in force.
  moveTo(row, column, frame, out);
  TextAttr attr = cellAttr(cell);
  if (!attrKnown_ || attr != attr_) {
    appendColors(out, schemeOf(kind_, direct_), attrKnown_ ? &attr_ : nullptr, attr);
    attr_ = attr;
    attrKnown_ = true;
  }
  appendGlyph(out, cell);
  shown_[index] = cell;
  column_ = column + 1 < kScreenColumns ? column + 1 : -1;
}

// Tries the short movements before the full address. With column_ at -1 after the last column, a
// carriage return or an absolute column still works, but a relative move would not.
void TerminalRenderer::moveTo(int row, int column, const ScreenCells& frame, std::string& out) {
  if (row == row_ && column == column_) return;
  if (row == row_ && column_ >= 0 && column > column_) {
    if (!rewriteGap(row, column, frame, out)) {
      out += "\x1b[";
      if (column - column_ > 1) appendNumber(out, column - column_);
      out += 'C';
    }
  } else if (row == row_ && column == 0) {
    out += '\r';
  } else if (row_ >= 0 && row == row_ + 1 && column == 0) {
    // Can't scroll the screen: row is a valid row, so row_ is not the last one.
    out += "\r\n";
  } else if (row == row_) {
    out += "\x1b[";
    appendNumber(out, column + 1);
    out += 'G';
  } else {
    out += "\x1b[";
    // Parameters equal to 1 are left out, as that is their default: row 0, column 5 gives ESC[;6H,
    // and row 3, column 0 gives ESC[4H.
    if (row > 0 || column > 0) appendNumber(out, row + 1);
    if (column > 0) {
      out += ';';
      appendNumber(out, column + 1);
    }
    out += 'H';
  }
  row_ = row;
  column_ = column;
}

// Moves right over a few unchanged cells by writing them again when that is shorter
// than a cursor movement and needs no colour change.
bool TerminalRenderer::rewriteGap(int row, int column, const ScreenCells& frame, std::string& out) {
  int gap = column - column_;
  // Over four cells, rewriting can't win: five take at least 5 bytes against 4 for the move.
  if (gap > 4 || !attrKnown_) return false;
  int length = 0;
  for (int c = column_; c < column; ++c) {
    CellWord cell = frame[cellIndex(c, row)];
    if (cellAttr(cell) != attr_) return false;
    length += kGlyphs[cellCharacter(cell)].size;
  }
  // A tie goes to rewriting: two Cyrillic letters take 4 bytes, as does ESC[2C. Three box-drawing
  // glyphs take 9 and lose.
  if (length > forwardMoveLength(gap)) return false;
  for (int c = column_; c < column; ++c) appendGlyph(out, frame[cellIndex(c, row)]);
  return true;
}

void TerminalRenderer::placeCursor(const CursorView& cursor, CursorStyle style, std::string& out) {
  if (!styleKnown_ || style_ != style) {
    if (kind_ == TerminalKind::linuxConsole)
      out += style == CursorStyle::block ? "\x1b[?6c" : "\x1b[?2c";
    else
      out += style == CursorStyle::block ? "\x1b[2 q" : "\x1b[4 q";
    style_ = style;
    styleKnown_ = true;
  }
  // Keeps a cursor outside the screen on its nearest edge, so the address sent is within the
  // frame.
  int row = std::clamp(cursor.row, 0, kScreenRows - 1);
  int column = std::clamp(cursor.column, 0, kScreenColumns - 1);
  if (row != row_ || column != column_) {
    out += "\x1b[";
    appendNumber(out, row + 1);
    out += ';';
    appendNumber(out, column + 1);
    out += 'H';
    row_ = row;
    column_ = column;
  }
  if (!visibleKnown_ || !visible_) {
    out += "\x1b[?25h";
    visible_ = true;
    visibleKnown_ = true;
  }
}

namespace {

// Light grey on black is the terminal's own default colours in the text left after
// exit, and so is a blank on black, which looks the same: a terminal with a light
// background then shows the program's plain text in its own colours rather than in
// black strips.
bool inDefaultColors(CellWord cell) {
  // The mask includes bit 7, so a blank on a bright background keeps its own colours.
  return cellAttr(cell) == 0x07 || (isBlank(cell) && (cellAttr(cell) & 0xF0) == 0);
}
bool isDefaultBlank(CellWord cell) { return isBlank(cell) && inDefaultColors(cell); }

int lastShownColumn(const ScreenCells& screen, int row) {
  for (int column = kScreenColumns - 1; column >= 0; --column)
    if (!isDefaultBlank(screen[cellIndex(column, row)])) return column;
  return -1;
}

}  // namespace

int screenTextRowCount(const ScreenCells& screen) {
  for (int row = kScreenRows - 1; row >= 0; --row)
    if (lastShownColumn(screen, row) >= 0) return row + 1;
  return 0;
}

void formatScreenText(const ScreenCells& screen, int rowCount, TerminalKind kind, ByteSink& out) {
  rowCount = std::clamp(rowCount, 0, kScreenRows);
  out.append("\x1b[0m");
  for (int row = 0; row < rowCount; ++row) {
    // The line is cleared first, in the default colours, wherever the text ends.
    out.append("\x1b[K");
    int last = lastShownColumn(screen, row);
    TextAttr attr = 0;
    bool colored = false;  // false: the terminal's default colours are in force
    for (int column = 0; column <= last; ++column) {
      CellWord cell = screen[cellIndex(column, row)];
      // With 0x0E in force a blank on black is written without a switch; with 0x1F in force it
      // would show blue, so the branch below resets first.
      if (isDefaultBlank(cell) && (!colored || (attr & 0xF0) == 0)) {
        // looks the same in the colours in force
      } else if (inDefaultColors(cell)) {
        if (colored) out.append("\x1b[0m");
        colored = false;
      } else if (!colored || cellAttr(cell) != attr) {
        appendColors(out, schemeOf(kind, false), colored ? &attr : nullptr, cellAttr(cell));
        attr = cellAttr(cell);
        colored = true;
      }
      appendGlyph(out, cell);
    }
    // Resetting before the line break keeps a coloured background from spreading into a line that
    // scrolls in.
    if (colored) out.append("\x1b[0m");
    out.append("\r\n");
  }
}

namespace {

// The leading characters of `text` that fit in `columns`.
std::string fittedLine(const std::string& text, int columns) {
  std::size_t end = 0;
  // Counts one column per decoded character and cuts between characters. Taking at least one byte
  // guarantees the loop ends even if decoding reports length 0.
  for (int shown = 0; end < text.size() && shown < columns; ++shown)
    end += std::max<std::size_t>(1, decodeUtf8(std::string_view(text).substr(end)).length);
  return text.substr(0, end);
}

}  // namespace

std::string tooSmallNotice(int columns, int rows) {
  const std::string lines[] = {
      "Увеличьте окно до " + std::to_string(kScreenColumns) + "x" + std::to_string(kScreenRows) +
          ", сейчас " + std::to_string(columns) + "x" + std::to_string(rows) + ".",
      "Выход из программы: Alt-X или Ctrl-C.",
  };
  std::string notice = "\x1b[0m\x1b[2J";
  // The first line is written whatever the height, the second only if it has a row. Absolute
  // positions avoid line feeds, which could scroll a tiny window.
  for (int row = 0; row < int(std::size(lines)) && (row == 0 || row < rows); ++row)
    notice += "\x1b[" + std::to_string(row + 1) + "H" + fittedLine(lines[row], columns);
  return notice;
}

}  // namespace tivelka

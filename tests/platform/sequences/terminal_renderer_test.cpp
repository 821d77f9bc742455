/*
 * Checks the exact bytes by which the renderer turns a grid of character and attribute cells into
 * terminal output. The renderer remembers what it last sent, so most tests first draw a base
 * screen, change some cells and then compare the bytes of the next frame with the difference
 * alone. Others look at complete frames, at the row by row text form written into a fixed buffer,
 * and at the notice for a small terminal. Positions are zero-based in the cells but one-based in
 * the escape sequences: column 10, row 5 is sent as 6;11.
 */
#include "platform/sequences/terminal_renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/cp866.h"

namespace tivelka {
namespace {

constexpr CursorView kHidden{0, 0, false, 6, 7};

ScreenCells filledScreen(uint8_t character, TextAttr attr) {
  ScreenCells cells;
  cells.fill(makeCell(character, attr));
  return cells;
}

// Escape, CR and LF become visible text so that a failed comparison can be read. The loop takes
// unsigned bytes and copies the others as they are, which leaves UTF-8 glyphs intact.
std::string printable(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes)
    text += c == 0x1B ? std::string("ESC") : c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, char(c));
  return text;
}

// A renderer that has already drawn `screen` with a hidden cursor.
struct Drawn {
  // The first frame clears the screen and sends all cells. Its bytes are thrown away here, so each
  // later render() gives only what changed since.
  explicit Drawn(const ScreenCells& start, TerminalKind kind = TerminalKind::xterm,
                 ColorDepth depth = ColorDepth::sixteen)
      : renderer(kind, depth), screen(start) {
    std::string ignored;
    renderer.render(screen, kHidden, ignored);
  }
  // Drawing also updates what the renderer remembers: a second call with the same screen and
  // cursor returns an empty string.
  std::string render(const CursorView& cursor = kHidden) {
    std::string out;
    renderer.render(screen, cursor, out);
    return out;
  }
  // Changes the cell in memory only; nothing is sent until the next render().
  void put(int column, int row, uint8_t character, TextAttr attr) {
    screen[cellIndex(column, row)] = makeCell(character, attr);
  }

  TerminalRenderer renderer;
  ScreenCells screen;
};

TEST(TerminalRenderer, FirstFrameClearsAndSendsEveryCell) {
  TerminalRenderer renderer(TerminalKind::xterm);
  ScreenCells screen = filledScreen('.', 0x07);
  std::string out;
  renderer.render(screen, kHidden, out);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test. The prefix hides the cursor, resets the attributes, clears, goes home and sets 07h as 37
  // on 40.
  EXPECT_EQ(out.rfind("\x1b[?25l\x1b[0m\x1b[2J\x1b[H\x1b[0;37;40m", 0), 0u) << printable(out);
  EXPECT_EQ(std::count(out.begin(), out.end(), '.'), kScreenCells);
  // Rows follow each other by CR LF; nothing else moves the cursor.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), kScreenRows - 1);
}

TEST(TerminalRenderer, UnchangedFrameSendsNothing) {
  Drawn drawn(filledScreen(' ', 0x17));
  EXPECT_EQ(drawn.render(), "");
}

// Each case pins the movement chosen between two changed cells. After column 10 the cursor stands
// at 11: to reach 12 the unchanged cell is simply sent again, one byte against four for a
// movement. To reach 20 it skips 9 cells by ESC[9C. From column 79 to the start of the next row CR
// LF is enough, and coordinates equal to 1 are left out where the sequence allows it.
TEST(TerminalRenderer, ChangedCellsSendOnlyThemselves) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, int>> cells;  // (column, row), all written 'A' in 07h
    std::string expected;
  } cases[] = {
      {"one cell", {{10, 5}}, "\x1b[6;11HA"},
      {"home cell", {{0, 0}}, "\x1b[HA"},
      {"column 0", {{0, 7}}, "\x1b[8HA"},
      {"a run", {{10, 5}, {11, 5}, {12, 5}}, "\x1b[6;11HAAA"},
      {"a short gap is written over", {{10, 5}, {12, 5}}, "\x1b[6;11HA.A"},
      {"a long gap is skipped", {{10, 5}, {20, 5}}, "\x1b[6;11HA\x1b[9CA"},
      {"one cell skipped", {{1, 5}, {3, 5}}, "\x1b[6;2HA.A"},
      {"next row start", {{79, 5}, {0, 6}}, "\x1b[6;80HA\r\nA"},
      {"along a row", {{0, 5}, {5, 5}, {79, 5}}, "\x1b[6HA....A\x1b[73CA"},
      {"rows apart", {{3, 2}, {4, 20}}, "\x1b[3;4HA\x1b[21;5HA"},
  };
  for (const Case& c : cases) {
    Drawn drawn(filledScreen('.', 0x07));
    for (auto [column, row] : c.cells) drawn.put(column, row, 'A', 0x07);
    EXPECT_EQ(printable(drawn.render()), printable(c.expected)) << c.name;
    // The second frame is empty only if the renderer has taken over the cells it just sent.
    EXPECT_EQ(drawn.render(), "") << c.name;
  }
}

// PC colours count blue as 1 and red as 4, the terminal's the other way round, so background 1
// becomes 44 and background 4 becomes 41. After D the cursor is at column 14, hence the jump of 16
// to column 30, and the colours still in force are not sent again for E.
TEST(TerminalRenderer, ColorsChangeOnlyWhenTheAttributeDoes) {
  Drawn drawn(filledScreen(' ', 0x07));
  drawn.put(10, 5, 'A', 0x1E);
  drawn.put(11, 5, 'B', 0x1E);
  drawn.put(12, 5, 'C', 0x1F);  // foreground only
  drawn.put(13, 5, 'D', 0x4F);  // background only
  drawn.put(30, 5, 'E', 0x4F);  // same again after a jump
  EXPECT_EQ(printable(drawn.render()),
            printable("\x1b[6;11H\x1b[93;44mAB\x1b[97mC\x1b[41mD\x1b[16CE"));
}

// The high half of the attribute is the background, with its top bit for brightness. 9Fh is bright
// white on bright blue: xterm has codes of its own for both, 97 and 104, while the Linux console
// gets bold (1) and blink (5) in front of the plain 37 and 44.
TEST(TerminalRenderer, ColorsOfBothTerminalKinds) {
  struct Case {
    TextAttr attr;
    const char* xterm;
    const char* linux;
  } cases[] = {
      {0x0F, "0;97;40", "0;1;37;40"},     {0x1E, "0;93;44", "0;1;33;44"},
      {0x4F, "0;97;41", "0;1;37;41"},     {0x9F, "0;97;104", "0;1;5;37;44"},
      {0xC0, "0;30;101", "0;5;30;41"},    {0x2A, "0;92;42", "0;1;32;42"},
      {0x53, "0;36;45", "0;36;45"},       {0x61, "0;34;43", "0;34;43"},
      {0xF8, "0;90;107", "0;1;5;30;47"},
  };
  for (const Case& c : cases) {
    ScreenCells screen = filledScreen(' ', 0x07);
    screen[0] = makeCell('x', c.attr);
    for (TerminalKind kind : {TerminalKind::xterm, TerminalKind::linuxConsole}) {
      char buffer[64];
      // The longest expected text, for 9Fh on the Linux console, is 28 bytes, so 64 leave room.
      // The blanks after the x are not part of it, since in 07h they show nothing.
      ByteSink sink(buffer, sizeof buffer);
      formatScreenText(screen, 1, kind, sink);
      std::string expected = std::string("\x1b[0m\x1b[K\x1b[") +
                             (kind == TerminalKind::xterm ? c.xterm : c.linux) + "mx\x1b[0m\r\n";
      EXPECT_EQ(printable(std::string(sink.view())), printable(expected)) << int(c.attr);
    }
  }
}

TEST(TerminalRenderer, DirectColorSendsThePcColors) {
  const char* rgb[16] = {"0;0;0",       "0;0;170",     "0;170;0",     "0;170;170",
                         "170;0;0",     "170;0;170",   "170;85;0",    "170;170;170",
                         "85;85;85",    "85;85;255",   "85;255;85",   "85;255;255",
                         "255;85;85",   "255;85;255",  "255;255;85",  "255;255;255"};
  for (int color = 0; color < 16; ++color) {
    // Every colour as a foreground and, against its opposite, as a background.
    TextAttr attr = TextAttr(color | (15 - color) << 4);
    TerminalRenderer renderer(TerminalKind::xterm, ColorDepth::direct);
    std::string out;
    renderer.render(filledScreen('x', attr), kHidden, out);
    // The two x at the end show that the second cell follows without another colour sequence.
    std::string expected = std::string("\x1b[?25l\x1b[0m\x1b[2J\x1b[H\x1b[0;38;2;") + rgb[color] +
                           ";48;2;" + rgb[15 - color] + "mxx";
    EXPECT_EQ(printable(out.substr(0, expected.size())), printable(expected)) << color;
  }
  // Only the half that changes is sent again; the Linux console keeps its own scheme.
  Drawn drawn(filledScreen(' ', 0x17), TerminalKind::xterm, ColorDepth::direct);
  // From 17h to 1Eh only the foreground differs, and from 1Eh to 4Eh only the background, so each
  // step sends a single 38;2 or 48;2 group.
  drawn.put(0, 1, 'a', 0x1E);
  drawn.put(1, 1, 'b', 0x4E);
  EXPECT_EQ(printable(drawn.render()),
            printable("\x1b[2H\x1b[38;2;255;255;85ma\x1b[48;2;170;0;0mb"));
  Drawn console(filledScreen(' ', 0x17), TerminalKind::linuxConsole, ColorDepth::direct);
  console.put(0, 1, 'a', 0x1E);
  EXPECT_EQ(printable(console.render()), printable("\x1b[2H\x1b[1;33ma"));
}

// The cells form a chain in which each attribute is compared with the one before. 17h to 1Fh keeps
// colour 7 and needs only bold; 9Fh adds only blink; going back to 17h switches both off by 22;25
// without a full reset, so the colours need not be repeated.
TEST(TerminalRenderer, LinuxConsoleSwitchesBoldAndBlinkSeparately) {
  Drawn drawn(filledScreen(' ', 0x17), TerminalKind::linuxConsole);
  drawn.put(0, 1, 'a', 0x1F);  // bright foreground on
  drawn.put(1, 1, 'b', 0x9F);  // bright background on
  drawn.put(2, 1, 'c', 0x17);  // both off
  drawn.put(3, 1, 'd', 0x13);  // colour only
  EXPECT_EQ(printable(drawn.render()),
            printable("\x1b[2H\x1b[1ma\x1b[5mb\x1b[22;25mc\x1b[36md"));
}

// Control codes such as 01h and 7Fh must arrive as their code page pictures and never as raw
// bytes, which a terminal would obey. The cell with 00h is still sent, because it differs from the
// space it replaces.
TEST(TerminalRenderer, GlyphsComeFromTheCodePage) {
  Drawn drawn(filledScreen(' ', 0x07));
  const uint8_t bytes[] = {0x00, 0xC9, 0xCD, 0xBB, 0xB3, 0x8F, 0xE0, 0x01, 0x7F, 0xFF, 0xB1, 'z'};
  for (int i = 0; i < int(std::size(bytes)); ++i) drawn.put(i, 0, bytes[i], 0x07);
  // 0x00 shows as a blank
  EXPECT_EQ(drawn.render(), "\x1b[H ╔═╗│Пр☺⌂\u00A0▒z");
}

TEST(TerminalRenderer, CursorShapePositionAndVisibility) {
  struct Step {
    CursorView cursor;
    const char* xterm;
    const char* linux;
  } steps[] = {
      {{3, 4, true, 6, 7}, "\x1b[4 q\x1b[5;4H\x1b[?25h", "\x1b[?2c\x1b[5;4H\x1b[?25h"},
      {{3, 4, true, 6, 7}, "", ""},
      {{3, 4, true, 0, 7}, "\x1b[2 q", "\x1b[?6c"},
      {{9, 4, true, 0, 7}, "\x1b[5;10H", "\x1b[5;10H"},
      {{9, 4, true, 32, 0}, "\x1b[?25l", "\x1b[?25l"},  // hideCursor's shape
      {{9, 4, false, 0, 7}, "", ""},                     // cursorOff
      {{9, 4, true, 0, 7}, "\x1b[?25h", "\x1b[?25h"},
      {{79, 24, true, 6, 7}, "\x1b[4 q\x1b[25;80H", "\x1b[?2c\x1b[25;80H"},
  };
  for (TerminalKind kind : {TerminalKind::xterm, TerminalKind::linuxConsole}) {
    Drawn drawn(filledScreen(' ', 0x07), kind);
    for (const Step& step : steps)
      EXPECT_EQ(printable(drawn.render(step.cursor)),
                printable(kind == TerminalKind::xterm ? step.xterm : step.linux))
          << step.cursor.column << "," << step.cursor.shapeStart;
  }
}

// Writing a cell moves the terminal's cursor, so it has to be put back even though the requested
// position is unchanged. For B the cursor already stands on the cell and no movement comes first,
// but it ends one column further and must return.
TEST(TerminalRenderer, CursorReturnsAfterCellsAreWritten) {
  Drawn drawn(filledScreen(' ', 0x07));
  CursorView cursor{3, 4, true, 6, 7};
  drawn.render(cursor);
  drawn.put(0, 10, 'A', 0x07);
  EXPECT_EQ(printable(drawn.render(cursor)), printable("\x1b[11HA\x1b[5;4H"));
  drawn.put(3, 4, 'B', 0x07);  // the cell under the cursor
  EXPECT_EQ(printable(drawn.render(cursor)), printable("B\x1b[5;4H"));
}

// The third frame equals the first only if invalidate() makes the renderer forget the cursor's
// position, shape and visibility as well as the cells. The empty second frame shows that nothing
// else would cause the resend.
TEST(TerminalRenderer, InvalidateSendsEverythingAgain) {
  ScreenCells screen = filledScreen(0xB0, 0x1F);
  screen[cellIndex(40, 12)] = makeCell('X', 0x4E);
  CursorView cursor{5, 6, true, 0, 7};
  TerminalRenderer renderer(TerminalKind::xterm);
  std::string first, second, third;
  renderer.render(screen, cursor, first);
  renderer.render(screen, cursor, second);
  renderer.invalidate();
  renderer.render(screen, cursor, third);
  EXPECT_EQ(second, "");
  EXPECT_EQ(third, first);
}

TEST(TerminalRenderer, CursorStyles) {
  EXPECT_EQ(cursorStyleOf({0, 0, true, 6, 7}), CursorStyle::underline);
  EXPECT_EQ(cursorStyleOf({0, 0, true, 0, 7}), CursorStyle::block);
  EXPECT_EQ(cursorStyleOf({0, 0, true, 32, 0}), CursorStyle::hidden);
  EXPECT_EQ(cursorStyleOf({0, 0, false, 6, 7}), CursorStyle::hidden);
}

// Blanks keep their colour only where the background shows it: row 3 is on blue and is sent in
// full, while the 0Ch blanks of row 4 stay in the default colours between b and c. Colours are
// reset before each CR LF, as erasing the next line could otherwise fill it with the current
// background.
TEST(ScreenText, PlainTextInTheDefaultColorsAndEachLineCleared) {
  ScreenCells screen = filledScreen(' ', 0x07);
  // Takes one code page byte per cell, not UTF-8. Texts containing 00h are passed with an explicit
  // length, since a plain literal would end there.
  auto put = [&](int column, int row, std::string_view text, TextAttr attr) {
    for (std::size_t i = 0; i < text.size(); ++i)
      screen[cellIndex(column + int(i), row)] = makeCell(uint8_t(text[i]), attr);
  };
  put(34, 1, "До встречи."_cp866, 0x0F);
  put(0, 3, std::string_view("\xC4\x00\xFF", 3), 0x1E);  // blanks in colour are kept
  put(0, 4, "ab", 0x07);
  put(2, 4, std::string_view("\x00\xFF  ", 4), 0x0C);  // blanks on black look plain
  put(6, 4, "c", 0x07);
  put(7, 4, "d", 0x70);
  put(8, 4, "e", 0x07);
  put(0, 5, "   ", 0x0E);  // nothing but blanks on black
  // Rows 0 to 4 count. Row 5 has only blanks on black, but six rows are formatted below, so it
  // comes out as an erased empty line.
  EXPECT_EQ(screenTextRowCount(screen), 5);
  std::vector<char> buffer(64 * 1024);
  ByteSink sink(buffer.data(), buffer.size());
  formatScreenText(screen, 6, TerminalKind::xterm, sink);
  std::string expected = std::string("\x1b[0m") + "\x1b[K\r\n" + "\x1b[K" + std::string(34, ' ') +
                         "\x1b[0;97;40mДо встречи.\x1b[0m\r\n" + "\x1b[K\r\n" +
                         "\x1b[K\x1b[0;93;44m─ \u00A0\x1b[0m\r\n" + "\x1b[Kab \u00A0  c\x1b[0;30;47md\x1b[0me\r\n" +
                         "\x1b[K\r\n";
  EXPECT_EQ(printable(std::string(sink.view())), printable(expected));
  EXPECT_FALSE(sink.overflowed());
}

// Zeroed cells and spaces on black show nothing whatever their foreground, while a space on grey
// is visible, so there every row counts.
TEST(ScreenText, RowsUpToTheLastThatShowsAnything) {
  EXPECT_EQ(screenTextRowCount(ScreenCells{}), 0);
  EXPECT_EQ(screenTextRowCount(filledScreen(' ', 0x0E)), 0);
  EXPECT_EQ(screenTextRowCount(filledScreen(' ', 0x70)), kScreenRows);  // a grey screen
}

TEST(ScreenText, FullScreenFitsTheEmergencyBuffer) {
  ScreenCells screen;
  // Neighbouring cells never share an attribute, so each needs its own colour sequence, and the
  // glyph takes three UTF-8 bytes. With 17 bytes for 9Fh and 15 for 1Eh, 2000 cells come to about
  // 32,000 bytes, below the 49,152 available.
  for (int i = 0; i < kScreenCells; ++i) screen[i] = makeCell(0xC5, TextAttr(i % 2 ? 0x9F : 0x1E));
  std::vector<char> buffer(48 * 1024);
  ByteSink sink(buffer.data(), buffer.size());
  formatScreenText(screen, kScreenRows, TerminalKind::linuxConsole, sink);
  EXPECT_FALSE(sink.overflowed());
}

// An append that is too long is cut rather than refused: the first four bytes stay and the
// overflow is remembered.
TEST(ScreenText, SinkDropsWhatDoesNotFit) {
  char buffer[4];
  ByteSink sink(buffer, sizeof buffer);
  sink.append("abcdef");
  EXPECT_EQ(sink.view(), "abcd");
  EXPECT_TRUE(sink.overflowed());
}

// The lines a notice shows, each as the text after its cursor movement.
std::vector<std::string> noticeLines(const std::string& notice) {
  std::vector<std::string> lines;
  for (std::size_t at = notice.find("H"); at != std::string::npos;) {
    std::size_t next = notice.find("\x1b[", at);
    lines.push_back(notice.substr(at + 1, next == std::string::npos ? next : next - at - 1));
    at = next == std::string::npos ? next : notice.find("H", next);
  }
  return lines;
}

// Cyrillic letters take two bytes each, so the byte size would overstate the width.
std::size_t characterCount(std::string_view text) {
  std::size_t characters = 0;
  for (; !text.empty(); ++characters) text.remove_prefix(decodeUtf8(text).length);
  return characters;
}

// A terminal of one row has room only for the first line; the others show both. Lines are cut at
// the terminal's width: ten columns keep the nine letters of the first word and the space after
// it.
TEST(TooSmallNotice, NamesBothSizesAndTheWayOutWithinTheTerminal) {
  struct Case {
    int columns, rows;
    std::size_t lines;
  } cases[] = {{79, 40, 2}, {60, 20, 2}, {10, 5, 2}, {70, 1, 1}, {1, 1, 1}};
  for (const Case& c : cases) {
    std::string notice = tooSmallNotice(c.columns, c.rows);
    EXPECT_TRUE(notice.starts_with("\x1b[0m\x1b[2J\x1b[1H")) << c.columns;
    std::vector<std::string> lines = noticeLines(notice);
    ASSERT_EQ(lines.size(), c.lines) << c.columns << "x" << c.rows;
    for (const std::string& line : lines)
      EXPECT_LE(characterCount(line), std::size_t(c.columns)) << line;
  }
  std::string wide = tooSmallNotice(60, 20);
  EXPECT_EQ(noticeLines(wide)[0], "Увеличьте окно до 80x25, сейчас 60x20.");
  EXPECT_EQ(noticeLines(wide)[1], "Выход из программы: Alt-X или Ctrl-C.");
  EXPECT_EQ(noticeLines(tooSmallNotice(10, 5))[0], "Увеличьте ");
}

}  // namespace
}  // namespace tivelka

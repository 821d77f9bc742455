#pragma once
// Turns screen frames into the bytes a terminal needs to show them. The renderer
// remembers what the terminal shows and sends only the cells that changed, moving the
// cursor and changing colours only where needed. Nothing here touches the terminal;
// the caller writes the bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console_backend.h"
#include "base/screen_cells.h"

namespace tivelka {

// How the terminal is told colours and the cursor shape. Xterm and its kin take
// SGR 90-97 and 100-107 for bright colours and DECSCUSR for the shape; the Linux
// console takes bold for a bright foreground, blink for a bright background and its
// own cursor sequence.
enum class TerminalKind { xterm, linuxConsole };

// How colours reach an xterm-like terminal: as the 16 colours of its own palette
// (which need not be the PC's: light grey and white, for one, may be hard to tell
// apart), or as the PC's exact colours in 24-bit SGR. The Linux console's palette is
// the PC's already and always gets the 16.
enum class ColorDepth { sixteen, direct };

// The PC's 16 colours as 0xRRGGBB.
inline constexpr uint32_t kPcPalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

enum class CursorStyle { hidden, underline, block };

// Hidden when the view says so or the shape's first line has bit 5 set (as
// `hideCursor` does); a block when the shape covers half the cell or more.
CursorStyle cursorStyleOf(const CursorView& cursor);

// PC colours are numbered blue-green-red from bit 0, ANSI colours red-green-blue.
constexpr int ansiColor(int pcColor) {
  return (pcColor & 2) | (pcColor & 1) << 2 | (pcColor & 4) >> 2;
}

// A fixed buffer to format into without allocating (usable in signal handlers).
// What does not fit is dropped.
class ByteSink {
 public:
  ByteSink(char* data, std::size_t capacity) : data_(data), capacity_(capacity) {}
  void append(const char* bytes, std::size_t count);
  void append(std::string_view text) { append(text.data(), text.size()); }
  std::string_view view() const { return {data_, size_}; }
  bool overflowed() const { return overflowed_; }

 private:
  char* data_;
  std::size_t capacity_;
  std::size_t size_ = 0;
  bool overflowed_ = false;
};

class TerminalRenderer {
 public:
  explicit TerminalRenderer(TerminalKind kind, ColorDepth depth = ColorDepth::sixteen)
      : kind_(kind), direct_(kind == TerminalKind::xterm && depth == ColorDepth::direct) {}

  // Appends to `out` what makes the terminal show `frame` and `cursor`.
  void render(const ScreenCells& frame, const CursorView& cursor, std::string& out);

  // What the terminal shows is unknown (after a resize, a suspension, a notice): the
  // next frame clears the terminal and is sent whole, with colours, cursor shape
  // and visibility.
  void invalidate();

  TerminalKind kind() const { return kind_; }

 private:
  void writeCell(int index, const ScreenCells& frame, std::string& out);
  void moveTo(int row, int column, const ScreenCells& frame, std::string& out);
  bool rewriteGap(int row, int column, const ScreenCells& frame, std::string& out);
  void placeCursor(const CursorView& cursor, CursorStyle style, std::string& out);

  TerminalKind kind_;
  bool direct_;
  ScreenCells shown_{};
  bool shownKnown_ = false;
  // The terminal's cursor; -1 when unknown (after writing into the last column the
  // cursor stays there on an 80-column terminal but not on a wider one).
  int row_ = -1;
  int column_ = -1;
  TextAttr attr_ = 0;
  bool attrKnown_ = false;
  CursorStyle style_ = CursorStyle::hidden;
  bool styleKnown_ = false;
  bool visible_ = false;
  bool visibleKnown_ = false;
};

// The number of rows up to the last one that holds anything but blanks on black.
int screenTextRowCount(const ScreenCells& screen);

// Rows [0, rowCount) of a screen as text lines for the terminal's normal screen.
// Light grey on black, and blanks on black, are written in the terminal's default
// colours; other cells in the screen's colours. Each line is cleared in the default
// colours first, its blanks on black at the end are left out, and it is ended by
// the default colours and CR LF.
void formatScreenText(const ScreenCells& screen, int rowCount, TerminalKind kind, ByteSink& out);

// Clears the terminal and says that it is too small for the screen, that the window
// should be made larger and how to leave the program meanwhile; each line is cut to
// the terminal's width.
std::string tooSmallNotice(int columns, int rows);

}  // namespace tivelka

#pragma once
// The source editor's record: the one program text of the system, held as code page
// 866 bytes in CR LF lines ended by one 0x1A, with its cursor, view, block and
// clipboard, and the basic operations that change the text.
//
// Positions are byte positions in TEXT_BUF; the text occupies TEXT_ADR to
// TEXT_ADR + SIZE - 1, the last of them holding the terminator. All arithmetic on
// positions and columns is signed, so that no step can wrap round.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/breakpoints.h"
#include "editor/editor_port.h"
#include "editor/line_breakpoints.h"
#include "base/editor_colors.h"
#include "base/screen_cells.h"

namespace tivelka {

inline constexpr char kBlank = 0x20;

// The text takes at most this many bytes before its terminator.
inline constexpr int32_t kTextCapacity = 20000;
inline constexpr int32_t kTextBufferBytes = kTextCapacity + 1;
// The cursor column never goes further: no line can be longer than the capacity.
inline constexpr int32_t kMaxColumn = kTextCapacity;
inline constexpr std::string_view kDefaultSourceName = "NONAME.ZKS";
inline constexpr int32_t kClipMemoryCapacity = 2000;
inline constexpr int kFileNameBytes = 13;
inline constexpr int kFilePathBytes = 80;

// The change flags: low byte unsaved, high byte untranslated.
inline constexpr uint16_t kChangedAll = kChangedSinceSaved | kChangedSinceTranslated;

enum class MarkFollows : uint8_t { markBeg, markEnd };
enum class EditPlace : uint8_t { before, inside, after, none };

// Block bookkeeping outside the record proper.
struct BlockState {
  MarkFollows MARK_FOLLOWS = MarkFollows::markBeg;
  EditPlace EDIT_PLACE = EditPlace::before;
  int32_t EDIT_SIZE = 0;
};

// One clipboard for the whole run; it survives New and Open. Contents longer than
// the memory part live in the clipboard store (CLIP_ON_DISK).
struct Clipboard {
  int32_t CLIP_SIZE = 0;
  bool CLIP_ON_DISK = false;
  std::array<char, kClipMemoryCapacity> CLIP_DATA{};
  bool PASTE_SELECTS = false;
};

// The parts of the window to draw before the editor next waits for a key. Keys that
// arrive while others are waiting only add to it, so a burst of typed-ahead keys is
// drawn once.
struct PendingDraw {
  bool text = false;
  bool status = false;
  bool changeMark = false;
  bool any() const { return text || status || changeMark; }
};

struct SourceEditor {
  explicit SourceEditor(LineMarks& marks) : lineMarks(marks) {}

  int32_t WIN_X = 1;
  int32_t WIN_Y = 2;
  int32_t WIN_W = 64;
  int32_t WIN_H = 16;
  std::array<TextAttr, kEditorColorSlots> COLORS = kDefaultEditorColors;
  std::array<char, kTextBufferBytes> TEXT_BUF{kEndOfText};
  int32_t TEXT_ADR = 0;
  int32_t MAX_SIZE = kTextCapacity;
  int32_t SIZE = 1;
  int32_t MAX_STR = 1;
  int32_t CUR_STR = 0;
  int32_t CUR_STR_OFF = 0;
  int32_t CUR_STR_LENGTH = 0;
  int32_t UP_STR = 0;
  int32_t UP_STR_OFF = 0;
  int32_t CURS_X = 0;
  int32_t CURS_Y = 0;
  int32_t HOR_OFF = 0;
  int32_t CUR_OFF = 0;
  int32_t MARK_BEG = 0;
  int32_t MARK_END = 0;
  uint16_t CHANGED = 0;
  bool INS_MODE = true;
  bool hasMessage = false;  // MESSAGE is none when false
  std::string MESSAGE;
  std::string FILE_PATH;
  std::string FILE_NAME{kDefaultSourceName};

  BlockState block;
  Clipboard clip;
  // The marks on this text's lines in the debugging record, which the text's edits
  // carry along (line_breakpoints.h).
  LineMarks& lineMarks;
  PendingDraw draw;

  // The byte at a position, as an unsigned code.
  uint8_t byteAt(int32_t position) const { return static_cast<uint8_t>(TEXT_BUF[position]); }
  int32_t column() const { return HOR_OFF + CURS_X; }
  int32_t lineEnd() const { return CUR_STR_OFF + CUR_STR_LENGTH; }
  // The text from TEXT_ADR up to and including its terminator.
  std::string_view text() const { return {TEXT_BUF.data() + TEXT_ADR, size_t(SIZE)}; }
  // True when the position lies on the LF of a line break.
  bool onLineFeed(int32_t position) const {
    return position > TEXT_ADR && TEXT_BUF[position - 1] == kCarriageReturn;
  }
};

// Text operations on the one editor. Those that remove bytes away from the cursor
// (trimming, clearing a line) move the block marks by the removed range themselves.
void recountText(SourceEditor& ed);
void measureLine(SourceEditor& ed);
int32_t lineOfOffset(const SourceEditor& ed, int32_t position);
int32_t offsetOfLine(const SourceEditor& ed, int32_t line);
// Removes the trailing blanks of the cursor's line; answers how many went.
int32_t trimLine(SourceEditor& ed);
void padToCursor(SourceEditor& ed);
void typeChar(SourceEditor& ed, char c);
void deleteChar(SourceEditor& ed);
void backspaceChar(SourceEditor& ed);
void clearLineText(SourceEditor& ed);
void ensureTerminator(SourceEditor& ed);
void clearText(SourceEditor& ed);

// Blanks that typing at the cursor would first put between the line's end and the
// cursor column.
int32_t padNeeded(const SourceEditor& ed);
// The first CR or terminator at or after `from`: the end of the line holding it.
int32_t lineBreakFrom(const SourceEditor& ed, int32_t from);
// True when the text can take `extra` more bytes.
bool fitsInBuffer(const SourceEditor& ed, int32_t extra);

// Opens a gap of `count` bytes at `position` (the text after it moves up) and fills
// it with `fill`; SIZE grows. False (nothing changed) when the buffer has no room.
bool insertGap(SourceEditor& ed, int32_t position, int32_t count, char fill);
// Removes `count` bytes at `position`; SIZE shrinks. With `moveMarks` the block
// marks follow the removal (a mark inside the range goes to its start).
void removeBytes(SourceEditor& ed, int32_t position, int32_t count, bool moveMarks);

// Holds 0 <= MARK_BEG <= MARK_END <= SIZE - 1 with no mark on an LF.
void keepBlockInText(SourceEditor& ed);

// The first invariant the record breaks while it waits for a key, or "" when it keeps
// them all: cursor line and length, the column rule, view and cursor rows, the block
// inside the text, a terminated text of the counted size and lines.
std::string invariantFault(const SourceEditor& ed);

}  // namespace tivelka

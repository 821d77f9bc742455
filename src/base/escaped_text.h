#pragma once
// Outside text made safe to show: file names and paths, a task's title and names,
// the value of a setting or an option, whatever the program did not write itself
// and now writes to a terminal, a report or a gradebook. Escaped, no such text can
// move the cursor, set a window title, start a line of its own or turn the text
// around it the other way; every character stays visible.
//
//   BEL BS TAB LF VT FF CR ESC       \a \b \t \n \v \f \r \e
//   the other controls (00-1F, 7F)   \xNN, two upper-case hexadecimal digits
//   a byte outside valid UTF-8       \xNN (80-FF: never a control's byte)
//   the C1 controls U+0080-U+009F,   \uNNNN, four upper-case hexadecimal digits
//   the bidirectional marks and
//   controls and the line and
//   paragraph separators
//
// Everything else that is valid UTF-8, Cyrillic included, passes unchanged, and so
// does a backslash, unless what follows it would read as an escape: before another
// backslash (an escape's first character included) or before one of the letters
// a b e f n r t u v x it is doubled. So a shown text reads back one way only: "\\"
// is a backslash, a backslash and an escape letter begin an escape, a backslash
// before anything else is itself.
//
// A name that is wholly ordinary ("IVANOV.ZKS", "C:/school") is shown unchanged.
// The step below allocates nothing and may run in a signal handler.

#include <cstddef>
#include <string>
#include <string_view>

namespace tivelka {

// A shown character is at most this long ("\u202E").
inline constexpr std::size_t kLongestEscapedPiece = 6;
// A text's shown form is at most this many times as long ("\xNN" for a byte).
inline constexpr std::size_t kEscapedGrowth = 4;

// How the character (or the malformed byte) at the start of a text is shown.
struct EscapedPiece {
  std::size_t consumed = 0;  // bytes of the text it stands for, at least 1
  std::size_t length = 0;
  char text[kLongestEscapedPiece] = {};
  std::string_view view() const { return {text, length}; }
};

// The shown form of the first character of `text`, which is not empty; what comes
// after it decides whether a backslash is doubled.
EscapedPiece escapedPieceAt(std::string_view text);

// The shown form of a whole text.
std::string escapedText(std::string_view text);

}  // namespace tivelka

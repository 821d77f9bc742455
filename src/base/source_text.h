#pragma once
// The form of a source text: code page 866 bytes in CR LF lines, ended by one 0x1A
// byte.

#include <string>

namespace tivelka {

inline constexpr char kEndOfText = 0x1A;
inline constexpr char kCarriageReturn = 0x0D;
inline constexpr char kLineFeed = 0x0A;

// Appends a text byte by byte, making CR LF of every line end: a lone CR and a lone LF
// each become CR LF, and an LF right after a CR is that CR's line end.
class LineEndPairing {
 public:
  void append(std::string& text, char byte) {
    const bool lineFeedOfReturn = afterReturn_ && byte == kLineFeed;
    afterReturn_ = byte == kCarriageReturn;
    if (lineFeedOfReturn) return;
    if (byte == kCarriageReturn || byte == kLineFeed) {
      text += kCarriageReturn;
      text += kLineFeed;
      return;
    }
    text += byte;
  }

 private:
  bool afterReturn_ = false;
};

}  // namespace tivelka

#pragma once
// The form of a source text: code page 866 bytes in CR LF lines, ended by one 0x1A
// byte.

#include <string>
#include <string_view>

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

// A source text (code page 866, CR LF lines, up to its first 0x1A) as the editor
// shows it, in UTF-8 with LF line ends. Control bytes stay the same control
// characters, where code page 866 would show them as glyphs, so that the text read
// back as UTF-8 (CR LF lines again) gives the same bytes.
std::string sourceTextInUtf8(std::string_view cp866Text);

}  // namespace tivelka

/*
 * Converts the text up to its first 0x1A in runs: bytes between controls go through the code page
 * conversion together, while a control byte ends the run and is copied unconverted.
 */
#include "base/source_text.h"

#include "base/cp866.h"

namespace tivelka {

std::string sourceTextInUtf8(std::string_view cp866Text) {
  const std::string_view text = cp866Text.substr(0, cp866Text.find(kEndOfText));
  std::string utf8;
  std::size_t start = 0;  // the first byte not yet converted
  // The extra pass at i == text.size() flushes the last run.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool end = i == text.size();
    const bool lineEnd = !end && i + 1 < text.size() && text[i] == kCarriageReturn &&
                         text[i + 1] == kLineFeed;
    const unsigned char byte = end ? 0 : static_cast<unsigned char>(text[i]);
    const bool control = !end && (byte < 0x20 || byte == 0x7F);
    if (!end && !control) continue;
    utf8 += cp866ToUtf8(text.substr(start, i - start));
    if (lineEnd) {
      utf8 += kLineFeed;
      ++i;
    } else if (control) {
      utf8 += text[i];
    }
    start = i + 1;
  }
  return utf8;
}

}  // namespace tivelka

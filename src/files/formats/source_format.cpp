#include "files/formats/source_format.h"

#include "base/source_text.h"

namespace tivelka {

std::optional<std::string> sourceTextOfFile(std::string_view fileBytes, std::size_t capacity) {
  const std::string_view text = fileBytes.substr(0, fileBytes.find(kEndOfText));
  std::string paired;
  paired.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char byte = text[i];
    if (byte == kCarriageReturn || byte == kLineFeed) {
      paired += "\r\n";
      if (byte == kCarriageReturn && i + 1 < text.size() && text[i + 1] == kLineFeed) ++i;
    } else {
      paired += byte;
    }
    if (paired.size() > capacity) return std::nullopt;
  }
  return paired;
}

}  // namespace tivelka

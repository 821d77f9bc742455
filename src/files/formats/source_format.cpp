/*
 * Takes file bytes in as editor text: cut at the first 0x1A, line breaks paired, refused once over
 * capacity.
 */
#include "files/formats/source_format.h"

#include "base/source_text.h"

namespace tivelka {

std::optional<std::string> sourceTextOfFile(std::string_view fileBytes, std::size_t capacity) {
  const std::string_view text = fileBytes.substr(0, fileBytes.find(kEndOfText));
  std::string paired;
  paired.reserve(text.size());
  LineEndPairing pairing;
  for (char byte : text) {
    pairing.append(paired, byte);
    if (paired.size() > capacity) return std::nullopt;
  }
  return paired;
}

std::optional<std::string> sourceTextAsOpened(std::string_view fileBytes, std::size_t capacity) {
  // Tested in two steps because sizes are unsigned: the subtraction cannot wrap, while capacity +
  // 1 could.
  if (fileBytes.size() > capacity && fileBytes.size() - capacity > 1) return std::nullopt;
  return sourceTextOfFile(fileBytes, capacity);
}

}  // namespace tivelka

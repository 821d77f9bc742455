/*
 * Cleans a typed name and then tests it, counting its length by the UTF-8 bytes that start a
 * character. A name with a problem comes back empty, with only the reason.
 */
#include "class/class_limits.h"

#include "base/escaped_text.h"

namespace tivelka {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

NameReading readName(std::string_view typed, std::size_t longest) {
  NameReading reading;
  bool blankPending = false;
  for (char c : typed) {
    if (isBlank(c)) {
      // Only noted here: the blank is written before the next other character, so "  a \t b "
      // becomes "a b".
      blankPending = !reading.name.empty();
      continue;
    }
    if (blankPending) reading.name += ' ';
    blankPending = false;
    reading.name += c;
  }
  // The first problem found is the one told. Length is tested after UTF-8, which its count relies
  // on.
  if (reading.name.empty()) {
    reading.problem = "имя пустое";
  } else if (reading.name.find('\\') != std::string::npos) {
    reading.problem = "в имени обратная косая черта";
  } else if (escapedText(reading.name) != reading.name) {
    // What escaping would change: a control, a mark that turns text around, or bytes
    // that are no UTF-8.
    reading.problem = "в имени управляющий знак или байты не из UTF-8";
  } else if (characterCount(reading.name) > longest) {
    reading.problem = "имя длиннее " + std::to_string(longest) + " знаков";
  }
  if (!reading.problem.empty()) reading.name.clear();
  return reading;
}

}  // namespace tivelka

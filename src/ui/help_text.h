#pragma once
// Composing help page texts: lines joined by CR LF, the end byte after the last one,
// and the markup that colours parts of a line.

#include <string>
#include <string_view>

namespace tivelka {

// `text` in colour "~d", closed by "~0".
std::string markup(int digit, std::string_view text);
// A heading: `indent` blanks, then its words in colour "~1".
std::string heading(int indent, std::string_view words);
// `count` dots (none for a count below one).
std::string dots(int count);

class HelpTextBuilder {
 public:
  void line(std::string_view text);
  void emptyLines(int count);
  // The text with its end byte; the builder is left empty.
  std::string finish();

 private:
  std::string text_;
  bool empty_ = true;
};

}  // namespace tivelka

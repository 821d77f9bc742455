/*
 * Builds help page text in the markup the viewer reads, gathering lines in a builder that finish()
 * closes and resets for the next page.
 */
#include "ui/help_text.h"

#include "ui/help_viewer.h"

namespace tivelka {

std::string markup(int digit, std::string_view text) {
  std::string marked{kHelpMarkup, static_cast<char>('0' + digit)};
  marked += text;
  marked += kHelpMarkup;
  marked += '0';
  return marked;
}

std::string heading(int indent, std::string_view words) {
  return std::string(static_cast<std::size_t>(indent), ' ') + markup(1, words);
}

std::string dots(int count) { return std::string(count > 0 ? count : 0, '.'); }

void HelpTextBuilder::line(std::string_view text) {
  // The flag, not text_.empty(), marks the first line, so a blank first line still gets its CR LF
  // when a second follows.
  if (!empty_) text_ += "\r\n";
  text_ += text;
  empty_ = false;
}

void HelpTextBuilder::emptyLines(int count) {
  for (int i = 0; i < count; ++i) line("");
}

std::string HelpTextBuilder::finish() {
  std::string finished = std::move(text_);
  finished += kHelpTextEnd;
  text_.clear();
  empty_ = true;
  return finished;
}

}  // namespace tivelka

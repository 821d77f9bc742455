/*
 * Collects standard output with a lasting failure flag and formats error lines for standard error,
 * where each line is built whole and written with one call.
 */
#include "shell/batch_output.h"

#include "platform/cp866.h"

namespace tivelka {

bool BufferedOutput::flush() {
  if (!buffer_.empty() && std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size())
    failed_ = true;
  // Cleared even after a failed write, so the same bytes are not sent twice; failed_ stays set and
  // makes each later flush return false.
  buffer_.clear();
  if (std::fflush(stream_) != 0) failed_ = true;
  return !failed_;
}

std::string_view withoutLeadingBlanks(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  // substr throws when given npos, so a text of blanks only is answered with an empty view.
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

void printProgramError(std::string_view utf8Message) {
  std::string line = "tivelka: ";
  line += utf8Message;
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void printFileError(std::string_view path, std::string_view cp866Message) {
  std::string message(path);
  message += ": ";
  message += cp866ToUtf8(withoutLeadingBlanks(cp866Message));
  printProgramError(message);
}

}  // namespace tivelka

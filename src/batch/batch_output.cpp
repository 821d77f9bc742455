/*
 * Sends collected output to a stream and prints error lines. A failed flush is remembered in the
 * BufferedOutput, and finishOutput turns that into a message and a result. Error lines of every
 * form pass through printErrorLine, the one place that escapes them.
 */
#include "batch/batch_output.h"

#include <cerrno>

#include "base/cp866.h"
#include "base/escaped_text.h"

namespace tivelka {

bool BufferedOutput::flush() {
  bool written = buffer_.empty() ||
                 std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) == buffer_.size();
  buffer_.clear();
  // After a short fwrite the flush is skipped, so errno below still belongs to the call that
  // failed. A later flush that succeeds still returns false, because the lost text leaves a gap.
  if (written && std::fflush(stream_) == 0) return !failed_;
  if (errno == EPIPE) readerGone_ = true;
  failed_ = true;
  return false;
}

bool finishOutput(BufferedOutput& output) {
  if (output.flush()) return true;
  if (!output.readerGone()) printProgramError("не удалось записать стандартный вывод");
  return false;
}

bool writeStandardOutput(std::string_view text) {
  BufferedOutput output(stdout);
  output.write(text);
  return finishOutput(output);
}

std::string_view withoutLeadingBlanks(std::string_view text) {
  std::size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

void printProgramError(std::string_view utf8Message) {
  printErrorLine("tivelka: " + std::string(utf8Message));
}

void printErrorLine(std::string_view utf8Line) {
  std::string line = escapedText(utf8Line);
  // Added after the escaping, so that it stays a real line end.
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

#pragma once
// Output of the batch commands: standard output collected in a large buffer (a run
// may print hundreds of millions of lines), error lines in UTF-8.

#include <cstdio>
#include <string>
#include <string_view>

namespace tivelka {

class BufferedOutput {
 public:
  // The stream's own buffer is switched off (before anything is written to it), so
  // that each flush reaches the file in one write.
  explicit BufferedOutput(std::FILE* stream) : stream_(stream) {
    std::setvbuf(stream_, nullptr, _IONBF, 0);
    buffer_.reserve(kCapacity);
  }
  BufferedOutput(const BufferedOutput&) = delete;
  BufferedOutput& operator=(const BufferedOutput&) = delete;
  ~BufferedOutput() { flush(); }

  void write(std::string_view text) {
    if (buffer_.size() + text.size() > kCapacity) flush();
    buffer_ += text;
  }
  void line(std::string_view text) {
    write(text);
    write("\n");
  }
  // Hands everything to the stream; false when the stream has reported an error,
  // now or at an earlier flush.
  bool flush();
  // Whether a flush has failed; what is written after that is lost.
  bool failed() const { return failed_; }
  // Whether it failed because the reader of a pipe has gone (with SIGPIPE ignored;
  // otherwise the signal ends the program).
  bool readerGone() const { return readerGone_; }

 private:
  static constexpr std::size_t kCapacity = 1 << 18;
  std::FILE* stream_;
  std::string buffer_;
  bool failed_ = false;
  bool readerGone_ = false;
};

// Flushes the output; false when that or an earlier flush failed, after printing why,
// unless the reader of the pipe has gone: a program that feeds a pipe ends quietly
// when the reader has read enough.
bool finishOutput(BufferedOutput& output);

// Writes the text on standard output through a BufferedOutput; false as
// finishOutput says.
bool writeStandardOutput(std::string_view text);

// A system text without the blanks that centre it in its window.
std::string_view withoutLeadingBlanks(std::string_view text);

// "tivelka: " and the message, on standard error. The message may hold outside text
// (a file's name, an option's value): the whole line is shown escaped
// (base/escaped_text.h), so that nothing in it reaches the terminal as a control.
void printProgramError(std::string_view utf8Message);
// A line as it is, escaped in the same way, on standard error.
void printErrorLine(std::string_view utf8Line);
// "tivelka: FILE: " and a code page 866 message without its leading blanks, on
// standard error.
void printFileError(std::string_view path, std::string_view cp866Message);

}  // namespace tivelka

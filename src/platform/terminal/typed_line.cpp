/*
 * Reads one line from standard input, while a scoped guard keeps terminal echo off for the read
 * loop alone and restores the settings before the result is checked.
 */
#include "platform/terminal/typed_line.h"

#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace tivelka {
namespace {

// Echo off for as long as it lives, on a terminal.
class EchoOff {
 public:
  explicit EchoOff(bool wanted) {
    if (!wanted || tcgetattr(STDIN_FILENO, &saved_) != 0) return;
    termios quiet = saved_;
    quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
    // TCSAFLUSH also discards unread input typed before echo went off.
    active_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
  }
  ~EchoOff() {
    if (active_) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
  }
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  termios saved_{};
  bool active_ = false;
};

}  // namespace

std::optional<std::string> readTypedLine(std::string_view prompt, bool hidden,
                                         std::size_t byteLimit) {
  bool terminal = isatty(STDIN_FILENO) == 1;
  if (terminal) {
    std::fwrite(prompt.data(), 1, prompt.size(), stderr);
    std::fflush(stderr);
  }
  std::string line;
  bool ended = false;
  {
    EchoOff echo(terminal && hidden);
    char c = 0;
    // Single-byte reads leave whatever follows the newline for the next call.
    while (::read(STDIN_FILENO, &c, 1) == 1) {
      if (c == '\n') {
        ended = true;
        break;
      }
      // Keeps one byte beyond the limit: at 4, "abcde" is refused below, but "abcd\r" loses its CR
      // and fits.
      if (line.size() <= byteLimit) line += c;
    }
  }
  if (terminal && hidden) std::fputs("\n", stderr);
  // An empty line that did end in a newline yields an empty string instead.
  if (!ended && line.empty()) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > byteLimit) return std::nullopt;
  return line;
}

}  // namespace tivelka

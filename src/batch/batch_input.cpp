/*
 * Turns UTF-8 input into the code page 866 characters that a run reads as keys. Bytes gather in a
 * text buffer, are decoded one code point at a time, and then have their line ends folded and
 * their characters converted. More input is requested only when the buffer holds no complete code
 * point.
 */
#include "batch/batch_input.h"

#include <unistd.h>

#include <cerrno>

#include "base/cp866.h"
#include "batch/batch_output.h"

namespace tivelka {

namespace {
constexpr uint8_t kEnter = 13;
}

BatchInput BatchInput::fromText(std::string utf8) { return BatchInput(std::move(utf8), nullptr); }

BatchInput BatchInput::fromStandardInput(BufferedOutput& output) { return BatchInput({}, &output); }

bool BatchInput::readMore() {
  if (output_ == nullptr) return false;
  output_->flush();
  // Drops what has been consumed but keeps an unfinished sequence, so a letter split between two
  // reads is completed by the append below.
  text_.erase(0, at_);
  at_ = 0;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    text_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
}

std::optional<char32_t> BatchInput::nextCodePoint() {
  for (;;) {
    Utf8Step step = decodeUtf8(std::string_view(text_).substr(at_));
    if (step.length != 0) {
      at_ += step.length;
      return step.code;
    }
    if (!readMore()) {
      if (at_ == text_.size()) return std::nullopt;
      at_ = text_.size();  // a sequence cut off by the end of the input
      return U'\uFFFD';
    }
  }
}

std::optional<uint8_t> BatchInput::next() {
  for (;;) {
    std::optional<char32_t> code = nextCodePoint();
    if (!code) return std::nullopt;
    // The flag outlives the call: CR returns Enter at once, without waiting for another character,
    // and an LF that follows is skipped on the next call. CR CR LF thus gives two Enters.
    bool lineFeedAfterReturn = skipLineFeed_ && *code == U'\n';
    skipLineFeed_ = *code == U'\r';
    if (lineFeedAfterReturn) continue;
    if (*code == U'\n' || *code == U'\r') return kEnter;
    if (*code < 0x20 || *code == 0x7F) return static_cast<uint8_t>(*code);
    return cp866FromCodePoint(*code).value_or('?');
  }
}

std::optional<Key> BatchInput::nextKey() {
  std::optional<uint8_t> character = next();
  if (!character) {
    ranOut_ = true;
    return std::nullopt;
  }
  return Key{*character, 0};
}

}  // namespace tivelka

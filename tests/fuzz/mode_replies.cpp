// Arbitrary terminal input while the session waits for its mode answers never
// crashes the reply reader, and what it makes of the input does not depend on how
// the input is cut into reads.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/terminal/terminal_modes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte says where the reads end: every (cut + 1)th byte.
  std::size_t cut = data[0] % 16 + 1;
  std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  tivelka::ModeReplies whole;
  whole.feed(input);
  tivelka::ModeReplies pieces;
  for (std::size_t at = 0; at < input.size(); at += cut) pieces.feed(input.substr(at, cut));
  std::string wholeOther = whole.takeOtherInput();
  if (whole.complete() != pieces.complete() || whole.answers() != pieces.answers() ||
      wholeOther != pieces.takeOtherInput() || wholeOther.size() > input.size())
    std::abort();
  return 0;
}

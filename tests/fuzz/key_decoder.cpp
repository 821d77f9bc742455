// Arbitrary terminal input, in arbitrary pieces and at arbitrary times, never
// crashes the key decoder, and every decoded key is one the keyboard could give.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/sequences/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tivelka::KeyDecoder decoder(30'000);
  uint64_t now = 0;
  std::size_t at = 0;
  while (at < size) {
    // Each piece starts with a control byte: its length and how much time passes.
    uint8_t control = data[at++];
    std::size_t length = std::min<std::size_t>(control & 0x0F, size - at);
    now += (control >> 4) * 5'000u;
    decoder.expire(now);
    decoder.feed(std::string_view(reinterpret_cast<const char*>(data + at), length), now,
                 static_cast<uint8_t>(control & 0x07));
    at += length;
    while (decoder.hasKey()) {
      tivelka::Key key = decoder.takeKey();
      if (key.character == 0 && key.scanCode == 0 && !key.shift) std::abort();  // no such key
    }
  }
  decoder.expire(now + 10'000'000);
  while (decoder.hasKey()) decoder.takeKey();
  return 0;
}

// Arbitrary file bytes, read in each way a source can be read, never crash the
// decoding and always give CR LF lines of the file's own characters.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/cp866.h"
#include "batch/source_decoding.h"

namespace {

std::string withoutLineEnds(std::string_view text) {
  std::string out;
  for (char byte : text)
    if (byte != '\r' && byte != '\n') out += byte;
  return out;
}

// The UTF-8 form of a decoded text, control characters as themselves.
std::string asUtf8(std::string_view cp866) {
  std::string out;
  for (char byte : cp866) {
    auto code = static_cast<uint8_t>(byte);
    if (code < 0x80) out += byte;
    else tivelka::appendUtf8(out, tivelka::cp866ToCodePoint(code));
  }
  return out;
}

void check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tivelka;
  std::string_view file(reinterpret_cast<const char*>(data), size);
  std::string_view text = file.substr(0, file.find('\x1A'));
  bool marked = text.starts_with("\xEF\xBB\xBF");
  for (SourceEncoding encoding :
       {SourceEncoding::detected, SourceEncoding::cp866, SourceEncoding::utf8}) {
    DecodedSource decoded = decodeSource(file, encoding);
    const std::string& out = decoded.text;
    for (std::size_t i = 0; i < out.size(); ++i) {
      if (out[i] == '\r') check(i + 1 < out.size() && out[i + 1] == '\n');
      if (out[i] == '\n') check(i > 0 && out[i - 1] == '\r');
      check(out[i] != '\x1A');
    }
    check(decoded.errorAt.line >= 1 && decoded.errorAt.column >= 1);
    if (!decoded.readAsUtf8) {
      check(decoded.error == SourceDecodingError::none);
      check(withoutLineEnds(out) == withoutLineEnds(text));
    } else if (decoded.error == SourceDecodingError::none) {
      std::string_view body = marked ? text.substr(3) : text;
      check(withoutLineEnds(asUtf8(out)) == withoutLineEnds(body));
    }
    if (encoding == SourceEncoding::detected && !marked && decoded.readAsUtf8)
      check(decoded.error == SourceDecodingError::none);
  }
  return 0;
}

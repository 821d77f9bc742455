// Arbitrary bytes as a source text for the assembler and as the text of every number
// parser. Nothing may crash, hang or read outside the input, and the results must
// keep their invariants.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "translate/assembler.h"
#include "translate/number_notation.h"

namespace {

using namespace tivelka;

void require(bool condition) {
  if (!condition) __builtin_trap();
}

// Progress reports never go back.
struct CheckedProgress : AssemblyProgress {
  mutable int last = 0;
  void statementStarted(int lineEndsPassed) const override {
    require(lineEndsPassed >= last);
    last = lineEndsPassed;
  }
};

void checkAssembly(std::string_view text) {
  CheckedProgress progress;
  AssemblyResult result = assembleSource(text, &progress);
  if (result.succeeded()) {
    require(result.lineEndsPassed == progress.last || progress.last == 0);
    require(result.memory[kEntryCell] <= 255);
  } else {
    require(!assemblerErrorMessage(result.error).empty());
    require(result.errorPosition <= text.size());
  }
  for (uint16_t offset : result.sourceOffset) require(offset <= text.size() || offset == 0xFFFF);
}

void checkEntry(NumberEntryResult result) {
  require(result.word.has_value() != (result.message != numNoMessage) || result.isNoValue());
  if (result.word) require(*result.word <= 0xFFF);
  if (result.message != numNoMessage) require(!numberEntryMessageText(result.message).empty());
}

void checkParsers(std::string_view text) {
  if (std::optional<int64_t> value = parseSignedDecimal(text))
    require(*value >= -kDecimalSaturation && *value <= kDecimalSaturation);
  checkEntry(parseDecimalEntry(text));
  checkEntry(parseBinaryEntry(text));
  NumberEntryResult real = parseRealEntry(text);
  require(!real.isNoValue());
  checkEntry(real);
  NumberOperand operand = parseNumberOperand(text);
  require(operand.word <= 0xFFF);
  require(operand.error == operandNone || operand.word == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  checkAssembly(text);
  checkParsers(text);
  return 0;
}

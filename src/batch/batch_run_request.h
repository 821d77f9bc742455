#pragma once
// What the words after "tivelka run" ask for: the file, its reading, the input, the
// step limit, the trace, the breakpoints, the cells to set and the dump.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "machine/machine_state.h"
#include "batch/batch_arguments.h"
#include "batch/source_decoding.h"

namespace tivelka {

inline constexpr uint64_t kDefaultStepLimit = 10'000'000;

struct RunRequest {
  std::string path;
  bool image = false;  // a memory image rather than a source text
  SourceEncoding encoding = SourceEncoding::detected;
  uint64_t stepLimit = kDefaultStepLimit;
  std::optional<std::string> inputText;
  bool trace = false;
  std::array<bool, kMemoryCells> breakpoints{};  // "--break AA": stop before cell AA
  std::vector<std::pair<uint8_t, uint16_t>> cellsToSet;  // "--set AA=VALUE", in order
  bool dump = false;
};

// The cells that "--set" (or a grading task) names, read one "AA=VALUE" at a time: a
// cell of two hexadecimal digits, a value in a notation of DW (letters in either
// case, no labels), each cell once. The errors name the option as given.
class CellSettingReader {
 public:
  explicit CellSettingReader(std::string optionName) : optionName_(std::move(optionName)) {}
  // Adds one setting; false after recording in `error` why the text is none.
  bool add(const std::string& text, std::string& error);

  std::vector<std::pair<uint8_t, uint16_t>> settings;  // in the order added

 private:
  std::string optionName_;
  std::array<bool, kMemoryCells> named_{};
};

// The words after "tivelka run", read with its options.
ParsedArguments runArguments(std::span<char* const> words);

// The request, or nothing after printing (one line) why the words are not understood.
std::optional<RunRequest> understoodRunRequest(ParsedArguments& arguments);

}  // namespace tivelka

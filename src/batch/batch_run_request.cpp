/*
 * Turns the words after "run" into a RunRequest, or prints one line saying why they are not
 * understood and gives nothing. The option readers record their failures in the ParsedArguments,
 * and understoodRunRequest looks at that error once, after the options have been read, so a failed
 * reader may hand back a placeholder. The text of --input is checked last, because that check
 * prints its own message. CellSettingReader uses the same address parser as --break and remembers
 * the cells already named from one add to the next.
 */
#include "batch/batch_run_request.h"

#include <charconv>
#include <limits>
#include <string>

#include "base/cp866.h"
#include "batch/batch_arguments.h"
#include "batch/batch_files.h"
#include "batch/batch_output.h"
#include "translate/assembler.h"
#include "translate/number_notation.h"

namespace tivelka {
namespace {

// The first flag marks an option that carries a value, the second one that may be given repeatedly
// and is read through values().
constexpr OptionDescription kRunOptions[] = {{"--input", true},
                                            {"--max-steps", true},
                                            {"--trace", false},
                                            {"--break", true, true},
                                            {"--set", true, true},
                                            {"--dump", false},
                                            {"--utf8", false},
                                            {"--cp866", false}};

// The --max-steps value: a decimal number that fits 64 bits; records the error in
// `arguments` when the text is none.
uint64_t stepLimit(const std::string& text, ParsedArguments& arguments) {
  uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  bool digitsOnly = !text.empty() && end == text.data() + text.size();
  // On overflow from_chars still moves past all the digits, so 18446744073709551616 is called too
  // large, while 12x stops at the x and gets the message below.
  if (digitsOnly && error == std::errc::result_out_of_range) {
    arguments.fail("--max-steps: число " + text + " слишком велико, наибольшее " +
                   std::to_string(std::numeric_limits<uint64_t>::max()));
    // The 0 is only a placeholder here, since the recorded error stops the request; "--max-steps
    // 0" returns the same number without an error.
    return 0;
  }
  if (!digitsOnly || error != std::errc()) {
    arguments.fail("--max-steps ждёт неотрицательное целое число, а не \"" + text + "\"");
    return 0;
  }
  return value;
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// A cell address of two hexadecimal digits, in either case; records the error in
// `error` (named by `what`) when the text is none.
std::optional<uint8_t> cellAddress(std::string_view text, const std::string& what,
                                   std::string& error) {
  unsigned value = 0;
  auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  bool digitsOnly = !text.empty() && end == text.data() + text.size() &&
                    text.find_first_of("+-") == std::string_view::npos;
  // The size is tested before the length: 1FF is 511 and names no cell, while 5 and 005 fit the
  // range and are refused below for not having two digits.
  if (digitsOnly && (failure == std::errc::result_out_of_range || value >= kMemoryCells)) {
    error = what + ": ячейки " + std::string(text) + " нет, адреса памяти от 00 до FF";
    return std::nullopt;
  }
  if (!digitsOnly || failure != std::errc() || text.size() != 2) {
    error = what + ": адрес ячейки - две шестнадцатеричные цифры, а не " + quoted(text);
    return std::nullopt;
  }
  return static_cast<uint8_t>(value);
}

// The assembler's message for a DW value, without its leading blank, in UTF-8.
std::string numberMessage(AssemblerError error) {
  return cp866ToUtf8(withoutLeadingBlanks(assemblerErrorMessage(error)));
}

// A value in a notation of DW; the letters in either case.
std::optional<uint16_t> cellValue(std::string text, const std::string& what, std::string& error) {
  // "AA=" with nothing after the sign gets the assembler's message for a missing number, and the
  // parser is not called.
  if (text.empty()) {
    error = what + ": " + numberMessage(asmNoNumber);
    return std::nullopt;
  }
  // Changes a copy, so h7ff is parsed as H7FF while `what` still quotes the setting as it was
  // typed.
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  NumberOperand operand = parseNumberOperand(text);
  if (operand.error == operandNone) return operand.word;
  error = what + ": " +
          numberMessage(operand.error == operandOutOfRange ? asmNumberTooLarge : asmNotANumber);
  return std::nullopt;
}

// Stops at the first bad address. Duplicates are found by cell and not by spelling, so 0a and 0A
// count as the same breakpoint.
void readBreakpoints(ParsedArguments& arguments, RunRequest& request) {
  for (const std::string& text : arguments.values("--break")) {
    std::string error;
    std::optional<uint8_t> address = cellAddress(text, "--break " + text, error);
    if (!address) {
      arguments.fail(error);
      return;
    }
    if (request.breakpoints[*address]) arguments.fail("--break " + text + " указан дважды");
    request.breakpoints[*address] = true;
  }
}

// One reader serves all the --set options, as a cell named twice is noticed only within the same
// reader. The settings reach the request only when every one of them was read.
void readCellsToSet(ParsedArguments& arguments, RunRequest& request) {
  CellSettingReader reader("--set");
  for (const std::string& text : arguments.values("--set")) {
    std::string error;
    if (!reader.add(text, error)) {
      arguments.fail(error);
      return;
    }
  }
  request.cellsToSet = reader.settings;
}

// Whether the --input text has a key for each of its characters; prints the error
// (as for a source, at its line and column) when not.
bool inputTextUsable(const std::string& text) {
  // The text is read as UTF-8 whatever --utf8 or --cp866 say about the program file. Only the
  // error is used here; the request keeps the text as given.
  DecodedSource decoded = decodeUtf8Text(text);
  if (decoded.error == SourceDecodingError::none) return true;
  printProgramError("--input:" + std::to_string(decoded.errorAt.line) + ":" +
                    std::to_string(decoded.errorAt.column) + ": " +
                    cp866ToUtf8(sourceDecodingMessage(decoded.error)));
  return false;
}

}  // namespace

// Splits at the first "=", so "05=H7FF" gives cell 5 and the word 0x7FF. A refused setting leaves
// `settings` and `named_` as they were.
bool CellSettingReader::add(const std::string& text, std::string& error) {
  std::string what = optionName_ + " " + text;
  std::size_t equals = text.find('=');
  if (equals == std::string::npos) {
    error = optionName_ + " ждёт ЯЧЕЙКА=ЧИСЛО, а не " + quoted(text);
    return false;
  }
  std::optional<uint8_t> address = cellAddress(text.substr(0, equals), what, error);
  std::optional<uint16_t> value =
      address ? cellValue(text.substr(equals + 1), what, error) : std::nullopt;
  // The value is read only when the address was, so this one test covers both.
  if (!value) return false;
  if (named_[*address]) {
    error = optionName_ + ": ячейка " + text.substr(0, equals) + " задана дважды";
    return false;
  }
  named_[*address] = true;
  settings.emplace_back(*address, *value);
  return true;
}

ParsedArguments runArguments(std::span<char* const> words) {
  return parseArguments(words, kRunOptions);
}

std::optional<RunRequest> understoodRunRequest(ParsedArguments& arguments) {
  arguments.requireOneFile("run");
  RunRequest request;
  request.encoding = sourceEncodingOption(arguments);
  if (std::optional<std::string> text = arguments.value("--max-steps"))
    request.stepLimit = stepLimit(*text, arguments);
  readBreakpoints(arguments, request);
  readCellsToSet(arguments, request);
  // The count is tested first because the files may be none or several here: requireOneFile
  // records an error but does not end the function.
  request.image = arguments.files.size() == 1 && isImageFileName(arguments.files[0]);
  for (std::string_view option : {"--utf8", "--cp866"})
    if (request.image && arguments.has(option))
      arguments.fail("ключ " + std::string(option) + " не относится к образу памяти");
  // Everything below relies on this exit, files[0] included.
  if (!arguments.error.empty()) {
    printProgramError(arguments.error + " (tivelka --help)");
    return std::nullopt;
  }
  request.inputText = arguments.value("--input");
  // Stays after the exit above, or a request with two mistakes would print two messages.
  if (request.inputText && !inputTextUsable(*request.inputText)) return std::nullopt;
  request.path = arguments.files[0];
  request.trace = arguments.has("--trace");
  request.dump = arguments.has("--dump");
  return request;
}

}  // namespace tivelka

#include "shell/batch_run.h"

#include <charconv>
#include <optional>
#include <string>

#include "machine/instruction_set.h"
#include "machine/run_messages.h"
#include "platform/cp866.h"
#include "shell/batch_arguments.h"
#include "shell/batch_files.h"
#include "shell/batch_input.h"
#include "shell/batch_output.h"
#include "translate/number_notation.h"

namespace tivelka {
namespace {

constexpr uint64_t kDefaultStepLimit = 10'000'000;

constexpr OptionSpec kRunOptions[] = {
    {"--input", true}, {"--max-steps", true}, {"--dump", false}, {"--utf8", false}};

// The board's lines go to standard output, IN reads the batch input.
struct BatchRunHooks : MachineHooks {
  BufferedOutput& output;
  BatchInput& input;
  bool inputRanOut = false;

  BatchRunHooks(BufferedOutput& out, BatchInput& in) : output(out), input(in) {}

  void boardOutput(BoardOperation operation, uint16_t accumulator) {
    switch (operation) {
      case boardInteger: output.line(formatInteger(accumulator)); break;
      case boardReal: output.line(formatReal(accumulator)); break;
      case boardHex: output.line(formatHexWord(accumulator)); break;
      case boardBinary: output.line(formatBinary(accumulator)); break;
      case boardClear: break;
    }
  }
  std::optional<Key> readKey() {
    std::optional<uint8_t> character = input.next();
    if (!character) {
      inputRanOut = true;
      return std::nullopt;
    }
    return Key{*character, 0};
  }
};

bool endsWithImageExtension(std::string_view path) {
  if (path.size() < 4) return false;
  std::string extension(path.substr(path.size() - 4));
  upperCaseCp866(extension);
  return extension == ".ZKB";
}

std::optional<uint64_t> parseStepLimit(std::string_view text) {
  uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void printDump(BufferedOutput& output, const MachineState& state) {
  output.line("A=" + formatHexWord(state.accumulator) + " AR=" + formatHexWord(state.addressRegister) +
              " IR=" + formatHexByte(state.instructionRegister));
  for (int row = 0; row < kMemoryCells; row += 16) {
    std::string line = formatHexByte(row) + ":";
    for (int cell = row; cell < row + 16; ++cell) line += " " + formatHexWord(state.memory[cell]);
    output.line(line);
  }
}

int exitStatusOf(RunStatus status) {
  switch (status) {
    case statusFinished: return runExitFinished;
    case statusOverflow: return runExitOverflow;
    case statusDivideByZero: return runExitDivideByZero;
    default: return runExitInterrupted;
  }
}

void printStatusLine(std::string_view cp866Text) {
  std::string line = cp866ToUtf8(withoutLeadingBlanks(cp866Text)) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

int runRunCommand(std::span<char* const> words) {
  ParsedArguments arguments = parseArguments(words, kRunOptions);
  if (arguments.error.empty() && arguments.files.size() != 1)
    arguments.error = "команде run нужен ровно один файл";
  std::optional<uint64_t> stepLimit = kDefaultStepLimit;
  if (std::optional<std::string> text = arguments.value("--max-steps")) {
    stepLimit = parseStepLimit(*text);
    if (!stepLimit && arguments.error.empty())
      arguments.error = "--max-steps ждёт неотрицательное целое число, а не \"" + *text + "\"";
  }
  if (!arguments.error.empty()) {
    printProgramError(arguments.error + " (tivelka --help)");
    return runExitFileError;
  }

  const std::string& path = arguments.files[0];
  std::optional<MemoryCells> memory = endsWithImageExtension(path)
                                          ? loadImageFile(path)
                                          : translateSourceFile(path, arguments.has("--utf8"));
  if (!memory) return runExitFileError;

  BufferedOutput output(stdout);
  std::optional<std::string> inputText = arguments.value("--input");
  BatchInput input = inputText ? BatchInput::fromText(*inputText) : BatchInput::fromStandardInput(output);
  BatchRunHooks hooks(output, input);
  MachineState machine;
  machine.memory = *memory;
  runProgramToEnd(machine, hooks, *stepLimit);

  if (!hooks.inputRanOut && arguments.has("--dump")) printDump(output, machine);
  if (!output.flush()) {
    printProgramError("не удалось записать стандартный вывод");
    return runExitFileError;
  }
  if (hooks.inputRanOut) {
    printStatusLine("Нет ввода для IN."_cp866);
    return runExitNoInput;
  }
  printStatusLine(runShortMessage(machine.status));
  return exitStatusOf(machine.status);
}

}  // namespace tivelka

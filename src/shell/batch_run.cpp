/*
 * Runs a program without the screen and reports how it ended. The words become a RunRequest, whose
 * path is loaded as an image or translated as a source, and the memory is placed in a fresh
 * machine. While that runs, BatchRunHooks turns board operations into lines of output and feeds IN
 * from the given text or standard input. Afterwards the order matters: the dump joins the buffered
 * output, the output is flushed, and only then do status lines go to standard error and the exit
 * status is chosen.
 */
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

constexpr OptionDescription kRunOptions[] = {{"--input", true},
                                            {"--max-steps", true},
                                            {"--dump", false},
                                            {"--utf8", false},
                                            {"--cp866", false}};

// The board's lines go to standard output, IN reads the batch input.
struct BatchRunHooks : MachineHooks {
  // Held by reference, so the output and the input must both outlive the hooks; runRunCommand
  // declares them first.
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
      // Clearing the board has no counterpart in a stream of lines, so it prints nothing.
      case boardClear: break;
    }
  }
  std::optional<Key> readKey() {
    std::optional<uint8_t> character = input.next();
    if (!character) {
      // Remembered here because the caller reports missing input with its own message and exit
      // status, ahead of whatever status the machine holds.
      inputRanOut = true;
      return std::nullopt;
    }
    return Key{*character, 0};
  }
};

// Letter case does not matter: "prog.zkb" is an image too. The length check keeps the subtraction
// below from wrapping for names under four characters.
bool endsWithImageExtension(std::string_view path) {
  if (path.size() < 4) return false;
  std::string extension(path.substr(path.size() - 4));
  upperCaseCp866(extension);
  return extension == ".ZKB";
}

// The whole text must be digits. "10x" fails because parsing stops before the end, "-5" because an
// unsigned parse takes no sign, and 18446744073709551616 because it is one more than 64 bits hold.
// "0" is accepted.
std::optional<uint64_t> parseStepLimit(std::string_view text) {
  uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void printDump(BufferedOutput& output, const MachineState& state) {
  output.line("A=" + formatHexWord(state.accumulator) + " AR=" + formatHexWord(state.addressRegister) +
              " IR=" + formatHexByte(state.instructionRegister));
  // Each line starts with the address of its first cell. The inner loop reads 16 cells without a
  // bound of its own, so kMemoryCells must stay a multiple of 16.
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
    // Every status not listed above counts as interrupted, so a new way of ending a run needs its
    // own case here.
    default: return runExitInterrupted;
  }
}

void printUtf8StatusLine(std::string line) {
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

void printStatusLine(std::string_view cp866Text) {
  printUtf8StatusLine(cp866ToUtf8(withoutLeadingBlanks(cp866Text)));
}

// Whether the --input text has a key for each of its characters; prints the error
// (as for a source, at its line and column) when not.
bool inputTextUsable(const std::string& text) {
  // Checked before the run, so a character without a key is reported at once and not when IN
  // reaches it.
  DecodedSource decoded = decodeUtf8Text(text);
  if (decoded.error == SourceDecodingError::none) return true;
  printProgramError("--input:" + std::to_string(decoded.errorAt.line) + ":" +
                    std::to_string(decoded.errorAt.column) + ": " +
                    cp866ToUtf8(sourceDecodingMessage(decoded.error)));
  return false;
}

// What the words after "run" ask for.
struct RunRequest {
  std::string path;
  bool image = false;
  SourceEncoding encoding = SourceEncoding::detected;
  uint64_t stepLimit = kDefaultStepLimit;
  std::optional<std::string> inputText;
  bool dump = false;
};

// The request, or nothing after printing why the words are not understood.
std::optional<RunRequest> understoodRunRequest(std::span<char* const> words) {
  ParsedArguments arguments = parseArguments(words, kRunOptions);
  arguments.requireOneFile("run");
  RunRequest request;
  request.encoding = sourceEncodingOption(arguments);
  if (std::optional<std::string> text = arguments.value("--max-steps")) {
    std::optional<uint64_t> parsed = parseStepLimit(*text);
    if (!parsed)
      arguments.fail("--max-steps ждёт неотрицательное целое число, а не \"" + *text + "\"");
    // The 0 is only a filler for text that did not parse; the error check below returns before it
    // could be used as a limit.
    request.stepLimit = parsed.value_or(0);
  }
  // Errors have not been acted on yet, so there may be no file at all; the size is tested before
  // files[0] is read.
  request.image = arguments.files.size() == 1 && endsWithImageExtension(arguments.files[0]);
  // An image holds memory words and no text, so an encoding option given with one is an error and
  // is not silently ignored.
  for (std::string_view option : {"--utf8", "--cp866"})
    if (request.image && arguments.has(option))
      arguments.fail("ключ " + std::string(option) + " не относится к образу памяти");
  if (!arguments.error.empty()) {
    printProgramError(arguments.error + " (tivelka --help)");
    return std::nullopt;
  }
  request.inputText = arguments.value("--input");
  // Comes after the option errors because this check prints its own message, with a line and
  // column.
  if (request.inputText && !inputTextUsable(*request.inputText)) return std::nullopt;
  request.path = arguments.files[0];
  request.dump = arguments.has("--dump");
  return request;
}

}  // namespace

int runRunCommand(std::span<char* const> words) {
  std::optional<RunRequest> request = understoodRunRequest(words);
  if (!request) return runExitFileError;
  std::optional<MemoryCells> memory = request->image
                                          ? loadImageFile(request->path)
                                          : translateSourceFile(request->path, request->encoding);
  if (!memory) return runExitFileError;

  BufferedOutput output(stdout);
  BatchInput input = request->inputText ? BatchInput::fromText(*request->inputText)
                                        : BatchInput::fromStandardInput(output);
  BatchRunHooks hooks(output, input);
  MachineState machine;
  // Only memory is set; registers and status keep the values a new MachineState starts with.
  machine.memory = *memory;
  runProgramToEnd(machine, hooks, request->stepLimit);

  // Missing input suppresses the dump, even when it was asked for.
  if (!hooks.inputRanOut && request->dump) printDump(output, machine);
  // Flushed before any status line, so that on a terminal the program's output appears first. A
  // failed write outranks the program's own result, since the reader did not get all of the
  // output.
  if (!output.flush()) {
    printProgramError("не удалось записать стандартный вывод");
    return runExitFileError;
  }
  if (hooks.inputRanOut) {
    printStatusLine("Нет ввода для IN."_cp866);
    return runExitNoInput;
  }
  // Names the limit that was reached; the machine's own short message still follows, as for every
  // other status.
  if (machine.status == statusInterrupted)
    printUtf8StatusLine("Достигнут предел числа команд (--max-steps=" +
                        std::to_string(request->stepLimit) + ").");
  printStatusLine(runShortMessage(machine.status));
  return exitStatusOf(machine.status);
}

}  // namespace tivelka

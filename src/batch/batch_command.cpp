/*
 * Turns the words of the command line into a subcommand, runs it and hands back the process exit
 * status. The first word picks the handler, which gets the words after it; run, grade and check
 * are carried out elsewhere, asm and disasm here. Those two keep one order: parse the words,
 * answer a request for the usage, gather the argument errors, and only then read, convert and
 * write files. The error kept in ParsedArguments links these steps, since the file names may be
 * used only after argumentsUnderstood has found it empty.
 */
#include "batch/batch_command.h"

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

#include "files/formats/memory_image.h"
#include "base/cp866.h"
#include "batch/batch_arguments.h"
#include "batch/batch_files.h"
#include "batch/batch_listing.h"
#include "batch/batch_output.h"
#include "batch/batch_run.h"
#include "batch/batch_usage.h"
#include "batch/check_command.h"
#include "batch/grade_command.h"
#include "translate/disassembler.h"

namespace tivelka {
namespace {

// Only -o takes a value. None of the options is marked repeatable, so a second -o is an error and
// does not override the first.
constexpr OptionDescription kAssembleOptions[] = {
    {"-o", true}, {"--listing", false}, {"--utf8", false}, {"--cp866", false}};
constexpr OptionDescription kDisassembleOptions[] = {{"-o", true}};

bool isLowerCaseLetter(char c) { return c >= 'a' && c <= 'z'; }
bool isUpperCaseLetter(char c) { return c >= 'A' && c <= 'Z'; }
bool isLetter(char c) { return isLowerCaseLetter(c) || isUpperCaseLetter(c); }

// The image beside a source: the source's name with the extension of its last name
// replaced (or added). The new extension is in lower case when the Latin letters of
// the old one (or of the whole name, when the extension has none) are all in lower
// case, and in the system's own upper case otherwise, mixed case included.
std::string imageNameFor(const std::string& path) {
  std::size_t nameStart = path.find_last_of('/') + 1;  // 0 without a slash
  std::size_t dot = path.find_last_of('.');
  // A dot counts only inside the last name and past its first character: "a.b/prog" has no
  // extension, and ".prog" becomes ".prog.zkb".
  bool hasExtension = dot != std::string::npos && dot > nameStart;
  std::string_view guide = std::string_view(path).substr(nameStart);
  std::string_view extension = hasExtension ? std::string_view(path).substr(dot) : "";
  // "Prog.asm" is judged by ".asm" and gives "Prog.zkb". "Prog.1" has no letter in its extension,
  // so the whole name decides and its capital gives "Prog.ZKB".
  if (std::any_of(extension.begin(), extension.end(), isLetter)) guide = extension;
  bool lower = std::any_of(guide.begin(), guide.end(), isLowerCaseLetter) &&
               std::none_of(guide.begin(), guide.end(), isUpperCaseLetter);
  return (hasExtension ? path.substr(0, dot) : path) + (lower ? ".zkb" : ".ZKB");
}

bool argumentsUnderstood(const ParsedArguments& arguments) {
  if (arguments.error.empty()) return true;
  printProgramError(arguments.error + " (tivelka --help)");
  return false;
}

int assembleCommand(std::span<char* const> words) {
  ParsedArguments arguments = parseArguments(words, kAssembleOptions);
  if (arguments.help) return printUsage(UsageTopic::assemble);
  // This check and the ones below may follow each other without a test in between, because a
  // recorded error is not replaced: the user sees the first one.
  arguments.requireOneFile("asm");
  SourceEncoding encoding = sourceEncodingOption(arguments);
  bool listing = arguments.has("--listing");
  // Without -o the value is empty and compares unequal, so a listing together with the default
  // image name is accepted.
  if (listing && arguments.value("-o") == std::string(kStandardOutputName))
    arguments.fail("листинг и образ памяти не могут оба идти в стандартный вывод");
  if (!argumentsUnderstood(arguments)) return 1;
  const std::string& source = arguments.files[0];
  std::optional<TranslatedSource> translated = readAndTranslateSource(source, encoding);
  if (!translated) return 1;
  bool listed = true;
  // The listing goes out before success is tested, so a translation that failed in its second pass
  // still shows the cells it reached. A failed write does not stop the image from being written;
  // it only makes the exit status 1.
  if (listing) listed = writeStandardOutput(assemblyListing(*translated));
  if (!translated->assembly.succeeded()) {
    printTranslationError(source, *translated);
    return 1;
  }
  std::string image = arguments.value("-o").value_or(imageNameFor(source));
  // The source is passed as the input to protect: "asm prog.zkb" derives its own name as the image
  // name and is refused.
  bool written = writeOutputFile(image, memoryImageBytes(translated->assembly.memory), source);
  return listed && written ? 0 : 1;
}

// The listing for a terminal: UTF-8 lines ended by LF, without the end-of-text byte.
std::string listingForTerminal(std::string_view cp866Listing) {
  std::string_view rest = cp866Listing.substr(0, cp866Listing.find(kEndOfText));
  std::string out;
  while (!rest.empty()) {
    std::size_t lineEnd = rest.find("\r\n");
    out += cp866ToUtf8(rest.substr(0, lineEnd));
    out += '\n';
    // A last line without CR LF is taken whole, and a final CR LF adds no empty line: "A\r\nB" and
    // "A\r\nB\r\n" both give "A\nB\n".
    rest.remove_prefix(lineEnd == std::string_view::npos ? rest.size() : lineEnd + 2);
  }
  return out;
}

int disassembleCommand(std::span<char* const> words) {
  ParsedArguments arguments = parseArguments(words, kDisassembleOptions);
  if (arguments.help) return printUsage(UsageTopic::disassemble);
  arguments.requireOneFile("disasm");
  if (!argumentsUnderstood(arguments)) return 1;
  const std::string& image = arguments.files[0];
  std::optional<MemoryCells> memory = loadImageFile(image);
  if (!memory) return 1;
  std::string listing = disassembleMemory(*memory);
  if (std::optional<std::string> source = arguments.value("-o")) {
    // A file keeps code page 866 and its end byte, unlike the terminal form below. The test for an
    // empty listing comes first because back() needs at least one character.
    if (listing.empty() || listing.back() != kEndOfText) listing += kEndOfText;
    return writeOutputFile(*source, listing, image) ? 0 : 1;
  }
  return writeStandardOutput(listingForTerminal(listing)) ? 0 : 1;
}

}  // namespace

int runBatchCommand(int argc, char** argv) {
  if (argc < 2) return -1;
  std::string_view command = argv[1];
  std::span<char* const> words(argv + 2, static_cast<std::size_t>(argc - 2));
  if (command == "asm") return assembleCommand(words);
  if (command == "run") return runRunCommand(words);
  if (command == "disasm") return disassembleCommand(words);
  if (command == "grade") return runGradeCommand(words);
  if (command == "check") return runCheckCommand(words);
  bool help = isHelpWord(command) || command == "help";
  bool takesNoWords = help || command == "--version" || command == "--keys" ||
                      command == "--colours" || command == "--colors";
  if (!takesNoWords) {
    printProgramError("неизвестная команда " + std::string(command) + " (tivelka --help)");
    return 1;
  }
  // Tested before the return of -1, so "--keys x" ends with an error and does not start the
  // terminal program.
  if (!words.empty()) {
    printProgramError("лишнее слово после " + std::string(command) + ": " + words[0] +
                      " (tivelka --help)");
    return 1;
  }
  if (help) return printUsage(UsageTopic::everything);
  if (command == "--version") return writeStandardOutput("tivelka " TIVELKA_VERSION "\n") ? 0 : 1;
  return -1;  // the diagnostics run on the terminal
}

}  // namespace tivelka

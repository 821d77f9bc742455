/*
 * Picks a subcommand from argv[1] and turns its outcome into a process exit status. The asm and
 * disasm commands follow one pattern: parse the words, insist on exactly one file, load it,
 * convert it, and write the result. Each step that fails has already printed its reason, so the
 * command only returns 1. The run command is handed on whole, and a command line without a
 * subcommand gives -1 so that the caller can tell it from a real status.
 */
#include "shell/batch_command.h"

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "files/memory_image.h"
#include "platform/cp866.h"
#include "shell/batch_arguments.h"
#include "shell/batch_files.h"
#include "shell/batch_output.h"
#include "shell/batch_run.h"
#include "translate/disassembler.h"

namespace tivelka {
namespace {

constexpr std::string_view kHelp =
    "Использование:\n"
    "  tivelka                      полноэкранная система\n"
    "  tivelka asm ИСХОДНЫЙ [-o ОБРАЗ] [--utf8]\n"
    "      транслирует исходный текст в образ памяти (по умолчанию ИСХОДНЫЙ\n"
    "      с расширением .ZKB); ошибка: ИСХОДНЫЙ:СТРОКА:СТОЛБЕЦ: СООБЩЕНИЕ\n"
    "  tivelka run ФАЙЛ [--input ТЕКСТ] [--max-steps N] [--dump] [--utf8]\n"
    "      исполняет образ памяти (файл *.ZKB) или исходный текст с начала на\n"
    "      новой машине; IPRT, RPRT, HPRT и BPRT печатают по строке табло.\n"
    "      IN берёт очередной знак ТЕКСТА (без --input - стандартного ввода),\n"
    "      конец строки - Enter (13). --max-steps: не больше N команд\n"
    "      (по умолчанию 10000000). --dump: после вывода регистры и память.\n"
    "  tivelka disasm ОБРАЗ [-o ИСХОДНЫЙ]\n"
    "      листинг образа памяти; с -o - в файл исходного текста (CP866)\n"
    "  tivelka --keys               показывает, чем приходит каждая клавиша\n"
    "  tivelka --colours            показывает все 256 атрибутов цвета\n"
    "  tivelka --help | --version\n"
    "\n"
    "Исходные тексты читаются в кодировке CP866, как их хранит редактор. С ключом\n"
    "--utf8 исходный текст читается в UTF-8 (метка порядка байтов допускается,\n"
    "концы строк LF и CR LF); строка и столбец ошибки считаются по знакам файла.\n"
    "\n"
    "Полноэкранной системе переменные окружения задают: TIVELKA_ESC_DELAY_MS\n"
    "(от 0 до 1000, по умолчанию 30) - сколько миллисекунд одиночный Esc ждёт\n"
    "продолжения; TIVELKA_COLOURS (16 или truecolor) - как посылать цвета\n"
    "(по умолчанию truecolor, если COLORTERM=truecolor или 24bit).\n"
    "\n"
    "Коды завершения: 0 успешно, 1 ошибка файла, трансляции или ключей,\n"
    "2 переполнение, 3 деление на ноль, 4 прерывание по --max-steps,\n"
    "5 IN не нашла ввода.\n";

constexpr OptionSpec kAssembleOptions[] = {{"-o", true}, {"--utf8", false}};
constexpr OptionSpec kDisassembleOptions[] = {{"-o", true}};

// The path with the extension of its last name replaced (or added).
std::string withImageExtension(const std::string& path) {
  // find_last_of gives npos without a slash, and adding 1 wraps it to 0. A dot counts only after
  // the first character of the last name: "a.d/prog" becomes "a.d/prog.ZKB", ".prog" becomes
  // ".prog.ZKB", and "prog.asm" becomes "prog.ZKB".
  std::size_t nameStart = path.find_last_of('/') + 1;  // 0 without a slash
  std::size_t dot = path.find_last_of('.');
  bool hasExtension = dot != std::string::npos && dot > nameStart;
  return (hasExtension ? path.substr(0, dot) : path) + ".ZKB";
}

// The file count is checked only when parsing went well, so an earlier error is the one printed.
// After true, files[0] exists and the callers use it without a check.
bool argumentsUnderstood(ParsedArguments& arguments, std::string_view command) {
  if (arguments.error.empty() && arguments.files.size() != 1)
    arguments.error = "команде " + std::string(command) + " нужен ровно один файл";
  if (arguments.error.empty()) return true;
  printProgramError(arguments.error + " (tivelka --help)");
  return false;
}

int assembleCommand(std::span<char* const> words) {
  ParsedArguments arguments = parseArguments(words, kAssembleOptions);
  if (!argumentsUnderstood(arguments, "asm")) return 1;
  const std::string& source = arguments.files[0];
  std::optional<MemoryCells> memory = translateSourceFile(source, arguments.has("--utf8"));
  if (!memory) return 1;
  // A source already named "prog.ZKB" gets its own name as the default output. Passing the source
  // along lets writeOutputFile refuse that instead of overwriting it.
  std::string image = arguments.value("-o").value_or(withImageExtension(source));
  return writeOutputFile(image, memoryImageBytes(*memory), source) ? 0 : 1;
}

// The listing for a terminal: UTF-8 lines ended by LF, without the end-of-text byte.
std::string listingForTerminal(std::string_view cp866Listing) {
  // Without an end-of-text byte find gives npos, and substr then keeps the whole listing.
  std::string_view rest = cp866Listing.substr(0, cp866Listing.find(kEndOfText));
  std::string out;
  while (!rest.empty()) {
    std::size_t lineEnd = rest.find("\r\n");
    out += cp866ToUtf8(rest.substr(0, lineEnd));
    out += '\n';
    // A last line without CR LF takes the whole rest, which ends the loop; adding 2 to npos would
    // wrap round instead. "A\r\n\r\nB" comes out as "A\n\nB\n".
    rest.remove_prefix(lineEnd == std::string_view::npos ? rest.size() : lineEnd + 2);
  }
  return out;
}

int disassembleCommand(std::span<char* const> words) {
  ParsedArguments arguments = parseArguments(words, kDisassembleOptions);
  if (!argumentsUnderstood(arguments, "disasm")) return 1;
  const std::string& image = arguments.files[0];
  std::optional<MemoryCells> memory = loadImageFile(image);
  if (!memory) return 1;
  std::string listing = disassembleMemory(*memory);
  // With -o the listing stays in code page 866 with its CR LF ends, even when the name is "-" for
  // standard output. Only the path without -o converts it for a terminal.
  if (std::optional<std::string> source = arguments.value("-o")) {
    // A source file ends in exactly one added end-of-text byte; a listing that already has it is
    // left alone.
    if (listing.empty() || listing.back() != kEndOfText) listing += kEndOfText;
    return writeOutputFile(*source, listing, image) ? 0 : 1;
  }
  BufferedOutput output(stdout);
  output.write(listingForTerminal(listing));
  // Writing is buffered, so a failure such as a full disk may show up only here and has to decide
  // the exit status.
  if (output.flush()) return 0;
  printProgramError("не удалось записать стандартный вывод");
  return 1;
}

int printText(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int runBatchCommand(int argc, char** argv) {
  if (argc < 2) return -1;
  std::string_view command = argv[1];
  // With argc of 2 the span is empty. The return above matters here: an argc of 1 would make the
  // size -1, a huge number once cast.
  std::span<char* const> words(argv + 2, static_cast<std::size_t>(argc - 2));
  if (command == "asm") return assembleCommand(words);
  if (command == "run") return runRunCommand(words);
  if (command == "disasm") return disassembleCommand(words);
  if (command == "--help" || command == "-h" || command == "help") return printText(kHelp);
  if (command == "--version") return printText("tivelka " TIVELKA_VERSION "\n");
  printProgramError("неизвестная команда " + std::string(command) + " (tivelka --help)");
  return 1;
}

}  // namespace tivelka

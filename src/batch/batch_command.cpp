/*
 * Picks the batch subcommand named by the first word and turns its outcome into a process exit
 * code. The assembling and disassembling commands are carried out here, while running and grading
 * are handed on with the remaining words. Both commands here parse their words, gather any
 * complaint in the one error field, and touch files only once that field proves empty. Results
 * leave either as CP866 or image bytes in a file or as UTF-8 text on standard output.
 */
#include "batch/batch_command.h"

#include <algorithm>
#include <cstdio>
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
#include "batch/grade_command.h"
#include "translate/disassembler.h"

namespace tivelka {
namespace {

// Printed byte for byte. Defaults, option names and exit codes are spelled out by hand, so a
// change to any of them in the code has to be repeated here.
constexpr std::string_view kHelp =
    "Использование:\n"
    "  tivelka                      полноэкранная система\n"
    "  tivelka ФАЙЛ.ZKS | ФАЙЛ.ZKB   она же с исходным текстом или образом памяти\n"
    "      (файл в директории запуска; нет ФАЙЛА.ZKS - новый текст с этим именем)\n"
    "  tivelka asm ИСХОДНЫЙ [-o ОБРАЗ] [--listing] [--utf8 | --cp866]\n"
    "      транслирует исходный текст в образ памяти (по умолчанию ИСХОДНЫЙ\n"
    "      с расширением .ZKB, или .zkb, если расширение ИСХОДНОГО записано\n"
    "      строчными буквами); ошибка: ИСХОДНЫЙ:СТРОКА:СТОЛБЕЦ: СООБЩЕНИЕ\n"
    "      --listing: по строке на ячейку, \"АА: СЛОВО  СТРОКА ИСХОДНОГО\",\n"
    "      ячейка 0 первой (со строкой ENT); при ошибке - до места ошибки.\n"
    "  tivelka run ФАЙЛ [--input ТЕКСТ] [--max-steps N] [--trace] [--break АА]...\n"
    "                   [--set АА=ЧИСЛО]... [--dump] [--utf8 | --cp866]\n"
    "      исполняет образ памяти (файл *.ZKB) или исходный текст с начала на\n"
    "      новой машине; IPRT, RPRT, HPRT и BPRT печатают по строке табло.\n"
    "      IN берёт очередной знак ТЕКСТА (без --input - стандартного ввода),\n"
    "      конец строки - Enter (13); знак ТЕКСТА не из CP866 - ошибка.\n"
    "      --max-steps: не больше N команд (по умолчанию 10000000).\n"
    "      --trace: перед каждой командой \"# АА: СЛОВО  КОМАНДА  A=... AR=...\"\n"
    "      (для исходного текста - и \"  ; СТРОКА ИСХОДНОГО\"); строки табло не\n"
    "      начинаются с #, так что grep -v '^#' оставляет только их.\n"
    "      --break АА: остановка перед командой в ячейке АА (две шестнадцатеричные\n"
    "      цифры; ключ можно повторять) с выводом регистров и памяти.\n"
    "      --set АА=ЧИСЛО: до запуска записывает ЧИСЛО в ячейку АА; ЧИСЛО - как в\n"
    "      DW: 5, -5, D-3, H7FF, B101, R2E-1 (ключ можно повторять).\n"
    "      --dump: после вывода регистры и память.\n"
    "  tivelka disasm ОБРАЗ [-o ИСХОДНЫЙ]\n"
    "      листинг образа памяти; с -o - в файл исходного текста (CP866)\n"
    "  tivelka grade ЗАДАНИЕ.toml ПРОГРАММА... [--csv ВЕДОМОСТЬ]\n"
    "      исполняет каждую программу (*.ZKS или *.ZKB) на каждом случае задания и\n"
    "      печатает по строке на случай: \"зачтено\" или \"не зачтено: ПРИЧИНА\",\n"
    "      затем итог программы; программы - в заданном порядке. --csv: ведомость\n"
    "      (ученик, зачтено, всего, по столбцу на случай). ЗАДАНИЕ - файл TOML:\n"
    "      title, max-steps и случаи [[case]] с ключами name, set (как --set),\n"
    "      keys (как --input), board (строки табло), cells (ячейки после\n"
    "      выполнения, АА=ЧИСЛО) и end (finished, overflow, division-by-zero,\n"
    "      input-ran-out). Коды завершения grade: 0 всё зачтено, 1 не всё,\n"
    "      2 ошибка задания, ключей или вывода.\n"
    "  tivelka --keys               показывает, чем приходит каждая клавиша\n"
    "  tivelka --colours            показывает все 256 атрибутов цвета\n"
    "  tivelka --help | --version\n"
    "\n"
    "Исходный текст читается в UTF-8, если он начинается меткой порядка байтов\n"
    "или если он - верная запись UTF-8 хотя бы с одним знаком не из ASCII и все\n"
    "его знаки есть в кодовой странице 866; иначе - в CP866, как его хранит\n"
    "редактор. Ключи --utf8 и --cp866 задают кодировку явно. Концы строк CR LF,\n"
    "LF и CR равноправны; строка и столбец ошибки считаются по знакам файла.\n"
    "\n"
    "Полноэкранной системе переменные окружения задают: TIVELKA_ESC_DELAY_MS\n"
    "(от 0 до 1000, по умолчанию 30) - сколько миллисекунд одиночный Esc ждёт\n"
    "продолжения; TIVELKA_COLOURS (16 или truecolor) - как посылать цвета\n"
    "(по умолчанию truecolor, если COLORTERM=truecolor или 24bit).\n"
    "\n"
    "Коды завершения: 0 успешно, 1 ошибка файла, трансляции или ключей,\n"
    "2 переполнение, 3 деление на ноль, 4 прерывание по --max-steps,\n"
    "5 IN не нашла ввода, 6 остановка по --break.\n";

// The repeatable flag is left false throughout, so giving any of these twice is an error.
constexpr OptionDescription kAssembleOptions[] = {
    {"-o", true}, {"--listing", false}, {"--utf8", false}, {"--cp866", false}};
// An image is not text, so the encoding options are unknown words to this command.
constexpr OptionDescription kDisassembleOptions[] = {{"-o", true}};

// Latin letters only: the bytes of a Cyrillic name in UTF-8 count neither as lower nor as upper
// case.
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
  // The dot must lie inside the last name and not begin it. In "a.b/prog" the dot belongs to the
  // directory, so the result is "a.b/prog.zkb"; ".zks" counts as a name without an extension and
  // becomes ".zks.zkb".
  bool hasExtension = dot != std::string::npos && dot > nameStart;
  std::string_view guide = std::string_view(path).substr(nameStart);
  std::string_view extension = hasExtension ? std::string_view(path).substr(dot) : "";
  // An extension without letters says nothing about case, so the name decides: "prog.1" becomes
  // "prog.zkb".
  if (std::any_of(extension.begin(), extension.end(), isLetter)) guide = extension;
  // At least one lower-case letter is required, so a name without Latin letters, such as "12",
  // gets ".ZKB". "Prog.zks" gives "Prog.zkb" because only the extension is judged, and "prog.Zks"
  // gives "prog.ZKB".
  bool lower = std::any_of(guide.begin(), guide.end(), isLowerCaseLetter) &&
               std::none_of(guide.begin(), guide.end(), isUpperCaseLetter);
  return (hasExtension ? path.substr(0, dot) : path) + (lower ? ".zkb" : ".ZKB");
}

// Prints the one recorded error with a pointer to the help; the callers then return 1.
bool argumentsUnderstood(const ParsedArguments& arguments) {
  if (arguments.error.empty()) return true;
  printProgramError(arguments.error + " (tivelka --help)");
  return false;
}

// Checks the words, translates the source, prints the listing if asked, and writes the image last,
// so a failed translation writes no image.
int assembleCommand(std::span<char* const> words) {
  ParsedArguments arguments = parseArguments(words, kAssembleOptions);
  arguments.requireOneFile("asm");
  SourceEncoding encoding = sourceEncodingOption(arguments);
  bool listing = arguments.has("--listing");
  // A missing -o compares unequal to any name, so only an explicit request for standard output
  // conflicts with the listing, which goes there itself.
  if (listing && arguments.value("-o") == std::string(kStandardOutputName))
    arguments.fail("листинг и образ памяти не могут оба идти в стандартный вывод");
  // The index below relies on this check: requireOneFile has recorded an error unless there is
  // exactly one file.
  if (!argumentsUnderstood(arguments)) return 1;
  const std::string& source = arguments.files[0];
  std::optional<TranslatedSource> translated = readAndTranslateSource(source, encoding);
  if (!translated) return 1;
  bool listed = true;
  // The listing comes before the test for success, so that a source with an error is still listed
  // up to the place of the error.
  if (listing) {
    BufferedOutput output(stdout);
    output.write(assemblyListing(*translated));
    listed = finishOutput(output);
  }
  if (!translated->assembly.succeeded()) {
    printTranslationError(source, *translated);
    return 1;
  }
  std::string image = arguments.value("-o").value_or(imageNameFor(source));
  bool written = writeOutputFile(image, memoryImageBytes(translated->assembly.memory), source);
  // A listing that could not be printed does not hold back the image, but it still turns the exit
  // code into 1.
  return listed && written ? 0 : 1;
}

// The listing for a terminal: UTF-8 lines ended by LF, without the end-of-text byte.
std::string listingForTerminal(std::string_view cp866Listing) {
  // If there is no end-of-text byte, find gives npos and the whole listing is kept.
  std::string_view rest = cp866Listing.substr(0, cp866Listing.find(kEndOfText));
  std::string out;
  while (!rest.empty()) {
    // A last line without CR LF runs to the end of the text and still gets its LF: "A", CR LF, "B"
    // comes out as two ended lines. A text that ends in CR LF gains no empty line.
    std::size_t lineEnd = rest.find("\r\n");
    out += cp866ToUtf8(rest.substr(0, lineEnd));
    out += '\n';
    rest.remove_prefix(lineEnd == std::string_view::npos ? rest.size() : lineEnd + 2);
  }
  return out;
}

// Loads the image and lists it, either as source text into the file named by -o or converted for
// the terminal.
int disassembleCommand(std::span<char* const> words) {
  ParsedArguments arguments = parseArguments(words, kDisassembleOptions);
  arguments.requireOneFile("disasm");
  if (!argumentsUnderstood(arguments)) return 1;
  const std::string& image = arguments.files[0];
  std::optional<MemoryCells> memory = loadImageFile(image);
  if (!memory) return 1;
  std::string listing = disassembleMemory(*memory);
  if (std::optional<std::string> source = arguments.value("-o")) {
    // A source text ends in one end-of-text byte, so it is added only when absent. The test for
    // emptiness has to come first, as back() needs at least one character.
    if (listing.empty() || listing.back() != kEndOfText) listing += kEndOfText;
    return writeOutputFile(*source, listing, image) ? 0 : 1;
  }
  BufferedOutput output(stdout);
  output.write(listingForTerminal(listing));
  return finishOutput(output) ? 0 : 1;
}

int printText(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  // The text may still sit in the stream's buffer, so it is flushed here for the outcome to reach
  // the exit code.
  return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

// Returns the exit code of the command, or -1 when none was carried out: with no words at all, and
// for the key and colour displays. Any other word is an unknown command with result 1, even the
// name of a source file, so a caller that opens files has to recognise them first.
int runBatchCommand(int argc, char** argv) {
  if (argc < 2) return -1;
  std::string_view command = argv[1];
  // The check of argc above keeps this length from going below zero; a command given alone has an
  // empty span.
  std::span<char* const> words(argv + 2, static_cast<std::size_t>(argc - 2));
  if (command == "asm") return assembleCommand(words);
  if (command == "run") return runRunCommand(words);
  if (command == "disasm") return disassembleCommand(words);
  if (command == "grade") return runGradeCommand(words);
  bool help = command == "--help" || command == "-h" || command == "help";
  bool takesNoWords = help || command == "--version" || command == "--keys" ||
                      command == "--colours" || command == "--colors";
  // An unknown command is reported before any surplus words, so the message names the word that is
  // actually at fault.
  if (!takesNoWords) {
    printProgramError("неизвестная команда " + std::string(command) + " (tivelka --help)");
    return 1;
  }
  if (!words.empty()) {
    printProgramError("лишнее слово после " + std::string(command) + ": " + words[0] +
                      " (tivelka --help)");
    return 1;
  }
  if (help) return printText(kHelp);
  // The literals are joined while compiling, so TIVELKA_VERSION has to be a macro that expands to
  // a quoted string.
  if (command == "--version") return printText("tivelka " TIVELKA_VERSION "\n");
  return -1;  // the diagnostics run on the terminal
}

}  // namespace tivelka

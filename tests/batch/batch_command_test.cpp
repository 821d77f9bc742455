// The batch command line, run as the built program on files in a temporary directory.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "files/formats/memory_image.h"
#include "base/cp866.h"
#include "batch/batch_command_fixture.h"
#include "support/temporary_directory.h"

namespace tivelka {
namespace {

namespace fs = std::filesystem;
using test::BatchCommandTest;
using test::contentOf;
using test::cp866;
using test::imageOf;
using test::Outcome;
using test::repeated;

// The worked example: 5 + (-3), stored and shown in all four notations.
const std::string kExample = cp866(
    "ENT\r\nSTART: LDA (A)\r\nADD (B)\r\nSTA (C)\r\nIPRT\r\nRPRT\r\nHPRT\r\nBPRT\r\nHLT\r\n"
    "A: DW 5\r\nB: DW D-3\r\nC: DS 1\r\n\x1A");

// Assembles one program under several names, line ends and encodings and compares the image files
// byte for byte with a hand-built one. It also covers the longest source that is still accepted.
TEST_F(BatchCommandTest, AsmWritesTheImageBesideTheSourceOrWhereToldAndPrintsNothing) {
  // Cell 00 holds the entry address 01, and the eight commands fill cells 01 to 08. The data
  // follows: A in 09 and B in 0A, so LDA (A) becomes 009 and ADD (B) becomes A0A. D-3 is stored as
  // 803, the top bit of the twelve for the sign and 3 for the magnitude. C lies in 0B, which gives
  // STA (C) its 10B. It is reserved and stays zero, so it needs no entry here.
  std::string expected = imageOf({{0x00, 0x001}, {0x01, 0x009}, {0x02, 0xA0A}, {0x03, 0x10B},
                                  {0x04, 0xC00}, {0x05, 0xC01}, {0x06, 0xC02}, {0x07, 0xC10},
                                  {0x08, 0xF00}, {0x09, 0x005}, {0x0A, 0x803}});
  Outcome beside = tivelka({"asm", put("prog.zks", kExample)});
  EXPECT_EQ(beside.exitStatus, 0);
  // Adding the two streams checks both at once: the sum is empty just when neither received a
  // byte.
  EXPECT_EQ(beside.out + beside.err, "");
  EXPECT_EQ(contentOf(path("prog.zkb")), expected);

  // The same program in other line ends and encodings, led by a comment that would
  // swallow the text if only CR ended a line.
  std::string lines = "; пример\n" + kExample.substr(0, kExample.size() - 1);
  // Two copies of the text that differ only in their line ends: one ends its lines in LF, the
  // other in CR.
  std::string lineFeeds, returns;
  for (std::size_t at = 0; at < lines.size(); ++at) {
    // Skips the CR of a CR LF pair, so that the LF after it is the one mark left for the line end.
    // "ENT\r\nSTART" becomes "ENT\nSTART" in one copy and "ENT\rSTART" in the other.
    if (lines.compare(at, 2, "\r\n") == 0) continue;
    lineFeeds += lines[at];
    returns += lines[at] == '\n' ? '\r' : lines[at];
  }
  // The Cyrillic comment is what makes the encodings differ, since the rest of the program is
  // ASCII. The four sources are code page 866 with LF and with CR, UTF-8 with LF and no mark, and
  // UTF-8 with CR behind a byte order mark. No option names the encoding, so the program has to
  // tell them apart by itself.
  for (const std::string& source : {cp866(lineFeeds), cp866(returns), lineFeeds,
                                    "\xEF\xBB\xBF" + returns}) {
    Outcome outcome = tivelka({"asm", put("other.zks", source)});
    EXPECT_EQ(outcome.exitStatus, 0) << source;
    EXPECT_EQ(outcome.out + outcome.err, "") << source;
    EXPECT_EQ(contentOf(path("other.zkb")), expected) << source;
  }

  // Without the final end-of-text byte, to a named image that already exists.
  put("old.bin", "old contents");
  // The source name has no extension and the target already holds text. The comparison below is of
  // the whole file, so no rest of the old contents may remain.
  Outcome named = tivelka({"asm", put("bare", kExample.substr(0, kExample.size() - 1)), "-o",
                           path("old.bin")});
  EXPECT_EQ(named.exitStatus, 0);
  EXPECT_EQ(contentOf(path("old.bin")), expected);
  EXPECT_FALSE(fs::exists(path("bare.ZKB")));

  // The longest source the editor accepts, in code page 866 and in UTF-8 of three
  // bytes a character.
  EXPECT_EQ(tivelka({"asm", put("limit.zks", std::string(20000, ' '))}).exitStatus, 0);
  // A source of blanks has no commands, yet it still gives a full image: 256 cells of two bytes,
  // 512 zero bytes.
  EXPECT_EQ(contentOf(path("limit.zkb")), std::string(512, '\0'));
  // The limit counts characters, not bytes, and leaves out the byte order mark. The semicolon and
  // 19999 frame characters make 20000 characters, though the file has 3 + 1 + 59997 = 60001 bytes.
  EXPECT_EQ(tivelka({"asm", put("limit.zks", "\xEF\xBB\xBF;" + repeated("═", 19999))}).exitStatus,
            0);
}

// An extension in small letters gives "zkb", and one with a capital in it, also a mixed one such
// as "Zks", gives "ZKB". Where the extension is missing or has no letters, the name decides:
// "prog.1" gives "prog.zkb" but "P.1" gives "P.ZKB".
TEST_F(BatchCommandTest, TheImageBesideTheSourceTakesTheCaseOfItsExtension) {
  // A directory with a dot in its name, made before a file is put into it. The dot must not be
  // taken for the start of an extension: "v1.d/prog" gives "v1.d/prog.zkb", not a file named after
  // "v1".
  fs::create_directory(path("v1.d"));
  struct Case {
    std::string source, image;
  } cases[] = {
      {"prog.zks", "prog.zkb"}, {"PROG.ZKS", "PROG.ZKB"}, {"Prog.Zks", "Prog.ZKB"},
      {"prog.txt", "prog.zkb"}, {"prog", "prog.zkb"},     {"PROG", "PROG.ZKB"},
      {"prog.1", "prog.zkb"},   {"P.1", "P.ZKB"},         {"v1.d/prog", "v1.d/prog.zkb"},
  };
  for (const Case& c : cases) {
    Outcome outcome = tivelka({"asm", put(c.source, "HLT\n")});
    EXPECT_EQ(outcome.exitStatus, 0) << c.source;
    // Without ENT the program still starts at cell 01, but cell 00 stays zero, so a lone HLT
    // leaves a single cell that is not zero.
    EXPECT_EQ(contentOf(path(c.image)), imageOf({{0x01, 0xF00}})) << c.source;
    // Several cases share an image name; "prog.zkb" belongs to four of them. If it stayed, a later
    // case that wrote nothing would find the image of an earlier one and pass.
    fs::remove(path(c.image));
  }
}

// Errors inside the source text are reported as path, line, column and message, without the
// "tivelka: " that starts the messages about files and arguments.
TEST_F(BatchCommandTest, AsmErrorsNameTheLineAndColumnAndWriteNothing) {
  // Columns count characters from 1. In "  ЖАБА: FOO" the unknown mnemonic stands at column 9 in
  // code page 866 and in UTF-8 alike, although by UTF-8 bytes it would be 13. CR, LF and CR LF
  // each end one line, so an empty line between two CRs is counted, and a byte order mark moves
  // neither line nor column.
  struct Case {
    std::string source;
    // Forces the encoding; empty leaves the choice to the program. A wrong choice shows up as an
    // error in the text: "уже" in code page 866 is the bytes E3 A6 A5, which read as UTF-8 form
    // one valid character, U+39A5, that the code page lacks. Hence the complaint about the
    // character and not about the UTF-8.
    std::string option;
    std::string where;  // LINE:COLUMN: MESSAGE
  } cases[] = {
      {"HLT\r\n  FOO X\r\n\x1A", "", "2:3: Мнемоника не распознана!"},
      {cp866("ЖУК: FOO\r\n"), "", "1:6: Мнемоника не распознана!"},
      {cp866("ЖУК: HLT\n\n  ЖАБА: FOO\n"), "", "3:9: Мнемоника не распознана!"},
      {cp866("ЖУК: HLT\r\r  ЖАБА: FOO\r"), "", "3:9: Мнемоника не распознана!"},
      {"ЖУК: HLT\n  ЖАБА: FOO\n", "", "2:9: Мнемоника не распознана!"},
      {"ЖУК: HLT\n  ЖАБА: FOO\n", "--utf8", "2:9: Мнемоника не распознана!"},
      {"ЖУК: HLT\n  ЖАБА: FOO\n", "--cp866", "1:1: Недопустимые символы!"},
      {"\xEF\xBB\xBFHLT\r\nA: HLT\nA: HLT\n", "", "3:1: Метка уже определена!"},
      {"HLT\nDW 5 ; 😀\n", "--utf8", "2:8: Знак не из кодовой страницы 866."},
      {"\xEF\xBB\xBFHLT\nDW 5 ; 😀\n", "", "2:8: Знак не из кодовой страницы 866."},
      {"HLT\nDW 5 ; Ж\xFF\n", "--utf8", "2:9: Неверная запись UTF-8."},
      {cp866("HLT\r\nDW 5 ; уже\r\n"), "--utf8", "2:8: Знак не из кодовой страницы 866."},
  };
  for (const Case& c : cases) {
    std::string source = put("bad.zks", c.source);
    put("bad.ZKB", "old image");
    std::vector<std::string> arguments = {"asm", source};
    // An empty string would still be passed as a word of its own and be taken for a second file,
    // so it is left out.
    if (!c.option.empty()) arguments.push_back(c.option);
    Outcome outcome = tivelka(arguments);
    EXPECT_EQ(outcome.exitStatus, 1) << c.where;
    EXPECT_EQ(outcome.err, source + ":" + c.where + "\n");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(contentOf(path("bad.ZKB")), "old image");
  }
}

// Every case must end with status 1, exactly the expected text on standard error and nothing on
// standard output. Mistakes in the command line end with a pointer to the help; errors of the
// files themselves do not.
TEST_F(BatchCommandTest, FileAndArgumentErrorsGiveOneLineAndStatusOne) {
  std::string example = put("ok.zks", kExample);
  // One byte less and, below, one byte more than the 512 of an image: the length has to match
  // exactly.
  std::string shortImage = put("short.zkb", std::string(511, '\0'));
  std::string longImage = put("long.img", std::string(513, '\0'));
  // A source that already bears the image's extension. The image beside it would get the same
  // name, so assembling it without -o would overwrite the input.
  std::string imageNamedSource = put("src.ZKB", kExample);
  // One character over the limit of 20000; the next file is the same in UTF-8, with three bytes a
  // character and a mark that does not count.
  std::string tooLong = put("long.zks", std::string(20001, ' '));
  std::string tooLongUtf8 = put("long.txt", "\xEF\xBB\xBF" + repeated("═", 20001));
  std::string zeroImage = put("zero.ZKB", std::string(512, '\0'));
  std::string directory = path("directory");
  fs::create_directory(directory);
  // A plain open of a named pipe waits until somebody opens the other end. The program is expected
  // to refuse it at once, both as input and as output; if it simply opened the pipe, the test
  // would hang.
  std::string fifo = path("fifo.zkb");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Some values sit right at a limit. 18446744073709551616 is 2 to the 64th, one more than the
  // largest step count. "--max-steps=5" and "--max-steps 6" are two spellings of one option and so
  // count as given twice. In the last case CR LF and LF end one line each, so the bad byte after
  // "Ж" is at 3:2.
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {{"asm", path("missing.zks")}, "tivelka: " + path("missing.zks") + ": Файл не найден.\n"},
      {{"run", shortImage}, "tivelka: " + shortImage + ": Неверная длина файла.\n"},
      {{"disasm", longImage}, "tivelka: " + longImage + ": Неверная длина файла.\n"},
      {{"asm", tooLong}, "tivelka: " + tooLong + ": Файл очень длинный.\n"},
      {{"asm", tooLongUtf8}, "tivelka: " + tooLongUtf8 + ": Файл очень длинный.\n"},
      {{"asm", imageNamedSource},
       "tivelka: " + imageNamedSource + ": это входной файл, он не будет перезаписан\n"},
      {{"disasm", zeroImage, "-o", zeroImage},
       "tivelka: " + zeroImage + ": это входной файл, он не будет перезаписан\n"},
      {{"asm", example, "-o", path("missing/x.ZKB")},
       "tivelka: " + path("missing/x.ZKB") + ": Директория не найдена.\n"},
      {{"asm", path("missing/x.zks")},
       "tivelka: " + path("missing/x.zks") + ": Директория не найдена.\n"},
      {{"asm", example, "-o", "/dev/full"}, "tivelka: /dev/full: Не достаточно места на диске.\n"},
      {{"asm", example, "-o", directory}, "tivelka: " + directory + ": это директория.\n"},
      {{"run", directory}, "tivelka: " + directory + ": это директория.\n"},
      {{"disasm", fifo}, "tivelka: " + fifo + ": Ошибка доступа.\n"},
      {{"disasm", zeroImage, "-o", fifo}, "tivelka: " + fifo + ": Неверный номер устройства.\n"},
      {{"run", example, "--max-steps", "ten"},
       "tivelka: --max-steps ждёт неотрицательное целое число, а не \"ten\" (tivelka --help)\n"},
      {{"run", example, "--max-steps", "18446744073709551616"},
       "tivelka: --max-steps: число 18446744073709551616 слишком велико, наибольшее "
       "18446744073709551615 (tivelka --help)\n"},
      {{"run", example, "--max-steps", "-1"},
       "tivelka: --max-steps ждёт неотрицательное целое число, а не \"-1\" (tivelka --help)\n"},
      {{"run", example, "--fast"}, "tivelka: неизвестный ключ --fast (tivelka --help)\n"},
      {{"run", example, "--input"}, "tivelka: после ключа --input нужно значение (tivelka --help)\n"},
      {{"run"}, "tivelka: команде run нужен ровно один файл (tivelka --help)\n"},
      {{"asm", example, example}, "tivelka: команде asm нужен ровно один файл (tivelka --help)\n"},
      {{"assemble", example}, "tivelka: неизвестная команда assemble (tivelka --help)\n"},
      {{"LOOP.ZKS", "LOOP.ZKB"},
       "tivelka: полноэкранная система открывает не больше одного файла: лишнее слово LOOP.ZKB "
       "(tivelka --help)\n"},
      {{"--version", "extra"}, "tivelka: лишнее слово после --version: extra (tivelka --help)\n"},
      {{"--help", "asm"}, "tivelka: лишнее слово после --help: asm (tivelka --help)\n"},
      {{"--keys", "-v"}, "tivelka: лишнее слово после --keys: -v (tivelka --help)\n"},
      {{"run", zeroImage, "--utf8"},
       "tivelka: ключ --utf8 не относится к образу памяти (tivelka --help)\n"},
      {{"run", zeroImage, "--cp866"},
       "tivelka: ключ --cp866 не относится к образу памяти (tivelka --help)\n"},
      {{"asm", example, "--utf8", "--cp866"},
       "tivelka: ключи --utf8 и --cp866 исключают друг друга (tivelka --help)\n"},
      {{"asm", example, "-o", path("a"), "-o", path("b")},
       "tivelka: ключ -o указан дважды (tivelka --help)\n"},
      {{"run", example, "--max-steps=5", "--max-steps", "6"},
       "tivelka: ключ --max-steps указан дважды (tivelka --help)\n"},
      {{"run", example, "--dump=yes"}, "tivelka: ключ --dump не принимает значения (tivelka --help)\n"},
      {{"disasm", zeroImage, "--utf8"}, "tivelka: неизвестный ключ --utf8 (tivelka --help)\n"},
      {{"run", example, "--input", "ab€"}, "tivelka: --input:1:3: Знак не из кодовой страницы 866.\n"},
      {{"run", example, "--input", "a\r\nb\nЖ\xFF"}, "tivelka: --input:3:2: Неверная запись UTF-8.\n"},
  };
  for (const Case& c : cases) {
    Outcome outcome = tivelka(c.arguments);
    EXPECT_EQ(outcome.exitStatus, 1) << c.err;
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, "");
  }
  // The refused commands must have left their input files as they were.
  EXPECT_EQ(contentOf(imageNamedSource), kExample);
  EXPECT_EQ(contentOf(zeroImage), std::string(512, '\0'));
  // Giving -o twice must write neither target, and none of the failed runs on ok.zks may fall back
  // to an image beside it.
  EXPECT_FALSE(fs::exists(path("a")) || fs::exists(path("b")) || fs::exists(path("ok.zkb")));
}

// A name or a value from outside reaches standard error escaped, so that it can
// neither set the terminal's title nor clear it nor start a line of its own.
TEST_F(BatchCommandTest, NamesAndValuesFromOutsideAreShownEscapedInEveryMessage) {
  // The expected messages contain this path as it stands; only what follows it is escaped.
  const std::string root = dir_.root().string();
  std::string example = put("ok.zks", kExample);
  // Printed raw, this name would break into three lines, the middle one looking like a passed
  // grade for another file. The unknown mnemonic inside makes the assembler report an error and so
  // print the name.
  std::string forger = put("Y\nIVANOV.ZKS: итог: 4 из 4, зачтено\nZ.ZKS", "FOO\n");
  struct Case {
    std::vector<std::string> arguments;
    std::string err;
  } cases[] = {
      {{"asm", path("no\x1B]0;T\asuch.ZKS")},
       "tivelka: " + root + "/no\\e]0;T\\asuch.ZKS: Файл не найден.\n"},
      {{"run", path("no\x1B]0;T\asuch.ZKS")},
       "tivelka: " + root + "/no\\e]0;T\\asuch.ZKS: Файл не найден.\n"},
      {{"disasm", path("\x88\x8C\x9F.ZKB")},
       "tivelka: " + root + "/\\x88\\x8C\\x9F.ZKB: Файл не найден.\n"},
      {{"asm", forger},
       root + "/Y\\nIVANOV.ZKS: итог: 4 из 4, зачтено\\nZ.ZKS:1:1: Мнемоника не распознана!\n"},
      {{"asm", example, "-o", path("none\r/x.ZKB")},
       "tivelka: " + root + "/none\\r/x.ZKB: Директория не найдена.\n"},
      {{"run", example, "--max-steps", "\x1B[2J"},
       "tivelka: --max-steps ждёт неотрицательное целое число, а не \"\\e[2J\" (tivelka --help)\n"},
      {{"run", example, "--set", "20=\x1B"},
       "tivelka: --set 20=\\e: Это не очень похоже на число! (tivelka --help)\n"},
      {{"asm", example, "--x\x9B"}, "tivelka: неизвестный ключ --x\\x9B (tivelka --help)\n"},
      {{"\xC2\x9B" "2J", "x"}, "tivelka: неизвестная команда \\u009B2J (tivelka --help)\n"},
      {{"no\x1B]0;T\a.ZKS"},
       "tivelka: no\\e]0;T\\a.ZKS: имя не в форме ИМЯ.РАС (до 8 и до 3 символов)\n"},
      {{"A.ZKS", "\u202E.ZKS"},
       "tivelka: полноэкранная система открывает не больше одного файла: лишнее слово "
       "\\u202E.ZKS (tivelka --help)\n"},
  };
  for (const Case& c : cases) {
    Outcome outcome = tivelka(c.arguments);
    EXPECT_EQ(outcome.exitStatus, 1) << c.err;
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, "");
  }
}

// What the program prints goes to standard output and the closing message to standard error.
// Output made before a failure is kept: 2047 is printed before the addition of 2047 to itself
// overflows.
TEST_F(BatchCommandTest, RunPrintsTheBoardLinesThenTheShortMessage) {
  struct Case {
    std::string source;  // UTF-8 (read as such without --utf8), lines separated by LF
    // A limit of 5 lets IPRT, JMP, IPRT, JMP, IPRT run, which makes three lines; ENT is not
    // counted, as it is no command of the machine. In the same way 200000 steps give 100000 lines.
    // Without the option the limit is 10000000.
    std::vector<std::string> options;
    // Read by IN unless --input is given, even an empty one, which then counts as input that has
    // run out. Characters arrive as code page 866 codes, "ж" as 166 and "Б" as 129. A line end
    // arrives as a single 13, whether it was LF or CR LF.
    std::string input;  // standard input
    std::string out;
    std::string err;
    // Tells the endings apart: 0 for HLT, 2 for overflow, 3 for division by zero, 4 for the step
    // limit and 5 for missing input.
    int exitStatus;
  } cases[] = {
      {"ENT\nLDA (A)\nADD (B)\nIPRT\nRPRT\nHPRT\nBPRT\nCLT\nBELL\nNEG\nIPRT\nHLT\nA: DW 5\nB: DW -3",
       {}, "", "2\n0e2\n002\n000000000010\n-2\n", "Ошибок нет.\n", 0},
      {"LDA (A)\nIPRT\nADD (A)\nIPRT\nHLT\nA: DW 2047", {}, "", "2047\n", "Переполнение!\n", 2},
      {"1DIV\nIPRT\nHLT", {}, "", "", "Деление на ноль!\n", 3},
      {"ENT\nL: IPRT\nJMP L", {"--max-steps", "5"}, "", "0\n0\n0\n",
       "Достигнут предел числа команд (--max-steps=5).\nПрерывание.\n", 4},
      {"HLT", {"--max-steps", "0"}, "", "",
       "Достигнут предел числа команд (--max-steps=0).\nПрерывание.\n", 4},
      {"L: JMP L", {}, "", "", "Достигнут предел числа команд (--max-steps=10000000).\nПрерывание.\n",
       4},
      {"L: IN\nIPRT\nJMP L", {"--input", "Aж\n"}, "ignored", "65\n166\n13\n",
       "Нет ввода для IN.\n", 5},
      {"L: IN\nIPRT\nJMP L", {}, "Б\r\n\x1B", "129\n13\n27\n", "Нет ввода для IN.\n", 5},
      {"L: IN\nIPRT\nJMP L", {"--input", ""}, "", "", "Нет ввода для IN.\n", 5},
      // Far more output than the output buffer holds.
      {"ENT\nL: IPRT\nJMP L", {"--max-steps=200000"}, "", repeated("0\n", 100000),
       "Достигнут предел числа команд (--max-steps=200000).\nПрерывание.\n", 4},
  };
  for (const Case& c : cases) {
    // The same file is written anew for each case; run assembles a source in memory before it
    // starts.
    std::vector<std::string> arguments = {"run", put("prog.txt", c.source)};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    Outcome outcome = tivelka(arguments, c.input);
    EXPECT_EQ(outcome.out, c.out) << c.source;
    EXPECT_EQ(outcome.err, c.err) << c.source;
    EXPECT_EQ(outcome.exitStatus, c.exitStatus) << c.source;
  }
}

TEST_F(BatchCommandTest, RunOfAnImageDumpsRegistersAndTheLowTwelveBitsOfEveryCell) {
  // From cell 10: LDA 20, HLT; cell 20 carries stray high bits.
  std::string image =
      put("PROG.zkb", imageOf({{0x00, 0x010}, {0x10, 0x020}, {0x11, 0xF00}, {0x20, 0xF123}}));
  Outcome outcome = tivelka({"run", image, "--dump"});
  // A is 123 and not F123, because the stray high bits of cell 20 are dropped. IR is 11, the cell
  // of the HLT that ended the run.
  std::string expected = "A=123 AR=010 IR=11\n";
  // Sixteen rows of sixteen cells, labelled 00: to F0: with the address of their first cell.
  for (int row = 0; row < 256; row += 16) {
    // Just enough for two hexadecimal digits, the colon and the closing zero.
    char label[4];
    std::snprintf(label, sizeof label, "%02X:", row);
    expected += label;
    for (int cell = row; cell < row + 16; ++cell)
      expected += cell == 0x00 ? " 010" : cell == 0x10 ? " 020" : cell == 0x11 ? " F00"
                : cell == 0x20 ? " 123" : " 000";
    expected += "\n";
  }
  EXPECT_EQ(outcome.out, expected);
  EXPECT_EQ(outcome.err, "Ошибок нет.\n");
  EXPECT_EQ(outcome.exitStatus, 0);
}

// The listing comes in two forms, UTF-8 with LF on standard output and a code page 866 source with
// CR LF and a final end-of-text byte in a file. The test turns the second into the first to show
// that the text is the same.
TEST_F(BatchCommandTest, DisasmPrintsTheListingInUtf8OrWritesItAsASourceText) {
  std::string source = put("prog.zks", kExample);
  ASSERT_EQ(tivelka({"asm", source}).exitStatus, 0);
  std::string image = path("prog.zkb");

  Outcome listed = tivelka({"disasm", image});
  EXPECT_EQ(listed.exitStatus, 0);
  EXPECT_EQ(listed.err, "");
  // Must stop the test here, since back() on an empty string is undefined.
  ASSERT_FALSE(listed.out.empty());
  EXPECT_EQ(listed.out.back(), '\n');
  EXPECT_EQ(listed.out.find_first_of("\r\x1A"), std::string::npos);

  Outcome written = tivelka({"disasm", image, "-o", path("back.zks")});
  EXPECT_EQ(written.exitStatus, 0);
  EXPECT_EQ(written.out + written.err, "");
  std::string file = contentOf(path("back.zks"));
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.back(), '\x1A');
  EXPECT_NE(file.find("\r\n"), std::string::npos);
  // Drops the end-of-text byte, checked above, and the CRs, which leaves the lines as the listing
  // has them.
  std::string fileAsListed;
  for (char byte : file.substr(0, file.size() - 1))
    if (byte != '\r') fileAsListed += byte;
  // The listing ends in a line feed even where the last line of the file has none: "A\r\nB\x1A"
  // corresponds to "A\nB\n".
  if (!fileAsListed.empty() && fileAsListed.back() != '\n') fileAsListed += '\n';
  std::string listedCp866;
  // The comparison is made in code page 866, the encoding of the file. The conversion must
  // succeed, so the listing may hold no character outside that page.
  EXPECT_TRUE(utf8ToCp866(listed.out, listedCp866));
  EXPECT_EQ(listedCp866, fileAsListed);
}

// Both names for standard output are tried with a pipe and with a regular file behind it. The
// bytes must equal the image written beside the source, with no message mixed in.
TEST_F(BatchCommandTest, OutputToStandardOutputGoesThroughItWhateverItIs) {
  std::string source = put("prog.zks", kExample);
  ASSERT_EQ(tivelka({"asm", source}).exitStatus, 0);
  std::string image = contentOf(path("prog.zkb"));
  for (const char* name : {"-", "/dev/stdout"}) {
    for (bool toPipe : {true, false}) {
      SCOPED_TRACE(std::string(name) + (toPipe ? " to a pipe" : " to a file"));
      Outcome outcome = tivelka({"asm", source, "-o", name}, "", toPipe);
      EXPECT_EQ(outcome.exitStatus, 0);
      EXPECT_EQ(outcome.err, "");
      EXPECT_EQ(outcome.out, image);
    }
  }
  // Saving by renaming a finished file over the target would replace the link, or the device that
  // an earlier test writes to, with a regular file. is_symlink looks at the link itself, while
  // status follows links to what they lead to.
  EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
  EXPECT_EQ(fs::status("/dev/full").type(), fs::file_type::character);
}

TEST_F(BatchCommandTest, HelpAndVersion) {
  Outcome help = tivelka({"--help"});
  EXPECT_EQ(help.exitStatus, 0);
  EXPECT_NE(help.out.find("tivelka run"), std::string::npos);
  EXPECT_NE(help.out.find("--utf8"), std::string::npos);
  EXPECT_NE(help.out.find("--cp866"), std::string::npos);

  // Each command's own usage: its lines of the whole one, whatever else is given.
  for (const char* command : {"asm", "run", "disasm", "grade"}) {
    // The third form shows that a request for help wins over a missing file before it and an
    // unknown option after it. The first list has its type spelled out because the element type of
    // the whole is deduced from it.
    for (std::vector<std::string> words :
         {std::vector<std::string>{command, "--help"}, {command, "-h"},
          {command, "missing.zks", "--help", "--no-such-option"}}) {
      SCOPED_TRACE(words.back());
      Outcome own = tivelka(words);
      EXPECT_EQ(own.exitStatus, 0) << command;
      EXPECT_EQ(own.err, "") << command;
      const std::string title = "Использование:\n";
      std::string first = title + "  tivelka " + command + " ";
      // An assertion, because the section cut out below makes sense only behind this title.
      ASSERT_EQ(own.out.substr(0, first.size()), first) << own.out;
      // The usage lines after the title, up to and including the line feed before the first blank
      // line. If there is no blank line, the unsigned arithmetic wraps round to a huge count and
      // substr takes the rest. The section must then occur word for word in the full help, so the
      // two cannot drift apart.
      std::string section = own.out.substr(title.size(), own.out.find("\n\n") + 1 - title.size());
      EXPECT_NE(help.out.find(section), std::string::npos) << section;
    }
  }
  // "--help" read as an option's value, as a file after "--", or after an error is
  // not a request for the usage.
  struct NotHelp {
    std::vector<std::string> words;
    std::string err;
  } notHelp[] = {
      {{"run", path("x.zks"), "--input", "--help"}, "tivelka: " + path("x.zks") + ": Файл не найден.\n"},
      {{"asm", "--", "--help"}, "tivelka: --help: Файл не найден.\n"},
      {{"disasm", "--bogus", "--help"}, "tivelka: неизвестный ключ --bogus (tivelka --help)\n"},
      {{"grade", "--csv", "--help"},
       "tivelka: команде grade нужны файл задания и хотя бы одна программа или директория (tivelka --help)\n"},
  };
  for (const NotHelp& c : notHelp) {
    Outcome outcome = tivelka(c.words);
    // Only failure is asked for here, not a certain status. That no usage was printed follows from
    // the empty standard output and the exact message.
    EXPECT_NE(outcome.exitStatus, 0) << c.err;
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, c.err);
  }
  Outcome version = tivelka({"--version"});
  EXPECT_EQ(version.exitStatus, 0);
  // The version is a string literal supplied by the build and joined to its neighbours by the
  // compiler, so the test follows a change of version by itself.
  EXPECT_EQ(version.out, "tivelka " TIVELKA_VERSION "\n");
}

}  // namespace
}  // namespace tivelka

// The teacher's options of the batch commands: the listing of a translation, the
// trace, breakpoints and cells set before a run.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "batch/batch_command_fixture.h"

namespace tivelka {
namespace {

namespace fs = std::filesystem;
using test::contentOf;
using test::imageOf;
using test::Outcome;

class TeacherCommandTest : public test::BatchCommandTest {
 protected:
  Outcome run(const std::string& source, std::vector<std::string> options) const {
    options.insert(options.begin(), {"run", put("prog.txt", source)});
    return tivelka(options);
  }
};

// The registers line and the sixteen rows of a dump of these cells (all others 0).
std::string dumpOf(const std::string& registers,
                   std::initializer_list<std::pair<int, uint16_t>> cells) {
  MemoryCells memory{};
  for (auto [address, word] : cells) memory[address] = word;
  std::string dump = registers + "\n";
  for (int row = 0; row < 256; row += 16) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X:", row);
    dump += text;
    for (int cell = row; cell < row + 16; ++cell) {
      std::snprintf(text, sizeof text, " %03X", memory[cell] & 0xFFF);
      dump += text;
    }
    dump += "\n";
  }
  return dump;
}

TEST_F(TeacherCommandTest, TheListingShowsEachEmittedCellWithItsSourceLine) {
  struct Case {
    std::string source;  // UTF-8, LF line ends
    std::string listing;
    std::string error;  // after "FILE:", empty for a translation without error
  } cases[] = {
      // The assembler's worked example.
      {"ENT\nSTART: LDA (A)\nADD (B)\nSTA (C)\nIPRT\nHLT\nA: DW 5\nB: DW D-3\nC: DS 1\n",
       "00: 001  ENT\n01: 006  START: LDA (A)\n02: A07  ADD (B)\n03: 108  STA (C)\n"
       "04: C00  IPRT\n05: F00  HLT\n06: 005  A: DW 5\n07: 803  B: DW D-3\n08: 000  C: DS 1\n",
       ""},
      // Without ENT cell 0 stands alone; indentation and comments stay, a cell of a
      // label on a line of its own takes the line of its statement, every cell of a
      // DW or DS the line of its statement.
      {"  ЖУК:\n    JMP ЖУК ; назад\t(табуляция)\n  DW 1, H2 \n  DS 2",
       "00: 000\n01: 401      JMP ЖУК ; назад\t(табуляция)\n02: 001    DW 1, H2\n"
       "03: 002    DW 1, H2\n04: 000    DS 2\n05: 000    DS 2\n",
       ""},
      // An error of the second pass: the cells up to it.
      {"ENT\nHLT\nJMP NOWHERE\nHLT\nENT", "00: 001  ENT\n01: F00  HLT\n",
       ":3:5: Метка не определена!"},
      {"HLT\nDW 5, 4096", "00: 000\n01: F00  HLT\n02: 005  DW 5, 4096\n",
       ":2:7: Очень большое число!"},
      // An error of the first pass gives no cell its final word.
      {"ENT\nLDA (A)\nLDA X\nA: DW 1", "", ":3:1: Пропущена открывающая скобка!"},
  };
  for (const Case& c : cases) {
    std::string source = put("prog.zks", c.source);
    fs::remove(path("prog.zkb"));
    Outcome outcome = tivelka({"asm", "--listing", source});
    EXPECT_EQ(outcome.out, c.listing) << c.source;
    EXPECT_EQ(outcome.err, c.error.empty() ? "" : source + c.error + "\n") << c.source;
    EXPECT_EQ(outcome.exitStatus, c.error.empty() ? 0 : 1) << c.source;
    EXPECT_EQ(fs::exists(path("prog.zkb")), c.error.empty()) << c.source;
  }
}

TEST_F(TeacherCommandTest, TheTraceShowsEachInstructionBeforeItExecutes) {
  // From cell 10 of an image: IPRT, LDA 20, STA 10 (HLT over the IPRT), JMP 10.
  std::string image = put("prog.zkb", imageOf({{0x00, 0x010}, {0x10, 0xC00}, {0x11, 0x020},
                                               {0x12, 0x110}, {0x13, 0x410}, {0x20, 0xF00}}));
  struct Case {
    std::string file;
    std::vector<std::string> options;
    std::string out;
    std::string err;
    int exitStatus;
  } cases[] = {
      {put("prog.zks", "ENT\nSTART: LDA (A)\n  ADD (B)  ; сумма\nIPRT\nHLT\nA: DW 5\nB: DW D-3"),
       {},
       "# 01: 005  LDA (LAB05)  A=000 AR=005  ; START: LDA (A)\n"
       "# 02: A06  ADD (LAB06)  A=005 AR=803  ; ADD (B)  ; сумма\n"
       "# 03: C00  IPRT  A=002 AR=001  ; IPRT\n"
       "2\n"
       "# 04: F00  HLT  A=002 AR=001  ; HLT\n",
       "Ошибок нет.\n", 0},
      // An image has no source lines; a cell traced again shows the word it holds now.
      {image, {},
       "# 10: C00  IPRT  A=000 AR=010\n0\n# 11: 020  LDA (LAB20)  A=000 AR=F00\n"
       "# 12: 110  STA (LAB10)  A=F00 AR=C00\n# 13: 410  JMP LAB10  A=F00 AR=F00\n"
       "# 10: F00  HLT  A=F00 AR=010\n",
       "Ошибок нет.\n", 0},
      {image, {"--max-steps", "2"},
       "# 10: C00  IPRT  A=000 AR=010\n0\n# 11: 020  LDA (LAB20)  A=000 AR=F00\n",
       "Достигнут предел числа команд (--max-steps=2).\nПрерывание.\n", 4},
      {put("in.zks", "IN\nIPRT"), {"--input", ""}, "# 00: 000  LDA (??\?)  A=000 AR=000\n"
       "# 01: C05  IN  A=000 AR=000  ; IN\n", "Нет ввода для IN.\n", 5},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {"run", c.file, "--trace"};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    Outcome outcome = tivelka(arguments);
    EXPECT_EQ(outcome.out, c.out) << c.file;
    EXPECT_EQ(outcome.err, c.err) << c.file;
    EXPECT_EQ(outcome.exitStatus, c.exitStatus) << c.file;
  }
}

// ENT, LDA (A), ADD (B), IPRT, HLT, A: DW 5, B: DW D-3.
const std::string kSum = "ENT\nLDA (A)\nADD (B)\nIPRT\nHLT\nA: DW 5\nB: DW D-3";
const std::string kSumDump = dumpOf("A=002 AR=001 IR=04", {{0, 0x001}, {1, 0x005}, {2, 0xA06},
                                                         {3, 0xC00}, {4, 0xF00}, {5, 0x005},
                                                         {6, 0x803}});

TEST_F(TeacherCommandTest, ABreakpointStopsBeforeItsCellWithTheDump) {
  // Before the IPRT at 03; before the first instruction; the first of two reached.
  std::string atIprt = dumpOf("A=002 AR=803 IR=03", {{0, 0x001}, {1, 0x005}, {2, 0xA06},
                                                    {3, 0xC00}, {4, 0xF00}, {5, 0x005},
                                                    {6, 0x803}});
  std::string atEntry = dumpOf("A=000 AR=000 IR=01", {{0, 0x001}, {1, 0x005}, {2, 0xA06},
                                                     {3, 0xC00}, {4, 0xF00}, {5, 0x005},
                                                     {6, 0x803}});
  struct Case {
    std::string source;
    std::vector<std::string> options;
    std::string out;
    std::string err;
    int exitStatus;
  } cases[] = {
      {kSum, {"--break", "03"}, atIprt, "Остановка в ячейке 03.\n", 6},
      {kSum, {"--break=03", "--dump"}, atIprt, "Остановка в ячейке 03.\n", 6},
      {kSum, {"--break", "01"}, atEntry, "Остановка в ячейке 01.\n", 6},
      {kSum, {"--break", "04", "--break", "03"}, atIprt, "Остановка в ячейке 03.\n", 6},
      // A step limit that runs out right before a breakpoint: the breakpoint counts.
      {kSum, {"--break", "03", "--max-steps", "2"}, atIprt, "Остановка в ячейке 03.\n", 6},
      {kSum, {"--break", "03", "--max-steps", "1"}, "",
       "Достигнут предел числа команд (--max-steps=1).\nПрерывание.\n", 4},
      // Never reached: the run as without it.
      {kSum, {"--break", "f0"}, "2\n", "Ошибок нет.\n", 0},
      {kSum, {"--break", "05", "--dump"}, "2\n" + kSumDump, "Ошибок нет.\n", 0},
      // In a loop, at its first arrival, with the trace.
      {"L: IPRT\nJMP L", {"--break", "01", "--trace"},
       "# 00: 000  LDA (??\?)  A=000 AR=000\n" +
           dumpOf("A=000 AR=000 IR=01", {{1, 0xC00}, {2, 0x401}}),
       "Остановка в ячейке 01.\n", 6},
  };
  for (const Case& c : cases) {
    Outcome outcome = run(c.source, c.options);
    EXPECT_EQ(outcome.out, c.out) << c.options[1];
    EXPECT_EQ(outcome.err, c.err) << c.options[1];
    EXPECT_EQ(outcome.exitStatus, c.exitStatus) << c.options[1];
  }
}

TEST_F(TeacherCommandTest, SetCellsTakeEveryNotationOfDw) {
  // LDA 20, HPRT, HLT from cell 10, as an image and as a source.
  std::string image = put("prog.ZKB", imageOf({{0x00, 0x010}, {0x10, 0x020}, {0x11, 0xC02},
                                               {0x12, 0xF00}, {0x20, 0x123}}));
  std::string source = put("prog.zks", "ENT\nLDA (X)\nHPRT\nHLT\nX: DW 0");
  struct Case {
    std::string value;
    std::string board;  // HPRT of the cell
  } cases[] = {
      {"5", "005"},      {"-5", "805"},    {"2047", "7FF"},  {"-2047", "FFF"}, {"D-3", "803"},
      {"d-0", "000"},    {"H7FF", "7FF"},  {"hfff", "FFF"},  {"B101", "005"},  {"b111111111111", "FFF"},
      {"R2E-1", "029"},  {"r-68e3", "C43"},
  };
  for (const Case& c : cases) {
    Outcome fromImage = tivelka({"run", image, "--set", "20=" + c.value});
    EXPECT_EQ(fromImage.out, c.board + "\n") << c.value;
    EXPECT_EQ(fromImage.exitStatus, 0) << c.value;
    Outcome fromSource = tivelka({"run", source, "--set=04=" + c.value});
    EXPECT_EQ(fromSource.out, c.board + "\n") << c.value;
  }
  // Several cells, set in the order given, the entry cell among them.
  Outcome several = tivelka({"run", image, "--set", "00=H030", "--set", "30=H021", "--set",
                             "31=HC01", "--set", "32=HF00", "--set", "21=R5E1"});
  EXPECT_EQ(several.out, "5e1\n");
  EXPECT_EQ(several.err, "Ошибок нет.\n");
}

// A run that ends because IN found no input shows the dump too, with the trace and
// with a breakpoint never reached.
TEST_F(TeacherCommandTest, TheDumpFollowsARunThatRanOutOfInput) {
  const std::string source = "IN\nIPRT\nIN";
  const std::string dump =
      dumpOf("A=041 AR=000 IR=03", {{1, 0xC05}, {2, 0xC00}, {3, 0xC05}});
  const std::string trace = "# 00: 000  LDA (??\?)  A=000 AR=000\n"
                            "# 01: C05  IN  A=000 AR=000  ; IN\n"
                            "# 02: C00  IPRT  A=041 AR=000  ; IPRT\n";
  struct Case {
    std::vector<std::string> options;
    std::string out;
  } cases[] = {
      {{"--dump"}, "65\n" + dump},
      {{"--dump", "--trace"}, trace + "65\n# 03: C05  IN  A=041 AR=000  ; IN\n" + dump},
      {{"--dump", "--break", "f0"}, "65\n" + dump},
  };
  for (const Case& c : cases) {
    std::vector<std::string> options = c.options;
    options.insert(options.end(), {"--input", "A"});
    Outcome outcome = run(source, options);
    EXPECT_EQ(outcome.out, c.out) << c.options.size();
    EXPECT_EQ(outcome.err, "Нет ввода для IN.\n");
    EXPECT_EQ(outcome.exitStatus, 5);
  }
}

TEST_F(TeacherCommandTest, WrongBreakpointsAndCellsAreOneLineErrors) {
  struct Case {
    std::vector<std::string> options;
    std::string err;  // without "tivelka: " and " (tivelka --help)"
  } cases[] = {
      {{"--set", "100=5"}, "--set 100=5: ячейки 100 нет, адреса памяти от 00 до FF"},
      {{"--set", "FFFFFFFFFFFFFFFFFF=5"},
       "--set FFFFFFFFFFFFFFFFFF=5: ячейки FFFFFFFFFFFFFFFFFF нет, адреса памяти от 00 до FF"},
      {{"--set", "5=1"}, "--set 5=1: адрес ячейки - две шестнадцатеричные цифры, а не \"5\""},
      {{"--set", "+5=1"}, "--set +5=1: адрес ячейки - две шестнадцатеричные цифры, а не \"+5\""},
      {{"--set", "LABEL=1"},
       "--set LABEL=1: адрес ячейки - две шестнадцатеричные цифры, а не \"LABEL\""},
      {{"--set", "20"}, "--set ждёт ЯЧЕЙКА=ЧИСЛО, а не \"20\""},
      {{"--set", "20="}, "--set 20=: Пропущено число!"},
      {{"--set", "20=2048"}, "--set 20=2048: Очень большое число!"},
      {{"--set", "20=H1000"}, "--set 20=H1000: Очень большое число!"},
      {{"--set", "20=R128E0"}, "--set 20=R128E0: Очень большое число!"},
      {{"--set", "20=R1E8"}, "--set 20=R1E8: Очень большое число!"},
      {{"--set", "20=A"}, "--set 20=A: Это не очень похоже на число!"},  // no labels
      {{"--set", "20=HG"}, "--set 20=HG: Это не очень похоже на число!"},
      {{"--set", "20= 5"}, "--set 20= 5: Это не очень похоже на число!"},
      {{"--set", "20=1", "--set", "20=2"}, "--set: ячейка 20 задана дважды"},
      {{"--break", "100"}, "--break 100: ячейки 100 нет, адреса памяти от 00 до FF"},
      {{"--break", "G1"}, "--break G1: адрес ячейки - две шестнадцатеричные цифры, а не \"G1\""},
      {{"--break", "05", "--break", "05"}, "--break 05 указан дважды"},
      {{"--break"}, "после ключа --break нужно значение"},
      {{"--trace=yes"}, "ключ --trace не принимает значения"},
      {{"--trace", "--trace"}, "ключ --trace указан дважды"},
  };
  for (const Case& c : cases) {
    Outcome outcome = run(kSum, c.options);
    EXPECT_EQ(outcome.err, "tivelka: " + c.err + " (tivelka --help)\n");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.exitStatus, 1) << c.err;
  }
  Outcome listingToo = tivelka({"asm", put("prog.zks", kSum), "--listing", "-o", "-"});
  EXPECT_EQ(listingToo.err,
            "tivelka: листинг и образ памяти не могут оба идти в стандартный вывод (tivelka --help)\n");
  EXPECT_EQ(listingToo.exitStatus, 1);
}

// Every combination of the trace, a breakpoint before the IPRT and a set cell (B = 1)
// with and without the dump.
TEST_F(TeacherCommandTest, TheOptionsCombineWithTheDump) {
  for (int combination = 0; combination < 16; ++combination) {
    bool trace = combination & 1, stop = combination & 2, set = combination & 4,
         dump = combination & 8;
    std::vector<std::string> options;
    if (trace) options.push_back("--trace");
    if (stop) options.insert(options.end(), {"--break", "03"});
    if (set) options.insert(options.end(), {"--set", "06=1"});
    if (dump) options.push_back("--dump");
    std::string b = set ? "001" : "803", sum = set ? "006" : "002";
    std::string out;
    if (trace)
      out += "# 01: 005  LDA (LAB05)  A=000 AR=005  ; LDA (A)\n"
             "# 02: A06  ADD (LAB06)  A=005 AR=" + b + "  ; ADD (B)\n";
    if (trace && !stop) out += "# 03: C00  IPRT  A=" + sum + " AR=001  ; IPRT\n";
    if (!stop) out += (set ? "6\n" : "2\n");
    if (trace && !stop) out += "# 04: F00  HLT  A=" + sum + " AR=001  ; HLT\n";
    std::string registers = stop ? "A=" + sum + " AR=" + b + " IR=03" : "A=" + sum + " AR=001 IR=04";
    if (stop || dump)
      out += dumpOf(registers, {{0, 0x001}, {1, 0x005}, {2, 0xA06}, {3, 0xC00}, {4, 0xF00},
                                {5, 0x005}, {6, set ? 0x001 : 0x803}});
    Outcome outcome = run(kSum, options);
    EXPECT_EQ(outcome.out, out) << combination;
    EXPECT_EQ(outcome.err, stop ? "Остановка в ячейке 03.\n" : "Ошибок нет.\n") << combination;
    EXPECT_EQ(outcome.exitStatus, stop ? 6 : 0) << combination;
  }
}

// Runs a trace of an endless loop into a pipe whose reader reads a little and goes
// away; answers the wait status and standard error.
std::pair<int, std::string> traceIntoAClosedPipe(const std::string& source, bool ignoreSigpipe) {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {-1, ""};
  pid_t child = ::fork();
  if (child == 0) {
    if (ignoreSigpipe) ::signal(SIGPIPE, SIG_IGN);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::execl(TIVELKA_BINARY, TIVELKA_BINARY, "run", source.c_str(), "--trace", "--max-steps",
            "1000000000000", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  char buffer[4096];
  bool gotSome = ::read(out[0], buffer, sizeof buffer) > 0;
  ::close(out[0]);
  std::string messages;
  for (ssize_t got; (got = ::read(err[0], buffer, sizeof buffer)) > 0;)
    messages.append(buffer, std::size_t(got));
  ::close(err[0]);
  int status = -1;
  if (child > 0) ::waitpid(child, &status, 0);
  return {gotSome ? status : -1, messages};
}

TEST_F(TeacherCommandTest, ATraceIntoAClosedPipeEndsQuietly) {
  std::string source = put("loop.zks", "L: IPRT\nJMP L");
  auto [killed, killedMessages] = traceIntoAClosedPipe(source, false);
  ASSERT_TRUE(WIFSIGNALED(killed)) << killed;
  EXPECT_EQ(WTERMSIG(killed), SIGPIPE);
  EXPECT_EQ(killedMessages, "");
  // With SIGPIPE ignored the failed write stops the run (else it would go on for a
  // million million steps).
  auto [ended, endedMessages] = traceIntoAClosedPipe(source, true);
  ASSERT_TRUE(WIFEXITED(ended)) << ended;
  EXPECT_EQ(WEXITSTATUS(ended), 1);
  EXPECT_EQ(endedMessages, "");
}

}  // namespace
}  // namespace tivelka

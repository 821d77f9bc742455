/*
 * Checks the built-in help pages against the program they describe. The helpers at the top split a
 * page into lines, strip its colour markup and convert code page 866 to UTF-8, so that tests can
 * look at the layout byte by byte or search the text with regular expressions. Layout tests
 * compare whole lines and fixed columns. The other tests read mnemonics, words, sums, ranges and
 * addresses off the page and put them through the assembler, the number parser and the word
 * decoders, or run them on a fresh machine state. A change to either the text or the machine then
 * fails here until both agree again.
 */
#include "screens/help/help_pages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "machine/instruction_set.h"
#include "machine/run_messages.h"
#include "machine/word_format.h"
#include "base/cp866.h"
#include "translate/assembler.h"
#include "translate/number_notation.h"

namespace tivelka {
namespace {

// The lines of a page text, with their markup.
std::vector<std::string> pageLines(const HelpPage& page) {
  std::vector<std::string> lines;
  // Without an end byte `find` gives `npos`, and `substr` then takes the whole text.
  const std::string body = page.text.substr(0, page.text.find(kHelpTextEnd));
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = body.find("\r\n", start);
    // On the last line `end` is `npos`; the difference is then a huge count, which `substr` cuts
    // to the rest of the body. A body that ends in CR LF therefore yields a final empty line, and
    // that line is counted.
    lines.push_back(body.substr(start, end - start));
    if (end == std::string::npos) return lines;
    start = end + 2;
  }
}

// A line as it shows: code page 866 without the markup.
std::string visible(const std::string& line) {
  std::string shown;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // A markup byte and the byte after it are dropped together, so "~2Add~0" shows as "Add". A
    // markup byte that ends the line has no partner and stays, so it counts towards the width.
    if (line[i] == kHelpMarkup && i + 1 < line.size()) {
      ++i;
      continue;
    }
    shown += line[i];
  }
  return shown;
}

std::string visibleUtf8(const std::string& line) { return cp866ToUtf8(visible(line)); }

// The page as one UTF-8 text without markup, its lines joined by blanks.
std::string joinedUtf8(const HelpPage& page) {
  // Indentation is kept, so a phrase that wraps is found only if its next line starts in column 0.
  // The blank added after a line keeps the words on either side of the break apart.
  std::string joined;
  for (const std::string& line : pageLines(page)) joined += visibleUtf8(line) + ' ';
  return joined;
}

// The matches hold iterators into `text`, not copies. The caller must pass a named string that
// outlives them, while the pattern is needed only during the call.
std::vector<std::smatch> allMatches(const std::string& text, const std::regex& pattern) {
  return {std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()};
}

// Throws if the text does not start with a hexadecimal number, which ends the test that called it.
unsigned hex(const std::string& digits) { return static_cast<unsigned>(std::stoul(digits, nullptr, 16)); }

std::string upper(std::string text) {
  upperCaseCp866(text);
  return text;
}

// Parses a number as an operand, in upper case first, so that the page's "r5e7" reaches the parser
// as "R5E7". The check is an EXPECT because an ASSERT cannot stand in a function that returns a
// value; after a failure the word is still returned.
uint16_t operandWord(const std::string& text) {
  const NumberOperand parsed = parseNumberOperand(upper(text));
  EXPECT_EQ(parsed.error, operandNone) << text;
  return parsed.word;
}

OperandError operandError(const std::string& text) { return parseNumberOperand(upper(text)).error; }

// Mantissa times ten to the exponent: mantissa 5 with exponent 7 gives 50000000.
double realValue(uint16_t word) {
  const RealParts parts = decodeReal(word);
  return parts.mantissa * std::pow(10.0, parts.exponent);
}

// The last column of the table follows from the line count and the window height of 16: 86 lines
// can scroll down by 70, 25 by 9, 34 by 18 and 57 by 41. The 15 lines of the code editor page fit,
// so that page has no scroll bar and a top of 0. Adding or removing a page line means changing
// both numbers here.
TEST(HelpPages, EveryPageHasItsTitleLinesAndWellFormedText) {
  HelpPages pages;
  struct Expected {
    const HelpPage& page;
    std::string_view title;
    std::size_t lines;
    bool scrollBar;
    int maxTop;
  } expected[] = {
      {pages.helpInstructionSet, " Система команд "_cp866, 86, true, 70},
      {pages.helpTextEditorKeys, " Клавиши редактора текста "_cp866, 25, true, 9},
      {pages.helpCodeEditorKeys, " Клавиши редактора кода "_cp866, 15, false, 0},
      {pages.helpArchitecture, " Архитектура "_cp866, 34, true, 18},
      {pages.helpArithmetic, " Арифметика "_cp866, 57, true, 41},
  };
  // A page added to `all()` without a row in the table stops the test here, so no page escapes the
  // checks below.
  ASSERT_EQ(pages.all().size(), std::size(expected));
  for (const Expected& e : expected) {
    const std::string name = cp866ToUtf8(e.title);
    const HelpPage& page = e.page;
    EXPECT_EQ(page.title, e.title);
    EXPECT_EQ(page.scrollBar, e.scrollBar) << name;
    EXPECT_EQ(helpMaxTop(page), e.maxTop) << name;
    EXPECT_EQ(page.left, 3);
    EXPECT_EQ(page.top, 3);
    EXPECT_EQ(page.width, 64);
    EXPECT_EQ(page.height, 16);
    // One end byte, at the end; line ends only as CR LF.
    EXPECT_EQ(page.text.find(kHelpTextEnd), page.text.size() - 1) << name;
    const std::vector<std::string> lines = pageLines(page);
    EXPECT_EQ(lines.size(), e.lines) << name;
    for (std::size_t n = 0; n < lines.size(); ++n) {
      const std::string& line = lines[n];
      const std::string where = name + " line " + std::to_string(n + 1);
      // The split took out the CR LF pairs, so a CR or LF still found in a line is a stray one.
      EXPECT_EQ(line.find_first_of("\r\n\t\x1A"), std::string::npos) << where;
      // Measured without markup, since colour changes take no room on the screen. The limit is one
      // less than the window width of 64.
      EXPECT_LE(visible(line).size(), 63u) << where;
      // Every "~" takes a digit 0 to 4, and the colour is plain again at the line end.
      char color = '0';
      for (std::size_t i = line.find(kHelpMarkup); i != std::string::npos;
           i = line.find(kHelpMarkup, i + 2)) {
        // An ASSERT, because the next statement reads the byte after the markup.
        ASSERT_LT(i + 1, line.size()) << where;
        color = line[i + 1];
        EXPECT_TRUE(color >= '0' && color <= '4') << where;
      }
      EXPECT_EQ(color, '0') << where;
    }
  }
}

// Every entry line: the name field in colour 2 from column 2, dots to column 18, the
// code in colour 2 in columns 20-22, dots, the meaning from column 29; its further lines
// start in column 29. Each name must translate to the code shown.
TEST(HelpPages, EveryMnemonicAndCodeOnTheInstructionPageIsTheAssemblers) {
  HelpPages pages;
  std::set<unsigned> operationCodes;
  int entries = 0;
  for (const std::string& line : pageLines(pages.helpInstructionSet)) {
    const std::string shown = visible(line);
    if (shown.empty() || line.find("~1") != std::string::npos) continue;  // headings
    // Column 2, counted from 0, tells the two kinds of line apart: an entry has its name there, a
    // further line of a meaning has a blank. Empty lines were skipped above, so the index finds
    // text.
    if (shown[2] == ' ') {
      EXPECT_EQ(shown.find_first_not_of(' '), 29u) << visibleUtf8(line);
      continue;
    }
    ++entries;
    // The name ends at the first blank followed by a dot, not at the first blank, because it may
    // hold blanks itself, as in "Jz   метка".
    const std::size_t nameEnd = shown.find(" .");
    ASSERT_NE(nameEnd, std::string::npos) << visibleUtf8(line);
    const std::string name = shown.substr(2, nameEnd - 2);
    const std::string code = shown.substr(20, 3);
    // The dots run from the column after the blank up to column 18. "Mult (метка)" fills columns 2
    // to 13, so `nameEnd` is 14 and four dots follow.
    const std::string dotsAfterName(18 - nameEnd, '.');
    // The line is rebuilt from its parts and compared with its markup, which checks colours, dots
    // and columns at once. As the meaning comes from the visible text, markup inside it would fail
    // too.
    EXPECT_EQ(line, "  ~2" + name + "~0 " + dotsAfterName + " ~2" + code + "~0 .... " +
                        shown.substr(29))
        << visibleUtf8(line);
    EXPECT_NE(shown[29], ' ') << visibleUtf8(line);

    // The mnemonic ends at the first blank and the operand starts after the last one, so extra
    // blanks that align the operands do not matter.
    const std::string mnemonic = upper(name.substr(0, name.find(' ')));
    const std::string operand =
        name.find(' ') == std::string::npos ? "" : name.substr(name.find_last_of(' ') + 1);
    // ENT takes no cell of its own and cell 00 holds the start address, so the instruction
    // labelled T lands in cell 01. T serves as its own operand, which saves a second line of
    // source.
    std::string statement = "ENT\r\nT: " + mnemonic;
    if (operand == "(метка)"_cp866) {
      statement += " (T)";
    } else if (operand == "метка"_cp866) {
      statement += " T";
    } else {
      EXPECT_EQ(operand, "") << visibleUtf8(line);
    }
    // An "xx" in the code stands for an address, and it must appear exactly when the name field
    // shows a label.
    const bool takesAddress = code.substr(1) == "xx";
    EXPECT_EQ(takesAddress, !operand.empty()) << visibleUtf8(line);
    const AssemblyResult result = assembleSource(statement);
    ASSERT_TRUE(result.succeeded()) << cp866ToUtf8(statement);
    // With an operand, the code's first digit is joined to address 01, the cell of T: "Bxx"
    // becomes B01. Without one, the three digits are the complete word.
    const uint16_t expected = takesAddress ? (hex(code.substr(0, 1)) << 8) | 1 : hex(code);
    EXPECT_EQ(result.memory[1], expected) << cp866ToUtf8(statement);
    // Several entries can share a first digit, so the set collects distinct ones; 25 entries must
    // cover the 16 values that a hexadecimal digit can have.
    operationCodes.insert(expected >> 8);
  }
  EXPECT_EQ(entries, 25);
  EXPECT_EQ(operationCodes.size(), 16u);  // every operation code is taught
}

TEST(HelpPages, TheInstructionPageTeachesWhatTheMachineDoes) {
  HelpPages pages;
  const std::string text = joinedUtf8(pages.helpInstructionSet);
  for (const char* taught : {"Mult (метка) .... Bxx", "Jz   метка ...... Exx",
                             "жимое сумматора не больше нуля.", "деления единицы",
                             "на противоположный."})
    EXPECT_NE(text.find(taught), std::string::npos) << taught;
  // Spellings and statements that must not come back into the page. The search is case-sensitive
  // and covers the joined text.
  for (const char* wrong : {"Mul ", "Jpz", "меньше нуля", "еденицы", "противоположенный"})
    EXPECT_EQ(text.find(wrong), std::string::npos) << wrong;
  // Not positive: both zeros and the negatives jump, the positives do not.
  for (uint16_t accumulator : {0x000, 0x800, 0x801, 0xFFF, 0x001, 0x7FF}) {
    MachineState state;
    MachineHooks hooks;
    // The jump D05 stands in cell 20h. Fetching moves the register on to 21h, and executing
    // replaces that with 05 only if the jump is taken, so the final register tells which way it
    // went.
    state.instructionRegister = 0x20;
    state.memory[0x20] = 0xD05;
    state.accumulator = accumulator;
    fetchInstruction(state, hooks);
    executeInstruction(state, hooks);
    EXPECT_EQ(state.instructionRegister, decodeInteger(accumulator) <= 0 ? 0x05 : 0x21)
        << accumulator;
  }
}

TEST(HelpPages, KeyLinesShowTheKeyInColorThreeAndTheDescriptionFromColumn24) {
  HelpPages pages;
  for (const HelpPage* page : {&pages.helpTextEditorKeys, &pages.helpCodeEditorKeys}) {
    int keys = 0;
    for (const std::string& line : pageLines(*page)) {
      const std::string shown = visible(line);
      // The test for an empty line must come before `shown[2]` is read below.
      if (line.find("~1") != std::string::npos || shown.empty()) continue;
      if (shown[2] == ' ') {
        EXPECT_EQ(shown.find_first_not_of(' '), 24u) << visibleUtf8(line);
        continue;
      }
      ++keys;
      const std::size_t keyEnd = shown.find(" .");
      ASSERT_NE(keyEnd, std::string::npos) << visibleUtf8(line);
      const std::string key = shown.substr(2, keyEnd - 2);
      // Same method as for the instruction page, with dots up to column 22: a key of four
      // characters ends before column 6 and is followed by 16 dots in columns 7 to 22.
      EXPECT_EQ(line, "  ~3" + key + "~0 " + std::string(22 - keyEnd, '.') + ' ' +
                          shown.substr(24))
          << visibleUtf8(line);
      EXPECT_NE(shown[24], ' ') << visibleUtf8(line);
    }
    EXPECT_EQ(keys, page == &pages.helpTextEditorKeys ? 16 : 9);
  }
}

// The word examples "value = [r-notation =] HHH = BBBB BBBB BBBB" and the real sums
// "rA + rB = rC" of the arithmetic page, read off the page and checked against the
// word formats, the number notation and the machine's real addition.
TEST(HelpPages, TheArithmeticExamplesHoldOnTheMachine) {
  HelpPages pages;
  // Group 1 is the decimal value, group 2 the optional r-notation, group 3 the word and groups 4
  // to 6 its binary digits in fours. Lines that do not fit the whole pattern are passed over, so
  // the counts after the loop are needed to notice an example that no longer matches.
  const std::regex wordExample(
      R"(^ +(\S+) += +(?:(r\S+) += +)?([0-9A-F]{3}) = ([01]{4}) ([01]{4}) ([01]{4})$)");
  int integers = 0;
  int reals = 0;
  for (const std::string& line : pageLines(pages.helpArithmetic)) {
    const std::string shown = visibleUtf8(line);
    std::smatch m;
    if (!std::regex_match(shown, m, wordExample)) continue;
    const uint16_t word = static_cast<uint16_t>(hex(m[3]));
    EXPECT_EQ(formatBinary(word), m.str(4) + m.str(5) + m.str(6)) << shown;
    // The r-notation is what marks an example as real; without it the value is read as an integer.
    if (m[2].matched) {
      ++reals;
      EXPECT_EQ(operandWord(m[2]), word) << shown;
      std::string decimal = m[1];
      // The page writes a decimal comma, while `std::stod` expects a point in the default C
      // locale.
      std::replace(decimal.begin(), decimal.end(), ',', '.');
      // The tolerance is relative to the value, because powers of ten and decimal fractions are
      // not exact in a double.
      EXPECT_NEAR(realValue(word), std::stod(decimal), 1e-9 * std::abs(std::stod(decimal)))
          << shown;
    } else {
      ++integers;
      EXPECT_EQ(operandWord(m[1]), word) << shown;
      EXPECT_EQ(decodeInteger(word), std::stoi(m[1])) << shown;
    }
  }
  EXPECT_EQ(integers, 2);
  EXPECT_EQ(reals, 2);

  const std::string text = joinedUtf8(pages.helpArithmetic);
  const std::vector<std::smatch> sums =
      allMatches(text, std::regex(R"((r-?\d+e-?\d) \+ (r-?\d+e-?\d) = (r-?\d+e-?\d))"));
  EXPECT_EQ(sums.size(), 2u);
  for (const std::smatch& sum : sums) {
    MachineState state;
    MachineHooks hooks;
    // The first number goes into the accumulator and the second into cell 40h, the address in the
    // RADD word placed in cell 20h.
    state.accumulator = operandWord(sum[1]);
    state.memory[0x40] = operandWord(sum[2]);
    state.memory[0x20] = 0x240;  // RADD (40)
    state.instructionRegister = 0x20;
    fetchInstruction(state, hooks);
    executeInstruction(state, hooks);
    // Words are compared, not values, so the page must show the sum with the very mantissa and
    // exponent the machine leaves.
    EXPECT_EQ(state.accumulator, operandWord(sum[3])) << sum.str();
    EXPECT_EQ(state.status, statusRunning) << sum.str();
  }
}

// What the page says of a real overflow, of rounding and of Sar on a negative number,
// checked on the machine: a real overflow keeps the result's mantissa with exponent 7
// (an integer overflow keeps the old accumulator), and "-6 = 806 после Sar даёт 403,
// то есть 1027".
TEST(HelpPages, TheArithmeticPageSaysWhatOverflowAndSarLeaveInTheAccumulator) {
  HelpPages pages;
  const std::string text = joinedUtf8(pages.helpArithmetic);
  EXPECT_NE(text.find("любой вещественной операции округляется"), std::string::npos);
  EXPECT_NE(text.find("остаётся мантисса результата с порядком 7"), std::string::npos);
  EXPECT_NE(text.find("сумматор сохраняет прежнее значение"), std::string::npos);
  // Runs a single instruction from cell 20h, with its operand in cell 40h, on a new machine and
  // returns the resulting state. Nothing carries over between calls.
  auto execute = [](uint16_t accumulator, uint16_t instruction, uint16_t operand) {
    MachineState state;
    MachineHooks hooks;
    state.accumulator = accumulator;
    state.memory[0x40] = operand;
    state.memory[0x20] = instruction;
    state.instructionRegister = 0x20;
    fetchInstruction(state, hooks);
    executeInstruction(state, hooks);
    return state;
  };
  for (uint16_t instruction : {uint16_t(0x240), uint16_t(0x540)}) {  // RADD, RMUL (40)
    // The true results are 104e7 for the sum and 495e14 for the product, and both must report an
    // overflow. The mantissa check below tells a kept result from a cleared accumulator.
    const MachineState real = execute(operandWord("r99e7"), instruction, operandWord("r5e7"));
    EXPECT_EQ(real.status, statusOverflow) << instruction;
    EXPECT_EQ(decodeReal(real.accumulator).exponent, 7) << instruction;
    EXPECT_NE(decodeReal(real.accumulator).mantissa, 0) << instruction;
  }
  // 2000 + 100 is 2100, above the 2047 that eleven bits beside the sign can hold.
  const MachineState integer = execute(operandWord("2000"), 0xA40, operandWord("100"));  // ADD
  EXPECT_EQ(integer.status, statusOverflow);
  EXPECT_EQ(integer.accumulator, operandWord("2000"));

  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      text, m,
      std::regex(R"((-\d+) = ([0-9A-F]{3}) после Sar даёт ([0-9A-F]{3}), то есть (\d+))")));
  const uint16_t before = static_cast<uint16_t>(hex(m[2]));
  EXPECT_EQ(decodeInteger(before), std::stoi(m[1]));
  // The shift moves the sign bit along with the others: 806 becomes 403, and its former sign now
  // counts 1024, so 1024 + 3 gives 1027 and not -3.
  const MachineState shifted = execute(before, 0x310, 0);
  EXPECT_EQ(shifted.accumulator, hex(m[3]));
  EXPECT_EQ(decodeInteger(shifted.accumulator), std::stoi(m[4]));
}

// The ranges "от A до B", in the page's order: integers, real values, mantissas and
// exponents; each is what the word format holds and what a DW operand accepts.
TEST(HelpPages, TheArithmeticRangesAreThoseOfTheWordFormats) {
  HelpPages pages;
  const std::string text = joinedUtf8(pages.helpArithmetic);
  // The r and the exponent are optional, so one pattern finds integers, reals, mantissas and
  // exponents alike. The ranges are told apart by position alone, and another "от ... до ..." with
  // numbers on this page would shift them.
  const std::vector<std::smatch> ranges =
      allMatches(text, std::regex(R"(от (r?-?\d+(?:e-?\d+)?) до (r?-?\d+(?:e-?\d+)?))"));
  ASSERT_EQ(ranges.size(), 4u);
  int minInteger = 0, maxInteger = 0, minMantissa = 0, maxMantissa = 0;
  int minExponent = 0, maxExponent = 0;
  double minReal = 0, maxReal = 0;
  // Tries each of the 4096 words rather than repeating the limits here. Starting the extremes at 0
  // is sound, because the zero word belongs to the ranges. The counter is wider than a word, so it
  // can pass `kWordMask` and end the loop.
  for (uint16_t word = 0; word <= kWordMask; ++word) {
    minInteger = std::min(minInteger, decodeInteger(word));
    maxInteger = std::max(maxInteger, decodeInteger(word));
    const RealParts real = decodeReal(word);
    minMantissa = std::min(minMantissa, real.mantissa);
    maxMantissa = std::max(maxMantissa, real.mantissa);
    minExponent = std::min(minExponent, real.exponent);
    maxExponent = std::max(maxExponent, real.exponent);
    minReal = std::min(minReal, realValue(word));
    maxReal = std::max(maxReal, realValue(word));
  }
  auto number = [](const std::smatch& range, int end) { return std::stoi(range[end]); };

  EXPECT_EQ(number(ranges[0], 1), minInteger);
  EXPECT_EQ(number(ranges[0], 2), maxInteger);
  // One step beyond either limit must be refused: the page's limits are also those of the operand
  // parser.
  EXPECT_EQ(operandError(std::to_string(minInteger - 1)), operandOutOfRange);
  EXPECT_EQ(operandError(std::to_string(maxInteger + 1)), operandOutOfRange);

  // Exact comparison works here, since both sides come from the same calculation in `realValue`.
  EXPECT_EQ(realValue(operandWord(ranges[1][1])), minReal);
  EXPECT_EQ(realValue(operandWord(ranges[1][2])), maxReal);

  EXPECT_EQ(number(ranges[2], 1), minMantissa);
  EXPECT_EQ(number(ranges[2], 2), maxMantissa);
  EXPECT_EQ(operandError("r" + std::to_string(maxMantissa + 1) + "e0"), operandOutOfRange);

  EXPECT_EQ(number(ranges[3], 1), minExponent);
  EXPECT_EQ(number(ranges[3], 2), maxExponent);
  EXPECT_EQ(operandError("r1e" + std::to_string(maxExponent + 1)), operandOutOfRange);

  // The errors are named as the run reports them.
  for (RunStatus status : {statusOverflow, statusDivideByZero}) {
    // The message loses its leading blanks and last character, and both sides are put in upper
    // case, so only the wording counts. The raw page text is searched, so markup or a line break
    // inside the phrase would make this fail.
    std::string message(runShortMessage(status));
    message = message.substr(message.find_first_not_of(' '));
    message.pop_back();  // its "!"
    EXPECT_NE(upper(pages.helpArithmetic.text).find(upper(message)), std::string::npos)
        << cp866ToUtf8(message);
  }
}

// The memory and register sizes and the worked jump of the architecture page.
TEST(HelpPages, TheArchitectureExampleHoldsOnTheMachine) {
  HelpPages pages;
  const std::string text = joinedUtf8(pages.helpArchitecture);
  std::smatch m;
  // Each search overwrites `m`, so values needed later are copied out before the next one.
  ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(из (\d+) ячеек)")));
  EXPECT_EQ(std::stoi(m[1]), kMemoryCells);
  ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(от ([0-9A-F]{2}) до ([0-9A-F]{2}))")));
  EXPECT_EQ(hex(m[1]), 0u);
  EXPECT_EQ(hex(m[2]), unsigned(kMemoryCells - 1));
  ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(страницами по (\d+))")));
  const unsigned pageCells = static_cast<unsigned>(std::stoi(m[1]));
  EXPECT_EQ(pageCells * 2, unsigned(kMemoryCells));
  const std::vector<std::smatch> memoryPages =
      allMatches(text, std::regex(R"(страница (\d) - ячейки ([0-9A-F]{2})-([0-9A-F]{2}))"));
  ASSERT_EQ(memoryPages.size(), 2u);
  for (const std::smatch& shown : memoryPages) {
    // Page n must run from n times the page size to one cell before the next page, so page 0
    // starts at cell 00.
    const unsigned page = static_cast<unsigned>(std::stoi(shown[1]));
    EXPECT_EQ(hex(shown[2]), page * pageCells);
    EXPECT_EQ(hex(shown[3]), page * pageCells + pageCells - 1);
  }
  const MachineState sizes;
  for (auto [name, bits] : {std::pair{"сумматор", 12}, std::pair{"регистр адреса", 12},
                            std::pair{"регистр команд", int(8 * sizeof sizes.instructionRegister)}}) {
    ASSERT_TRUE(std::regex_search(text, m, std::regex(std::string(name) + R"( \((\d+) разрядов\))")))
        << name;
    EXPECT_EQ(std::stoi(m[1]), bits) << name;
  }
  EXPECT_EQ(kWordMask, 0xFFF);

  // A run starts at the address in cell 00, which ENT sets to the cell of the line
  // after it; without ENT the cell holds zero.
  ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(В ячейке ([0-9A-F]{2}) хранится адрес, с которого начинается выполнение программы: при запуске он помещается в регистр команд)")));
  EXPECT_EQ(hex(m[1]), 0u);
  {
    MachineState state;
    state.memory[0] = 0x05;
    startRun(state);
    EXPECT_EQ(state.instructionRegister, 0x05);
    // A takes cell 01 and ENT none, so HLT lands in cell 02 and cell 00 points to it.
    const AssemblyResult entered = assembleSource("A: DW 1\r\nENT\r\nHLT"_cp866);
    ASSERT_TRUE(entered.succeeded());
    EXPECT_EQ(entered.memory[0], 2);
    EXPECT_EQ(entered.memory[2], 0xF00);
    EXPECT_NE(text.find("следующая за ENT строка текста. Без ENT в ячейке 00 - ноль."),
              std::string::npos);
    const AssemblyResult withoutEntry = assembleSource("HLT"_cp866);
    ASSERT_TRUE(withoutEntry.succeeded());
    EXPECT_EQ(withoutEntry.memory[0], 0);
  }

  ASSERT_TRUE(std::regex_search(text, m,
                                std::regex(R"(В ячейке ([0-9A-F]{2}) записана команда ([0-9A-F]{3}))")));
  // The cell, the instruction, both zero words and the two possible targets all come from the page
  // text, so the example may be rewritten with other numbers as long as its wording stays.
  const uint8_t cell = static_cast<uint8_t>(hex(m[1]));
  const uint16_t instruction = static_cast<uint16_t>(hex(m[2]));
  ASSERT_TRUE(std::regex_search(
      text, m,
      std::regex(R"(ноль \(([0-9A-F]{3}) или ([0-9A-F]{3})\), в регистр команд помещается ([0-9A-F]{2}))")));
  const uint16_t zeros[] = {static_cast<uint16_t>(hex(m[1])), static_cast<uint16_t>(hex(m[2]))};
  const unsigned target = hex(m[3]);
  ASSERT_TRUE(std::regex_search(
      text, m, std::regex(R"(регистр команд попадает ([0-9A-F]{2}) - адрес следующей ячейки)")));
  const unsigned next = hex(m[1]);
  EXPECT_EQ(next, cell + 1u);
  // The page's two zeros must jump; 1, -1 and the largest positive word must go on to the next
  // cell. The last check ties the two words to the integer format, where both decode to 0.
  for (uint16_t accumulator : {zeros[0], zeros[1], uint16_t(0x001), uint16_t(0x801), uint16_t(0x7FF)}) {
    MachineState state;
    MachineHooks hooks;
    state.memory[cell] = instruction;
    state.instructionRegister = cell;
    state.accumulator = accumulator;
    fetchInstruction(state, hooks);
    executeInstruction(state, hooks);
    const bool zero = accumulator == zeros[0] || accumulator == zeros[1];
    EXPECT_EQ(state.instructionRegister, zero ? target : next) << accumulator;
    EXPECT_EQ(decodeInteger(accumulator) == 0, zero) << accumulator;
  }
}

}  // namespace
}  // namespace tivelka

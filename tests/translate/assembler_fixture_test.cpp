// Runs the test sources of tests/data/asm (see the README there for their form).

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/cp866.h"
#include "support/fixture_files.h"
#include "translate/assembler.h"

namespace tivelka {
namespace {

// Stands in a fixture where the error is expected. It has no place in code page 866, so it must be
// taken out before the text is converted.
constexpr std::string_view kCursorMark = "‸";

// The defaults are expectations too: a case without tags must translate with no error to an image
// of zeros.
struct FixtureCase {
  std::string name;
  std::string where;  // file:line of the case header
  std::string text;   // code page 866, ended by 0x1A
  MemoryCells memory{};
  int error = 0;
  std::size_t errorPosition = 0;
  bool marked = false;
};

// Items are hexadecimal on both sides: "0A=F00" expects 0xF00 in cell 10. An address past the
// image makes at() throw.
void parseExpectedCells(const std::string& list, FixtureCase& c) {
  std::istringstream in(list);
  std::string item;
  while (in >> item) {
    std::size_t equals = item.find('=');
    ASSERT_NE(equals, std::string::npos) << c.where << ": " << item;
    c.memory.at(std::stoul(item.substr(0, equals), nullptr, 16)) =
        static_cast<uint16_t>(std::stoul(item.substr(equals + 1), nullptr, 16));
  }
}

// A tag counts only at the very start of a line. Several cell lines add up, while a later error
// line replaces an earlier one.
void readExpectations(const std::string& line, FixtureCase& c) {
  const std::string cellsTag = "; expect:";
  const std::string errorTag = "; expect-error:";
  if (line.rfind(cellsTag, 0) == 0) parseExpectedCells(line.substr(cellsTag.size()), c);
  if (line.rfind(errorTag, 0) == 0) c.error = std::stoi(line.substr(errorTag.size()));
}

// Joins the case's lines as the editor stores a text and takes the cursor mark out.
void finishCase(std::vector<std::string> lines, FixtureCase& c) {
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string utf8;
  // CR LF goes between lines only, so the last line has none after it.
  for (std::size_t i = 0; i < lines.size(); ++i) utf8 += (i ? "\r\n" : "") + lines[i];
  std::size_t mark = utf8.find(kCursorMark);
  if (mark != std::string::npos) {
    std::string before;
    ASSERT_TRUE(utf8ToCp866(utf8.substr(0, mark), before)) << c.where;
    // Measured in code page 866 bytes, as the assembler counts: a Cyrillic letter before the mark
    // adds one, not its two UTF-8 bytes, and a line end adds two.
    c.errorPosition = before.size();
    c.marked = true;
    utf8.erase(mark, kCursorMark.size());
  }
  ASSERT_TRUE(utf8ToCp866(utf8, c.text)) << c.where;
  c.text += '\x1A';
}

// A header line starting with ";=" closes the case before it and opens the next. The header is not
// part of the text, so error positions count from the line below it.
std::vector<FixtureCase> loadCases(const std::filesystem::path& file) {
  std::vector<FixtureCase> cases;
  std::vector<std::string> lines;
  std::ifstream in(file);
  std::string line;
  int lineNumber = 0;
  // Must also run after the loop, since no header follows the last case.
  auto closeCase = [&] {
    if (!cases.empty()) finishCase(lines, cases.back());
    lines.clear();
  };
  while (std::getline(in, line)) {
    ++lineNumber;
    if (line.rfind(";=", 0) == 0) {
      closeCase();
      cases.push_back({});
      cases.back().name = line.substr(2);
      cases.back().where = file.filename().string() + ":" + std::to_string(lineNumber);
      continue;
    }
    // Lines above the first header belong to no case.
    if (cases.empty()) continue;
    // The tag line stays in the source as well, where it is an ordinary comment and counts towards
    // positions.
    readExpectations(line, cases.back());
    lines.push_back(line);
  }
  closeCase();
  return cases;
}

// Empty when the images agree, so a failed comparison with "" prints just the wrong cells. Numbers
// here are decimal, unlike those in the fixtures.
std::string cellDifferences(const MemoryCells& expected,
                            const MemoryCells& actual) {
  std::string out;
  for (int cell = 0; cell < 256; ++cell)
    if (expected[cell] != actual[cell])
      out += " cell " + std::to_string(cell) + ": expected " + std::to_string(expected[cell]) +
             " got " + std::to_string(actual[cell]) + ";";
  return out;
}

constexpr std::string_view kFolder = "asm";

std::vector<FixtureCase> casesOf(const std::string& file) {
  return loadCases(test::fixturePath(kFolder, file));
}

std::vector<std::string> sourceFiles() { return test::fixtureFiles(kFolder, ".zks"); }

class AssemblerFixtures : public testing::TestWithParam<std::string> {};

TEST_P(AssemblerFixtures, EveryCaseTranslatesAsItStates) {
  const std::vector<FixtureCase> cases = casesOf(GetParam());
  EXPECT_FALSE(cases.empty());
  for (const FixtureCase& c : cases) {
    SCOPED_TRACE(c.where + c.name);
    AssemblyResult result = assembleSource(c.text);
    EXPECT_EQ(result.error, c.error) << cp866ToUtf8(assemblerErrorMessage(result.error));
    // Catches a fixture with a mark but no error number, or a number but no mark, whose position
    // would otherwise be compared with 0.
    EXPECT_EQ(c.marked, c.error != 0) << "an error case needs exactly its cursor mark";
    if (c.error) {
      EXPECT_EQ(result.errorPosition, c.errorPosition);
    }
    // Checked for error cases too, so these must list whatever nonzero cells the result still
    // holds.
    EXPECT_EQ(cellDifferences(c.memory, result.memory), "");
  }
}

INSTANTIATE_TEST_SUITE_P(, AssemblerFixtures, testing::ValuesIn(sourceFiles()),
                         test::fixtureTestName);

// Guards against fixtures dropping out unnoticed, for example when headers are no longer
// recognised and cases run together.
TEST(AssemblerFixtureFiles, HoldAllTheCases) {
  std::size_t count = 0;
  for (const std::string& file : sourceFiles()) count += casesOf(file).size();
  EXPECT_GT(count, 80u);
}

}  // namespace
}  // namespace tivelka

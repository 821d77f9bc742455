// Runs the key-script cases of tests/data/editor (see the README there for their form).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "screens/editor/editor_test_support.h"
#include "support/fixture_files.h"

namespace tivelka {
namespace {

// One case of a script file. An optional value left out is not checked, except bells, which then
// must be 0.
struct ScriptCase {
  std::string name;
  std::string where;
  std::vector<std::string> text;
  std::string keys;
  std::vector<std::string> expect;
  std::optional<std::string> cursor, view, changed, bells;
};

// Puts breaks between the lines and none after the last, as markedText writes them.
std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

// Takes off leading blanks but keeps trailing ones, so a key script may end in a blank; one that
// starts with a blank has to write it as "·".
std::optional<std::string> valueAfter(const std::string& line, const std::string& tag) {
  if (line.rfind(tag, 0) != 0) return std::nullopt;
  std::string value = line.substr(tag.size());
  while (!value.empty() && value.front() == ' ') value.erase(0, 1);
  return value;
}

// Reads a file line by line: "=== " opens a case, "text:" and "expect:" choose the section for the
// plain lines after them, and the other tags carry their value on the same line. Lines before the
// first case are skipped. Tags are tested first, so a line of text cannot begin with one.
std::vector<ScriptCase> loadCases(const std::filesystem::path& file) {
  std::vector<ScriptCase> cases;
  std::vector<std::string>* lines = nullptr;  // the section that takes plain lines
  std::ifstream in(file);
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    if (line.rfind("=== ", 0) == 0) {
      cases.push_back({});
      cases.back().name = line.substr(4);
      cases.back().where = file.filename().string() + ":" + std::to_string(lineNumber) + " ";
      // lines points into the case before, which push_back may have moved, so it has to be reset
      // here.
      lines = nullptr;
      continue;
    }
    if (cases.empty()) continue;
    ScriptCase& c = cases.back();
    if (line == "text:") {
      lines = &c.text;
    } else if (line == "expect:") {
      lines = &c.expect;
    } else if (std::optional<std::string> keys = valueAfter(line, "keys:")) {
      // Several "keys:" lines make one script, joined with nothing between them.
      c.keys += *keys;
      lines = nullptr;
    } else if (std::optional<std::string> v = valueAfter(line, "cursor:")) {
      c.cursor = v;
    } else if (std::optional<std::string> v = valueAfter(line, "view:")) {
      c.view = v;
    } else if (std::optional<std::string> v = valueAfter(line, "changed:")) {
      c.changed = v;
    } else if (std::optional<std::string> v = valueAfter(line, "bells:")) {
      c.bells = v;
    } else if (lines) {
      lines->push_back(line);
    }
  }
  // A blank line ends a section.
  for (ScriptCase& c : cases)
    for (std::vector<std::string>* section : {&c.text, &c.expect})
      while (!section->empty() && section->back().empty()) section->pop_back();
  return cases;
}

std::string hex4(uint16_t value) {
  char out[8];
  std::snprintf(out, sizeof out, "%04X", unsigned(value));
  return out;
}

// Not a test class itself: a new one is made for each case, so no text, block or bell count
// carries over.
struct ScriptCaseRun : test::EditorFixture {
  void check(const ScriptCase& c) {
    load(joinLines(c.text));
    run(c.keys);
    EXPECT_EQ(test::markedText(ed), joinLines(c.expect));
    const std::string view = std::to_string(ed.UP_STR) + ":" + std::to_string(ed.HOR_OFF);
    // A place the case leaves out is compared with itself and so passes; view and changed work the
    // same way.
    EXPECT_EQ(test::cursorPlace(ed), c.cursor.value_or(test::cursorPlace(ed)));
    EXPECT_EQ(view, c.view.value_or(view));
    EXPECT_EQ(hex4(ed.CHANGED), c.changed.value_or(hex4(ed.CHANGED)));
    EXPECT_EQ(std::to_string(backend.bells()), c.bells.value_or("0"));
  }
};

constexpr std::string_view kFolder = "editor";

std::vector<ScriptCase> casesOf(const std::string& file) {
  return loadCases(test::fixturePath(kFolder, file));
}

std::vector<std::string> scriptFiles() { return test::fixtureFiles(kFolder, ".txt"); }

class EditorScriptFixtures : public testing::TestWithParam<std::string> {};

TEST_P(EditorScriptFixtures, EveryCaseEndsAsItStates) {
  const std::vector<ScriptCase> cases = casesOf(GetParam());
  // A file that can't be opened gives no cases, which would otherwise pass unnoticed.
  EXPECT_FALSE(cases.empty());
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.where + c.name);
    ScriptCaseRun fixture;
    fixture.check(c);
  }
}

INSTANTIATE_TEST_SUITE_P(, EditorScriptFixtures, testing::ValuesIn(scriptFiles()),
                         test::fixtureTestName);

TEST(EditorScriptFixtureFiles, HoldAllTheCases) {
  std::size_t count = 0;
  for (const std::string& file : scriptFiles()) count += casesOf(file).size();
  // A lower bound: it catches script files that are missing, which the tests made from the files
  // found could not.
  EXPECT_GT(count, 40u);
}

}  // namespace
}  // namespace tivelka

// What the documents show of the command line holds: the grading of a class as
// docs/teaching.md shows it (its task file is the example's, and its command, run on a
// copy of the example class, prints what it shows), and the first lesson's program,
// the same in the README and in docs/teaching.md, prints what the lesson says.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_command_fixture.h"
#include "support/temporary_directory.h"

namespace tivelka {
namespace {

namespace fs = std::filesystem;

const fs::path kSource = TIVELKA_SOURCE_DIR;

// The lines of the document's indented block whose first line starts with `opening`,
// without their indent.
std::vector<std::string> documentBlock(const std::string& document, const std::string& opening) {
  std::istringstream text(test::contentOf((kSource / document).string()));
  std::vector<std::string> block;
  std::string line;
  bool inBlock = false;
  while (std::getline(text, line)) {
    if (!inBlock && line.compare(0, 4 + opening.size(), "    " + opening) == 0) inBlock = true;
    if (!inBlock) continue;
    if (!line.empty() && line.compare(0, 4, "    ") != 0) break;
    block.push_back(line.empty() ? line : line.substr(4));
  }
  while (!block.empty() && block.back().empty()) block.pop_back();
  return block;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(DocumentedGrading, TheTaskIsTheExampleAndTheCommandPrintsWhatIsShown) {
  const fs::path examples = kSource / "examples" / "grade";
  const std::string document = "docs/teaching.md";
  EXPECT_EQ(joined(documentBlock(document, "# Задание:")),
            test::contentOf((examples / "task.toml").string()));

  std::vector<std::string> command = documentBlock(document, "cd examples/grade && tivelka grade");
  ASSERT_EQ(command.size(), 1u);
  test::TemporaryDirectory dir;
  fs::create_directories(dir.root() / "examples");
  fs::copy(examples, dir.root() / "examples" / "grade");
  auto [out, status] = test::shellOutput(dir.root().string(), command[0]);
  EXPECT_EQ(status, 1);  // two pupils of six pass

  // Every line shown comes, in that order; "..." stands for lines left out.
  std::vector<std::string> shown = documentBlock(document, "Задание:");
  ASSERT_GT(shown.size(), 3u);
  std::size_t at = 0;
  for (const std::string& line : shown) {
    if (line == "...") continue;
    std::size_t found = out.find(line + "\n", at);
    ASSERT_NE(found, std::string::npos) << line << "\n" << out;
    EXPECT_TRUE(found == 0 || out[found - 1] == '\n') << line;
    at = found + line.size();
  }
  EXPECT_EQ(out.substr(at), "\n");  // the last line shown is the last printed
  std::string gradebook = test::contentOf((dir.root() / "examples" / "grade" / "class.csv").string());
  EXPECT_EQ(gradebook.substr(0, gradebook.find('\n')),
            "ученик,зачтено,всего,баллы,из,оценка,положительные,отрицательные,большие,русская буква");
  std::string spreadsheet = test::contentOf((dir.root() / "examples" / "grade" / "class.xlsx").string());
  EXPECT_EQ(spreadsheet.substr(0, 4), "PK\x03\x04");
}

TEST(DocumentedGrading, TheFirstLessonsProgramPrintsWhatTheLessonSays) {
  const std::string opening = "        ENT             ; отсюда";
  const std::vector<std::string> lesson = documentBlock("docs/teaching.md", opening);
  ASSERT_EQ(lesson.size(), 6u);  // the lesson says "six lines"
  EXPECT_EQ(documentBlock("README.md", opening), lesson);

  test::TemporaryDirectory dir;
  dir.put("UROK1.ZKS", joined(lesson));
  auto [out, status] = test::shellOutput(dir.root().string(), "tivelka run UROK1.ZKS 2>/dev/null");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, "42\n");  // "на табло появится 42", "the board shows 42"
}

}  // namespace
}  // namespace tivelka

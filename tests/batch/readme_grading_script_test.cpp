// The grading of a class as the README shows it: its task file is the example's, and
// its command, run on a copy of the example class, prints what it shows.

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

// The lines of the README's indented block whose first line starts with `opening`,
// without their indent.
std::vector<std::string> readmeBlock(const std::string& opening) {
  std::istringstream readme(test::contentOf(std::string(TIVELKA_SOURCE_DIR) + "/README.md"));
  std::vector<std::string> block;
  std::string line;
  bool inBlock = false;
  while (std::getline(readme, line)) {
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

TEST(ReadmeGrading, TheTaskIsTheExampleAndTheCommandPrintsWhatIsShown) {
  const fs::path examples = fs::path(TIVELKA_SOURCE_DIR) / "examples" / "grade";
  EXPECT_EQ(joined(readmeBlock("# Задание:")), test::contentOf((examples / "task.toml").string()));

  std::vector<std::string> command = readmeBlock("cd examples/grade && tivelka grade");
  ASSERT_EQ(command.size(), 1u);
  test::TemporaryDirectory dir;
  fs::create_directories(dir.root() / "examples");
  fs::copy(examples, dir.root() / "examples" / "grade");
  auto [out, status] = test::shellOutput(dir.root().string(), command[0]);
  EXPECT_EQ(status, 1);  // two pupils of six pass

  // Every line shown comes, in that order; "..." stands for lines left out.
  std::vector<std::string> shown = readmeBlock("Задание:");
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

}  // namespace
}  // namespace tivelka

// The grading script that the README shows, taken out of it and run on a small class:
// only a program that prints the right lines and ends at HLT passes, and a verdict
// that fails says why.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>

#include "support/temporary_directory.h"

namespace tivelka {
namespace {

// The indented block of the README that starts with "#!/bin/sh", without its indent.
std::string scriptOfReadme() {
  std::istringstream readme(test::contentOf(std::string(TIVELKA_SOURCE_DIR) + "/README.md"));
  std::string script, line;
  bool inScript = false;
  while (std::getline(readme, line)) {
    if (line == "    #!/bin/sh") inScript = true;
    if (!inScript) continue;
    if (!line.empty() && line.compare(0, 4, "    ") != 0) break;
    script += (line.empty() ? line : line.substr(4)) + "\n";
  }
  return script;
}

// Standard output of a shell command run in `directory` with the built program first
// on the PATH, and its exit status.
std::pair<std::string, int> shellOutput(const std::string& directory, const std::string& command) {
  std::string binaryDirectory = std::filesystem::path(TIVELKA_BINARY).parent_path().string();
  std::string line = "cd '" + directory + "' && PATH='" + binaryDirectory + "':\"$PATH\" " + command;
  std::FILE* pipe = ::popen(line.c_str(), "r");
  if (pipe == nullptr) return {"", -1};
  std::string out;
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  int status = ::pclose(pipe);
  return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(ReadmeGradingScript, PassesTheRightProgramsOnly) {
  test::TemporaryDirectory dir;
  std::string script = scriptOfReadme();
  ASSERT_NE(script.find("tivelka run"), std::string::npos) << script;
  dir.put("grade.sh", script);
  // Data in cells 20 and 21 after the code and a filler.
  const std::string data = "DS 25\nA: DW 0\nB: DW 0\n";
  const std::string cells = "A: DW 0\nB: DW 0\n";
  const std::string printsSumAndKey = "ENT\nLDA (A)\nADD (B)\nIPRT\nIN\nIPRT\n";
  dir.put("right.zks", printsSumAndKey + "HLT\n" + data);
  // The right lines, then no HLT: a loop up to the step limit, an overflow.
  dir.put("loops.zks", printsSumAndKey + "L: JMP L\n" + data);
  dir.put("overflow.zks", printsSumAndKey + "ADD (M)\nHLT\nM: DW 2047\nDS 23\n" + cells);
  dir.put("no_key.zks", "ENT\nLDA (A)\nADD (B)\nIPRT\nHLT\nDS 2\n" + data);
  dir.put("first_only.zks", "ENT\nLDA (A)\nIPRT\nIN\nIPRT\nHLT\nDS 1\n" + data);
  dir.put("broken.zks", "ENT\nLDA A\n");
  auto [out, status] = shellOutput(dir.root().string(),
                                   "sh grade.sh right.zks loops.zks overflow.zks no_key.zks first_only.zks broken.zks");
  EXPECT_EQ(out,
            "right.zks: зачтено\n"
            "loops.zks: не зачтено (5 7 A: Достигнут предел числа команд (--max-steps=100000). "
            "Прерывание. код 4)\n"
            "overflow.zks: не зачтено (5 7 A: Переполнение! код 2)\n"
            "no_key.zks: не зачтено (5 7 A: неверный вывод)\n"
            "first_only.zks: не зачтено (5 7 A: неверный вывод)\n"
            "broken.zks: не зачтено (5 7 A: broken.zks:2:1: Пропущена открывающая скобка! код 1)\n");
  EXPECT_EQ(status, 0);
}

}  // namespace
}  // namespace tivelka

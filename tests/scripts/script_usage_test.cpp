// The project's scripts as someone meets them who does not know them yet: --help
// prints what the script does and how it is called, and does nothing else; an
// unknown option (or a missing argument) is refused with the same text on standard
// error and status 2, before the script does any work.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/temporary_directory.h"

namespace tivelka {
namespace {

using test::contentOf;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs COMMAND in the source tree with no input. The time limit only ends a script
// that went on to real work (a whole build, or ./test.sh running itself) instead of
// answering at once.
Outcome run(const test::TemporaryDirectory& dir, const std::string& command) {
  const std::string out = dir.path("out"), err = dir.path("err");
  const std::string line = "cd '" TIVELKA_SOURCE_DIR "' && timeout 120 " + command +
                           " </dev/null >'" + out + "' 2>'" + err + "'";
  const int status = std::system(line.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, contentOf(out), contentOf(err)};
}

bool found(const std::string& command) {
  return std::system(("command -v " + command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

TEST(ScriptUsage, EveryScriptAnswersHelpAndRefusesWhatItDoesNotKnow) {
  struct Script {
    const char* interpreter;  // the program that runs it, or "" for one run directly
    const char* path;
    bool refusesUnknownOptions;  // run.sh hands every argument to the program, and
                                 // checked_link.sh runs its arguments
    bool needsArguments;         // so that none at all is refused too
  } const scripts[] = {
      {"", "./test.sh", true, false},
      {"", "./web.sh", true, false},
      {"", "./run.sh", false, false},
      {"", "./package.sh", true, false},
      {"", "bench/machine_speed.sh", true, true},
      {"", "bench/run_speed.sh", true, true},
      {"", "tools/ensure_packages.sh", true, false},
      {"", "tools/postgres_cluster.sh", true, true},
      {"", "tests/package/check_package.sh", true, true},
      {"", "web/checked_link.sh", false, true},  // what follows is the link command
      {"bash", "web/checked_link_test.sh", true, false},
      {"python3", "bench/speed_programs.py", true, true},
      {"node", "web/serve.mjs", true, true},
      {"node", "web/make_dist.mjs", true, true},
      {"node", "web/run_speed.mjs", true, true},
      {"node", "web/loop_speed.mjs", true, true},
      {"node", "web/stamp_service_worker.mjs", true, true},
  };
  test::TemporaryDirectory dir;
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.path);
    if (*script.interpreter && !found(script.interpreter)) {
      std::printf("%s skipped: no %s here\n", script.path, script.interpreter);
      continue;
    }
    const std::string command = (*script.interpreter ? std::string(script.interpreter) + " " : "") +
                                script.path;
    const Outcome help = run(dir, command + " --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    // The usage shows how the script is called, --help included.
    EXPECT_NE(help.out.find("--help"), std::string::npos) << help.out;
    EXPECT_GT(help.out.size(), 100u) << help.out;

    std::vector<std::string> refused;
    if (script.refusesUnknownOptions) refused.push_back(command + " --no-such-option");
    if (script.needsArguments) refused.push_back(command);
    for (const std::string& line : refused) {
      SCOPED_TRACE(line);
      const Outcome wrong = run(dir, line);
      EXPECT_EQ(wrong.status, 2);
      EXPECT_EQ(wrong.out, "");
      EXPECT_NE(wrong.err.find(firstLine(help.out)), std::string::npos) << wrong.err;
    }
  }
}

}  // namespace
}  // namespace tivelka

/*
 * Runs the system from a key script and sets up the directory it starts in. SystemDirectory
 * changes the current directory of the whole process until it is destroyed; SystemRun turns a
 * script that runs dry into an empty result.
 */
#include "support/system_run.h"

#include "shell/system.h"

namespace tivelka::test {

SystemDirectory::SystemDirectory() : previous_(std::filesystem::current_path()) {
  std::string table;
  for (int cell = 0; cell < kScreenCells; ++cell) {
    // Each cell holds twice its own number, low byte first: cell 200 gives 400, the bytes 90 01.
    table += static_cast<char>((2 * cell) & 0xFF);
    table += static_cast<char>((2 * cell) >> 8);
  }
  drive_.put("RANDOM.ZKR", table);
  std::filesystem::current_path(drive_.root());
}

// The body runs before drive_ is destroyed, so the process has left the directory by then.
SystemDirectory::~SystemDirectory() { std::filesystem::current_path(previous_); }

SystemRun::SystemRun() {
  backend.keepFramesAtKeyWaits();
  app.directories = {makeDirectorySetting("C:\\"), makeDirectorySetting("C:\\")};
}

std::optional<int> SystemRun::run(std::string_view script, const StartFile* startFile) {
  backend.typeScript(script);
  try {
    return runSystem(app, probe, "no-data-directory", startFile);
  } catch (const KeyScriptExhausted&) {
    return std::nullopt;
  }
}

}  // namespace tivelka::test

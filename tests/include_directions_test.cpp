// The subsystems depend on each other in one direction only: the pure cores (the
// machine, the translator's core, the file layer) know nothing of screens, terminals
// or the shell, the toolkit knows only the console, and only the shell sees
// everything. Every #include "..." below src/ is checked against this table.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace tivelka {
namespace {

// Platform headers that are plain data and conversions, usable by every subsystem.
const std::vector<std::string> kPurePlatform = {
    "platform/cp866.h", "platform/cp866_table.h", "platform/key.h", "platform/named_keys.h",
    "platform/screen_cells.h", "platform/dissolve_table_load.h"};

// What the console layer offers the screens (no terminal, no back end of its own).
const std::vector<std::string> kConsole = {"platform/console.h", "platform/console_backend.h"};

struct Direction {
  std::string source;                 // a folder ("machine/") or a file stem ("translate/x")
  std::vector<std::string> allowed;  // folders ("ui/") or single headers
};

std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The longest matching source wins.
const std::vector<Direction>& directions() {
  static const std::vector<Direction> table = {
      {"machine/", joined({{"machine/"}, kPurePlatform})},
      {"translate/", joined({{"translate/", "machine/"}, kPurePlatform})},
      // A temporary file is named to the signal handlers, which remove it.
      {"files/", joined({{"files/", "machine/", "platform/emergency_cleanup.h",
                          "translate/source_text.h"},
                         kPurePlatform})},
      {"platform/", {"platform/"}},
      // The help pages are generated from the instruction table and the notation.
      {"ui/", joined({{"ui/", "files/directory_settings.h", "machine/instruction_table.h",
                       "translate/number_notation.h"},
                      kPurePlatform, kConsole})},
      // The screens of a subsystem stand beside its core, in files of their own.
      {"translate/translation_commands",
       joined({{"translate/", "machine/", "ui/", "editor/editor_port.h"}, kPurePlatform, kConsole})},
      {"files/dos_error_box", joined({{"files/", "ui/"}, kPurePlatform, kConsole})},
      {"files/settings_commands", joined({{"files/", "ui/"}, kPurePlatform, kConsole})},
      {"files/code_file_transfers", joined({{"files/", "ui/", "machine/"}, kPurePlatform, kConsole})},
      {"files/file_dialog", joined({{"files/", "ui/"}, kPurePlatform, kConsole})},
      {"machine/display_board",
       joined({{"machine/", "translate/number_notation.h", "ui/"}, kPurePlatform, kConsole})},
      {"translate/memory_editor",
       joined({{"translate/", "machine/", "ui/", "editor/editor_exit_code.h"}, kPurePlatform,
               kConsole})},
      {"translate/number_entry_dialog",
       joined({{"translate/", "machine/", "ui/"}, kPurePlatform, kConsole})},
      {"machine/processor_window",
       joined({{"machine/", "translate/number_notation.h", "ui/"}, kPurePlatform, kConsole})},
      {"machine/run_control",
       joined({{"machine/", "translate/number_notation.h", "translate/memory_editor.h",
                "translate/translation_commands.h", "ui/", "editor/editor_port.h",
                "editor/editor_exit_code.h"},
               kPurePlatform, kConsole})},
      {"editor/",
       joined({{"editor/", "ui/", "files/", "machine/", "translate/"}, kPurePlatform, kConsole})},
      {"shell/", {"shell/", "machine/", "translate/", "files/", "platform/", "ui/", "editor/"}},
  };
  return table;
}

const Direction* directionFor(const std::string& source) {
  const Direction* best = nullptr;
  for (const Direction& direction : directions())
    if (source.rfind(direction.source, 0) == 0 &&
        (best == nullptr || direction.source.size() > best->source.size()))
      best = &direction;
  return best;
}

bool allows(const Direction& direction, const std::string& header) {
  return std::any_of(direction.allowed.begin(), direction.allowed.end(),
                     [&](const std::string& allowed) {
                       return allowed.back() == '/' ? header.rfind(allowed, 0) == 0
                                                    : header == allowed;
                     });
}

TEST(IncludeDirections, EverySourceIncludesOnlyWhatItsSubsystemMay) {
  const std::filesystem::path root = std::filesystem::path(TIVELKA_SOURCE_DIR) / "src";
  const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  int checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    const std::string source = std::filesystem::relative(entry.path(), root).generic_string();
    if (source == "shell/main.cpp") continue;
    const Direction* direction = directionFor(source);
    ASSERT_NE(direction, nullptr) << source << " belongs to no subsystem of the table";
    std::ifstream file(entry.path());
    std::string line;
    while (std::getline(file, line)) {
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      ++checked;
      EXPECT_TRUE(allows(*direction, match[1].str()))
          << source << " may not include " << match[1].str();
    }
  }
  EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace tivelka

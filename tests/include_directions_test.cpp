// The folders below src/ are layers. Each folder may include its own headers and
// those of the folders listed for it here, nothing else: the plain shared data at the
// bottom, the platform above it, then the pure cores, the screen toolkit, each
// subsystem's screens, the command line and the shell on top. The table itself must
// hold no cycle, so no include can ever run back up a layer.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace tivelka {
namespace {

using Folders = std::set<std::string>;

const Folders kFiles = {"files/host", "files/dos", "files/formats"};
const Folders kCores = {"base", "platform", "machine", "translate", "editor", "files/host",
                        "files/dos", "files/formats"};
const Folders kScreens = {"ui", "screens/files", "screens/editor", "screens/translate",
                          "screens/machine", "screens/help"};

Folders joined(std::initializer_list<Folders> parts) {
  Folders all;
  for (const Folders& part : parts) all.insert(part.begin(), part.end());
  return all;
}

// Every folder below src/ and the folders it may include besides itself.
const std::map<std::string, Folders>& layers() {
  static const std::map<std::string, Folders> table = {
      // Code page 866, keys, screen cells, the source text's form: plain data for all.
      {"base", {}},
      // The console layer, the headless back end, the probe, the emergency clean-up.
      {"platform", {"base"}},
      // Escape sequences in both directions, shared by the terminal and the browser.
      {"platform/sequences", {"base", "platform"}},
      {"platform/terminal", {"base", "platform", "platform/sequences"}},
      {"platform/web", {"base", "platform", "platform/sequences"}},
      // The pure cores.
      {"machine", {"base"}},
      {"translate", {"base", "machine"}},
      // Host I/O names the temporary file it writes to the emergency clean-up.
      {"files/host", {"base", "platform"}},
      {"files/dos", {"base", "files/host"}},
      {"files/formats", {"base", "platform", "machine", "files/host", "files/dos"}},
      {"files/web", {"base", "files/host"}},
      // The spreadsheet file, through a library the browser build has not.
      {"files/terminal", {"base", "platform", "files/host"}},
      {"editor", {"base", "files/host"}},
      // The screen toolkit sees the console only.
      {"ui", {"base", "platform"}},
      // The screens, each above the cores it shows.
      {"screens/files", joined({{"base", "platform", "machine", "ui"}, kFiles})},
      {"screens/editor", joined({{"base", "platform", "editor", "ui", "screens/files"}, kFiles})},
      {"screens/translate", {"base", "platform", "machine", "translate", "editor", "ui"}},
      {"screens/machine",
       {"base", "platform", "machine", "translate", "editor", "ui", "screens/translate"}},
      {"screens/help", {"base", "platform", "machine", "translate", "ui"}},
      // The command line.
      {"batch", joined({{"base", "platform", "machine", "translate", "editor", "files/terminal"}, kFiles})},
      // The shell, and the two programs built on it.
      {"shell", joined({kCores, kScreens})},
      {"shell/terminal",
       joined({kCores, kScreens, {"shell", "batch", "platform/sequences", "platform/terminal"}})},
      {"shell/web",
       joined({kCores, kScreens, {"shell", "platform/sequences", "platform/web", "files/web"}})},
  };
  return table;
}

const std::filesystem::path& sourceRoot() {
  static const std::filesystem::path root = std::filesystem::path(TIVELKA_SOURCE_DIR) / "src";
  return root;
}

std::string folderOf(const std::string& path) {
  return std::filesystem::path(path).parent_path().generic_string();
}

TEST(IncludeDirections, EverySourceIncludesOnlyTheFoldersBelowItsOwn) {
  const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
  int checked = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(sourceRoot())) {
    if (!entry.is_regular_file()) continue;
    const std::string source =
        std::filesystem::relative(entry.path(), sourceRoot()).generic_string();
    const auto layer = layers().find(folderOf(source));
    ASSERT_NE(layer, layers().end()) << source << " lies in a folder that has no layer";
    std::ifstream file(entry.path());
    std::string line;
    while (std::getline(file, line)) {
      std::smatch match;
      if (!std::regex_search(line, match, include)) continue;
      ++checked;
      const std::string folder = folderOf(match[1].str());
      EXPECT_TRUE(folder == layer->first || layer->second.count(folder) == 1)
          << source << " may not include " << match[1].str();
    }
  }
  EXPECT_GT(checked, 100);
}

TEST(IncludeDirections, TheLayersFormNoCycle) {
  std::map<std::string, int> state;  // 1 while being visited, 2 when done
  std::function<void(const std::string&, std::string)> visit = [&](const std::string& folder,
                                                                    std::string path) {
    path += folder;
    ASSERT_NE(state[folder], 1) << "cycle: " << path;
    if (state[folder] == 2) return;
    state[folder] = 1;
    const auto layer = layers().find(folder);
    ASSERT_NE(layer, layers().end()) << folder << " is allowed but is no layer";
    for (const std::string& below : layer->second) visit(below, path + " -> ");
    state[folder] = 2;
  };
  for (const auto& layer : layers()) visit(layer.first, "");
}

TEST(IncludeDirections, EveryLayerIsAFolder) {
  for (const auto& layer : layers())
    EXPECT_TRUE(std::filesystem::is_directory(sourceRoot() / layer.first)) << layer.first;
}

}  // namespace
}  // namespace tivelka

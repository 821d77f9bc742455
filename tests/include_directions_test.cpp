// The folders below src/ are layers. Each folder may include its own headers and
// those of the folders its row of the layout table names, nothing else. The table is
// the one in docs/developing.md ("Layout"), read from there, so that the document and
// this check can never say two things: every word of its last column must be a
// folder of the table, `screens/*`, "what `X` may" or "nothing". The table itself
// must hold no cycle, so no include can ever run back up a layer.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tivelka {
namespace {

using Folders = std::set<std::string>;

// One row of the table as written: the folder below src/, and the names of its last
// column, each a folder, a `FOLDER/*` or a "what `FOLDER` may".
struct Row {
  std::string folder;
  std::vector<std::string> names;
};

struct LayoutTable {
  std::map<std::string, Folders> layers;  // every folder and those it may include
  std::vector<std::string> faults;        // what could not be read, one line each
};

const std::string kHeader = "| folder | what it holds | may include |";

std::vector<std::string> cellsOf(const std::string& line) {
  std::vector<std::string> cells;
  std::string cell;
  for (std::size_t at = 1; at < line.size(); ++at) {
    if (line[at] != '|') {
      cell += line[at];
      continue;
    }
    const std::size_t first = cell.find_first_not_of(' ');
    cells.push_back(first == std::string::npos ? "" : cell.substr(first, cell.find_last_not_of(' ') - first + 1));
    cell.clear();
  }
  return cells;
}

// "`a`, `b` and what `c` may" as its names; "nothing" as none.
std::vector<std::string> namesOf(std::string cell) {
  if (cell == "nothing") return {};
  std::vector<std::string> names;
  const std::size_t lastAnd = cell.rfind(" and ");
  if (lastAnd != std::string::npos) cell.replace(lastAnd, 5, ", ");
  std::istringstream parts(cell);
  for (std::string name; std::getline(parts, name, ',');) {
    name.erase(0, name.find_first_not_of(' '));
    names.push_back(name);
  }
  return names;
}

std::vector<Row> rowsOf(std::istream& document, std::vector<std::string>& faults) {
  std::vector<Row> rows;
  std::string line;
  while (std::getline(document, line) && line != kHeader) {
  }
  if (!document) {
    faults.push_back("no table headed \"" + kHeader + "\"");
    return rows;
  }
  std::getline(document, line);  // the line under the header
  const std::regex folderCell("^`src/([a-z/]+)`$");
  while (std::getline(document, line) && line.starts_with("|")) {
    const std::vector<std::string> cells = cellsOf(line);
    std::smatch folder;
    if (cells.size() != 3 || !std::regex_match(cells[0], folder, folderCell)) {
      faults.push_back("a row that is not `src/FOLDER` | what | may include: " + line);
      continue;
    }
    rows.push_back(Row{folder[1].str(), namesOf(cells[2])});
  }
  return rows;
}

// The folders a row may include, its names resolved against the whole table.
Folders resolved(const std::map<std::string, std::vector<std::string>>& written,
                 const std::string& folder, std::vector<std::string>& faults,
                 std::set<std::string> resolving = {}) {
  Folders allowed;
  if (!resolving.insert(folder).second) {
    faults.push_back("\"what `" + folder + "` may\" names itself");
    return allowed;
  }
  const std::regex plain("^`([a-z/]+)`$"), below("^`([a-z]+)/\\*`$"), what("^what `([a-z/]+)` may$");
  for (const std::string& name : written.at(folder)) {
    std::smatch match;
    if (std::regex_match(name, match, plain) && written.count(match[1]) == 1) {
      allowed.insert(match[1]);
    } else if (std::regex_match(name, match, below)) {
      const std::string prefix = match[1].str() + "/";
      bool found = false;
      for (const auto& row : written) {
        if (!row.first.starts_with(prefix)) continue;
        allowed.insert(row.first);
        found = true;
      }
      if (!found) faults.push_back(folder + ": " + name + " names no folder of the table");
    } else if (std::regex_match(name, match, what) && written.count(match[1]) == 1) {
      const Folders inherited = resolved(written, match[1], faults, resolving);
      allowed.insert(inherited.begin(), inherited.end());
    } else {
      faults.push_back(folder + ": \"" + name + "\" is not a folder of the table");
    }
  }
  return allowed;
}

LayoutTable layoutTableOf(std::istream& document) {
  LayoutTable table;
  std::map<std::string, std::vector<std::string>> written;
  for (Row& row : rowsOf(document, table.faults))
    if (!written.emplace(row.folder, std::move(row.names)).second)
      table.faults.push_back("two rows for " + row.folder);
  for (const auto& row : written) table.layers[row.first] = resolved(written, row.first, table.faults);
  return table;
}

const LayoutTable& layoutTable() {
  static const LayoutTable table = [] {
    std::ifstream document(std::filesystem::path(TIVELKA_SOURCE_DIR) / "docs" / "developing.md");
    return layoutTableOf(document);
  }();
  return table;
}

const std::map<std::string, Folders>& layers() { return layoutTable().layers; }

const std::filesystem::path& sourceRoot() {
  static const std::filesystem::path root = std::filesystem::path(TIVELKA_SOURCE_DIR) / "src";
  return root;
}

std::string folderOf(const std::string& path) {
  return std::filesystem::path(path).parent_path().generic_string();
}

TEST(IncludeDirections, TheDocumentsTableIsReadWhole) {
  for (const std::string& fault : layoutTable().faults) ADD_FAILURE() << fault;
  EXPECT_GT(layers().size(), 10u);
}

// The reading itself: each way of naming folders, and what the table refuses.
TEST(IncludeDirections, TheTableNamesFoldersInFewWaysAndRefusesOtherWords) {
  const std::string head = "intro\n" + kHeader + "\n|---|---|---|\n";
  std::istringstream good(head +
                          "| `src/base` | data | nothing |\n"
                          "| `src/ui` | screens | `base` |\n"
                          "| `src/screens/a` | one | `base` and `ui` |\n"
                          "| `src/screens/b` | two | `ui`, `base` and `screens/a` |\n"
                          "| `src/shell` | top | `screens/*` |\n"
                          "| `src/shell/web` | entry | `shell` and what `shell` may |\n"
                          "\nafter the table | not a row |\n");
  const LayoutTable table = layoutTableOf(good);
  EXPECT_EQ(table.faults, std::vector<std::string>{});
  const std::map<std::string, Folders> expected = {
      {"base", {}},
      {"ui", {"base"}},
      {"screens/a", {"base", "ui"}},
      {"screens/b", {"base", "ui", "screens/a"}},
      {"shell", {"screens/a", "screens/b"}},
      {"shell/web", {"shell", "screens/a", "screens/b"}},
  };
  EXPECT_EQ(table.layers, expected);

  const struct {
    const char* rows;
    const char* fault;
  } refused[] = {
      {"| `src/base` | data | the cores |\n", "\"the cores\" is not a folder"},
      {"| `src/base` | data | `machine` |\n", "\"`machine`\" is not a folder"},
      {"| `src/base` | data | `screens/*` |\n", "names no folder"},
      {"| `src/base` | data | what `base` may |\n", "names itself"},
      {"| `src/base` | data | nothing |\n| `src/base` | again | nothing |\n", "two rows"},
      {"| base | data | nothing |\n", "a row that is not"},
  };
  for (const auto& entry : refused) {
    std::istringstream document(head + entry.rows);
    const LayoutTable faulty = layoutTableOf(document);
    ASSERT_EQ(faulty.faults.size(), 1u) << entry.rows;
    EXPECT_NE(faulty.faults[0].find(entry.fault), std::string::npos) << faulty.faults[0];
  }
  std::istringstream headless("| `src/base` | data | nothing |\n");
  EXPECT_EQ(layoutTableOf(headless).faults, std::vector<std::string>{"no table headed \"" + kHeader + "\""});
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

// The build's folder lists keep up with the tree: a folder with sources that no list
// names, or a listed folder that is gone, stops the configure step with a message
// naming it. Each case configures a copy of the build files over a tree of empty
// files laid out as src/ and tests/ are, with one change.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "support/temporary_directory.h"

namespace tivelka {
namespace {

namespace fs = std::filesystem;
using test::contentOf;

// The build files and, as empty files, every .cpp and .h below src/ and tests/.
void copyLayout(const fs::path& to) {
  const fs::path from = TIVELKA_SOURCE_DIR;
  fs::create_directories(to / "tools");
  fs::copy_file(from / "CMakeLists.txt", to / "CMakeLists.txt");
  fs::copy_file(from / "tools/source_folders.cmake", to / "tools/source_folders.cmake");
  for (const char* top : {"src", "tests"}) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(from / top)) {
      const fs::path extension = entry.path().extension();
      if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h")) continue;
      const fs::path copy = to / fs::relative(entry.path(), from);
      fs::create_directories(copy.parent_path());
      test::writeFile(copy.string(), "");
    }
  }
}

TEST(FolderLists, TheConfigureStepStopsAtAFolderTheListsDoNotKnow) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;
    std::string message;
  } const cases[] = {
      {"a new back end's folder in no list",
       [](const fs::path& tree) {
         fs::create_directories(tree / "src/platform/sdl");
         test::writeFile((tree / "src/platform/sdl/sdl_backend.h").string(), "");
       },
       "src/platform/sdl: a folder with sources that no folder list in"},
      {"a folder of tests in no list",
       [](const fs::path& tree) {
         fs::create_directories(tree / "tests/platform/sdl");
         test::writeFile((tree / "tests/platform/sdl/sdl_backend_test.cpp").string(), "");
       },
       "tests/platform/sdl: a folder with sources that no folder list in"},
      {"a listed folder that is gone",
       [](const fs::path& tree) { fs::remove_all(tree / "src/ui"); },
       "src/ui, named in a folder list of CMakeLists.txt, is not there"},
      {"a file marked for the terminal build only that is gone",
       [](const fs::path& tree) { fs::remove(tree / "tests/shell/file_size_limit_test.cpp"); },
       "tests/shell/file_size_limit_test.cpp, named in a folder list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TemporaryDirectory dir;
    const fs::path tree = dir.root() / "tree";
    copyLayout(tree);
    c.change(tree);
    const std::string err = dir.path("err");
    const std::string command = "timeout 120 cmake -S '" + tree.string() + "' -B '" +
                                (dir.root() / "build").string() + "' >/dev/null 2>'" + err + "'";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0);
    // CMake folds a long message over lines.
    std::string said = contentOf(err);
    for (char& byte : said)
      if (byte == '\n') byte = ' ';
    std::string folded;
    for (char byte : said)
      if (byte != ' ' || folded.empty() || folded.back() != ' ') folded += byte;
    EXPECT_NE(folded.find(c.message), std::string::npos) << said;
  }
}

}  // namespace
}  // namespace tivelka

// The example programs of examples/ for a first lesson: each is stored as the editor
// stores a source text under a name the file dialogs list, and each translates and
// runs to the board lines and the end its header comment promises.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "files/dos/dos_names.h"
#include "files/formats/source_format.h"
#include "batch/batch_command_fixture.h"

namespace tivelka {
namespace {

namespace fs = std::filesystem;
using test::contentOf;
using test::Outcome;

const fs::path kExamples = fs::path(TIVELKA_SOURCE_DIR) / "examples";
constexpr std::size_t kEditorCapacity = 20000;

struct Example {
  const char* name;
  const char* keys;  // what the program reads with IN, or null
  int exitStatus;
  const char* board;
  const char* message;  // the run's last line on standard error
};

const Example kExamplePrograms[] = {
    {"SUMMA.ZKS", "35", 0, "8\n", "Ошибок нет."},
    {"CIKL.ZKS", nullptr, 0, "1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n", "Ошибок нет."},
    {"MAKSIMUM.ZKS", nullptr, 0, "42\n", "Ошибок нет."},
    {"UMNOZH.ZKS", nullptr, 0, "42\n42\n", "Ошибок нет."},
    {"VESCH.ZKS", nullptr, 0, "25e-1\n28e-1\n10e0\n25e-2\n25e6\n", "Ошибок нет."},
    {"BITY.ZKS", nullptr, 0,
     "000000101101\n000001011010\n000000010110\n000000000110\n100000000110\n011111111001\n7F9\n",
     "Ошибок нет."},
    {"TABLO.ZKS", "A", 0, "111\n222\n333\n65\n", "Ошибок нет."},
    {"PEREPOLN.ZKS", nullptr, 2, "1\n2\n4\n8\n16\n32\n64\n128\n256\n512\n1024\n", "Переполнение!"},
    {"DELENIE.ZKS", nullptr, 3, "50e-2\n", "Деление на ноль!"},
    {"SAMOMOD.ZKS", nullptr, 0, "35\n016\n", "Ошибок нет."},
};

class ExampleProgramsTest : public test::BatchCommandTest {};

TEST_F(ExampleProgramsTest, EveryExampleIsInTheTable) {
  std::set<std::string> listed, stored;
  for (const Example& example : kExamplePrograms) listed.insert(example.name);
  for (const fs::directory_entry& entry : fs::directory_iterator(kExamples))
    if (entry.is_regular_file()) stored.insert(entry.path().filename().string());
  EXPECT_EQ(stored, listed);
}

TEST_F(ExampleProgramsTest, EachIsStoredAsTheEditorStoresASource) {
  for (const Example& example : kExamplePrograms) {
    SCOPED_TRACE(example.name);
    EXPECT_EQ(dosNameOfHostName(example.name), std::string(example.name));  // listed as it is
    std::string bytes = contentOf((kExamples / example.name).string());
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(bytes.back(), '\x1a');
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\x1a'), 1);
    // Saving again what the editor opened gives the same bytes: CR LF breaks only.
    std::optional<std::string> text = sourceTextOfFile(bytes, kEditorCapacity);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text + '\x1a', bytes);
    // A header comment in Russian (code page 866 letters) that names the file.
    std::string header = bytes.substr(0, bytes.find('\r'));
    EXPECT_TRUE(header.starts_with("; " + std::string(example.name) + ":")) << header;
    EXPECT_TRUE(std::any_of(header.begin(), header.end(),
                            [](char c) { return static_cast<unsigned char>(c) >= 0x80; }));
  }
}

TEST_F(ExampleProgramsTest, EachRunsToItsBoardLines) {
  for (const Example& example : kExamplePrograms) {
    SCOPED_TRACE(example.name);
    std::string source = put(example.name, contentOf((kExamples / example.name).string()));
    Outcome translated = tivelka({"asm", source, "-o", path("PROG.ZKB")});
    EXPECT_EQ(translated.exitStatus, 0) << translated.err;
    std::vector<std::string> arguments = {"run", source, "--max-steps", "100000"};
    if (example.keys) arguments.insert(arguments.end(), {"--input", example.keys});
    Outcome run = tivelka(arguments);
    EXPECT_EQ(run.exitStatus, example.exitStatus) << run.err;
    EXPECT_EQ(run.out, example.board);
    EXPECT_EQ(run.err, std::string(example.message) + "\n");
  }
}

}  // namespace
}  // namespace tivelka

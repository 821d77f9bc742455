// A million random keys through the whole system: every key loop, menu, dialog and
// box meets them. The exit question is always answered No, so the run ends when the
// keys do. After every key the text editor's record keeps its invariants, the window
// stack never runs out of room (a window left open would pile up until it did), and
// no file appears outside drive C:.
//
// The keys are shared out among runs of their own seeds, each a test case of its own,
// so that they run side by side. TIVELKA_RANDOM_KEYS sets the number of keys of all
// the runs together for a longer soak:
//   TIVELKA_RANDOM_KEYS=100000000 ctest --test-dir build/test -R RandomKeys -j8

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>

#include "editor/source_editor.h"
#include "base/cp866.h"
#include "platform/headless_backend.h"
#include "shell/system.h"
#include "support/fake_hardware_probe.h"
#include "support/temporary_directory.h"

namespace tivelka {
namespace {

namespace fs = std::filesystem;

constexpr int64_t kDefaultKeys = 1'000'000;
constexpr uint32_t kSeeds[] = {20240611, 31337, 271828, 314159, 577215, 141421, 173205, 161803};

// The keys of all the runs together, from TIVELKA_RANDOM_KEYS or the default; nothing
// when the variable holds no positive number.
std::optional<int64_t> keysInAll() {
  const char* set = std::getenv("TIVELKA_RANDOM_KEYS");
  if (set == nullptr) return kDefaultKeys;
  char* end = nullptr;
  const long long keys = std::strtoll(set, &end, 10);
  if (end == set || *end != '\0' || keys <= 0) return std::nullopt;
  return keys;
}

Key randomKey(std::mt19937& random) {
  static constexpr Key kNamed[] = {
      keys::kEnter, keys::kEsc,   keys::kTab,  keys::kBackspace, keys::kUp,    keys::kDown,
      keys::kLeft,  keys::kRight, keys::kHome, keys::kEnd,       keys::kPgUp,  keys::kPgDn,
      keys::kIns,   keys::kDel,   keys::kCtrlIns, keys::kCtrlDel, keys::kCtrlPgUp,
      keys::kCtrlPgDn, keys::kShiftF2, keys::kAltX};
  const int choice = int(random() % 100);
  if (choice < 35) return keys::typed(uint8_t(0x20 + random() % 0xE0));
  if (choice < 50) {
    Key key{0, uint8_t(scan::kF1 + random() % 10)};
    if (random() % 3 == 0) key.scanCode = uint8_t(scan::kAlt1 + random() % 10);  // Alt-digit
    return key;
  }
  Key key = kNamed[random() % std::size(kNamed)];
  if (random() % 4 == 0) key.shift = true;
  return key;
}

// Random keys, except that the exit question is answered No at once.
class RandomKeyboard : public HeadlessBackend {
 public:
  RandomKeyboard(const SourceEditor& editor, const WindowStack& stack, uint32_t seed,
                 int64_t keys)
      : editor_(editor), stack_(stack), random_(seed), keys_(keys), left_(keys) {}

  bool keyWaiting() override { return left_ > 0; }
  Key takeKey() override {
    HeadlessBackend::keyWaiting();  // the fake clock moves on
    if (left_ == 0) throw KeyScriptExhausted();
    --left_;
    checkInvariants();
    if (exitQuestionShown()) return keys::kEsc;
    return randomKey(random_);
  }
  int64_t keysLeft() const { return left_; }
  int exitQuestions() const { return exitQuestions_; }
  std::string fault;

 private:
  void checkInvariants() {
    if (!fault.empty()) return;
    fault = invariantFault(editor_);
    if (stack_.refusalOutstanding()) fault += " the window stack ran out of room";
    if (!fault.empty()) fault += " after key " + std::to_string(keys_ - left_);
  }
  bool exitQuestionShown() {
    constexpr std::string_view question = "закончить работу"_cp866;
    std::string rows;
    for (int cell = 8 * kScreenColumns; cell < 16 * kScreenColumns; ++cell)
      rows += static_cast<char>(screen()[cell] & 0xFF);
    const bool shown = rows.find(question) != std::string::npos;
    exitQuestions_ += shown;
    return shown;
  }

  const SourceEditor& editor_;
  const WindowStack& stack_;
  std::mt19937 random_;
  const int64_t keys_;
  int64_t left_;
  int exitQuestions_ = 0;
};

std::set<std::string> entriesOf(const fs::path& directory) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory))
    names.insert(entry.path().filename().string());
  return names;
}

class RandomKeys : public ::testing::TestWithParam<uint32_t> {};

TEST_P(RandomKeys, ThroughTheWholeSystem) {
  const std::optional<int64_t> inAll = keysInAll();
  ASSERT_TRUE(inAll) << "TIVELKA_RANDOM_KEYS must be a number of keys above 0";
  const int64_t runs = std::size(kSeeds);
  const int64_t keys = (*inAll + runs - 1) / runs;
  test::TemporaryDirectory root;
  const fs::path drive = root.root() / "C";
  fs::create_directories(drive / "SUB");
  std::string table;
  for (int cell = 0; cell < kScreenCells; ++cell) {
    table += static_cast<char>((2 * cell) & 0xFF);
    table += static_cast<char>((2 * cell) >> 8);
  }
  test::writeFile((drive / "RANDOM.ZKR").string(), table);
  test::writeFile((drive / "PROG.ZKB").string(), std::string(512, '\x01'));
  const fs::path previous = fs::current_path();
  fs::current_path(drive);

  // The application's records must outlive the back end's checks of them.
  struct Run {
    Run(uint32_t seed, int64_t keys)
        : backend(app.sourceEditor, app.windowStack, seed, keys), app(backend) {}
    // Declared first, built after the application it reads.
    RandomKeyboard backend;
    Application app;
  };
  auto run = std::make_unique<Run>(GetParam(), keys);
  run->app.directories = {makeDirectorySetting("C:\\"), makeDirectorySetting("C:\\SUB\\")};
  test::FakeProbe probe;
  EXPECT_THROW(runSystem(run->app, probe, "no-data-directory"), KeyScriptExhausted);
  fs::current_path(previous);

  EXPECT_EQ(run->backend.fault, "");
  EXPECT_EQ(run->backend.keysLeft(), 0);
  EXPECT_GT(run->backend.exitQuestions(), 0);
  EXPECT_EQ(entriesOf(root.root()), std::set<std::string>{"C"});
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomKeys, ::testing::ValuesIn(kSeeds),
                         [](const ::testing::TestParamInfo<uint32_t>& seed) {
                           return "Seed" + std::to_string(seed.param);
                         });

}  // namespace
}  // namespace tivelka

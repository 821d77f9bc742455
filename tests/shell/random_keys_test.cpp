// A million random keys through the whole system: every key loop, menu, dialog and
// box meets them. The exit question is always answered No, so the run ends when the
// keys do. After every key the text editor's record keeps its invariants, the window
// stack never runs out of room (a window left open would pile up until it did), and
// no file appears outside drive C:.

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <set>

#include "editor/source_editor.h"
#include "base/cp866.h"
#include "platform/headless_backend.h"
#include "shell/system.h"
#include "support/fake_hardware_probe.h"
#include "support/temporary_directory.h"

namespace tivelka {
namespace {

namespace fs = std::filesystem;

constexpr int kKeys = 1'000'000;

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
class RandomKeys : public HeadlessBackend {
 public:
  RandomKeys(const SourceEditor& editor, const WindowStack& stack)
      : editor_(editor), stack_(stack) {}

  bool keyWaiting() override { return left_ > 0; }
  Key takeKey() override {
    HeadlessBackend::keyWaiting();  // the fake clock moves on
    if (left_ == 0) throw KeyScriptExhausted();
    --left_;
    checkInvariants();
    if (exitQuestionShown()) return keys::kEsc;
    return randomKey(random_);
  }
  int keysLeft() const { return left_; }
  int exitQuestions() const { return exitQuestions_; }
  std::string fault;

 private:
  void checkInvariants() {
    if (!fault.empty()) return;
    fault = invariantFault(editor_);
    if (stack_.refusalOutstanding()) fault += " the window stack ran out of room";
    if (!fault.empty()) fault += " after key " + std::to_string(kKeys - left_);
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
  std::mt19937 random_{20240611};
  int left_ = kKeys;
  int exitQuestions_ = 0;
};

std::set<std::string> entriesOf(const fs::path& directory) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory))
    names.insert(entry.path().filename().string());
  return names;
}

TEST(RandomKeys, AMillionKeysThroughTheWholeSystem) {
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
    Run() : backend(app.sourceEditor, app.windowStack), app(backend) {}
    // Declared first, built after the application it reads.
    RandomKeys backend;
    Application app;
  };
  auto run = std::make_unique<Run>();
  run->app.directories = {makeDirectorySetting("C:\\"), makeDirectorySetting("C:\\SUB\\")};
  test::FakeProbe probe;
  EXPECT_THROW(runSystem(run->app, probe, "no-data-directory"), KeyScriptExhausted);
  fs::current_path(previous);

  EXPECT_EQ(run->backend.fault, "");
  EXPECT_EQ(run->backend.keysLeft(), 0);
  EXPECT_GT(run->backend.exitQuestions(), 0);
  EXPECT_EQ(entriesOf(root.root()), std::set<std::string>{"C"});
}

}  // namespace
}  // namespace tivelka

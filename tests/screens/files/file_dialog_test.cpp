#include "screens/files/file_dialog.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <set>

#include "base/cp866.h"
#include "support/browser_build.h"
#include "support/faulty_file_system.h"
#include "support/temporary_directory.h"
#include "ui/dialog_screen.h"

namespace tivelka {
namespace {

namespace fs = std::filesystem;

using test::contentOf;
using test::repeated;
using test::rowAttrs;
using test::rowText;

std::string blanks(int count) { return std::string(count, ' '); }

// Sets a file's modification time to a moment of local time.
void setModified(const std::string& path, int year, int month, int day, int hour, int minute) {
  std::tm when{};
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_isdst = -1;
  const timespec stamp{std::mktime(&when), 0};
  const timespec times[2] = {stamp, stamp};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Every name below a directory, for checking that nothing was created or left.
std::set<std::string> treeOf(const fs::path& root) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    names.insert(fs::relative(entry.path(), root).string());
  return names;
}

struct FileDialogTest : test::DialogScreen {
  void SetUp() override {
    paintBlankBackground(0x1E);
    services.startupHostPath = dir.root().string();
  }

  // C:\ with two source texts, a subdirectory and entries that are never listed.
  void prepareDirectory() {
    dir.put("PROG.ZKS", std::string(1234, 'p'));
    setModified(dir.path("PROG.ZKS"), 1996, 3, 5, 14, 7);
    dir.put("alpha.zks", "alpha");
    setModified(dir.path("alpha.zks"), 2001, 12, 24, 0, 30);
    dir.put("NOTES.TXT", "notes");
    dir.put(".hidden.zks", "");
    dir.put("long name.zks", "");
    fs::create_directory(dir.path("SUB"));
    dir.put("SUB/INNER.ZKS", "inner");
    setModified(dir.path("SUB"), 2024, 7, 1, 12, 0);
  }

  std::optional<std::string> run(FileDialogMode mode, bool source = true) {
    const FileDialogSpec spec = source ? sourceFileDialog(mode, settings, name, directory)
                                       : codeFileDialog(mode, settings, name, directory);
    std::optional<std::string> chosen = runFileDialog(windows, *files, services, spec);
    EXPECT_TRUE(services.currentDirectory.isRoot());
    EXPECT_EQ(screen(), background);
    EXPECT_EQ(console.window(), stateBefore);
    EXPECT_TRUE(stack.empty());
    return chosen;
  }

  // Whether the DOS error box showed this code's message at any key wait.
  bool showedError(DosErrorCode code, std::size_t firstKey = 0) const {
    const std::string message = cp866ToUtf8(dosErrorMessage(code));
    for (std::size_t key = firstKey; key < keyWaits(); ++key) {
      const std::string row = rowText(frameAtKey(key).screen, 11, 12, 40);
      if (row.rfind(message, 0) == 0 && row.find_first_not_of(' ', message.size()) == std::string::npos)
        return true;
    }
    return false;
  }
  bool showedAnyError(std::size_t firstKey = 0) const {
    for (std::size_t key = firstKey; key < keyWaits(); ++key)
      if (rowAttrs(frameAtKey(key).screen, 11, 12, 40) == "4Fx40") return true;
    return false;
  }

  test::TemporaryDirectory dir;
  FileServices services;
  DirectorySettings settings;  // directories that do not exist: the dialogs start in C:\.
  std::string name = "NONAME.ZKS";
  DirectorySetting directory{};
  PosixFileSystem posix;
  FileSystem* files = &posix;
};


// The open dialog over C:\ as a whole screen at the first key: the pattern in the
// name field, the files and the directory in the list, the first entry's information.
TEST_F(FileDialogTest, TheOpenDialogAsAWholeScreen) {
  SKIP_WHERE_THE_BROWSER_BUILD_CANNOT("needs modification times that the test sets");
  prepareDirectory();
  backend.typeScript("{Tab}{Down}{Down}{Tab}{Tab}{Esc}");
  EXPECT_FALSE(run(FileDialogMode::open));
  ASSERT_EQ(keyWaits(), 6u);

  const std::string side = "║";
  const std::string rows[] = {
      "╔" + repeated("═", 16) + " Открыть файл " + repeated("═", 18) + "╗  ",
      side + blanks(48) + side + "  ",
      side + "  Имя" + blanks(43) + side + "  ",
      side + "   *.ZKS" + blanks(27) + "  Открыть  ▄ " + side + "  ",
      side + blanks(36) + repeated("▀", 11) + " " + side + "  ",
      side + "  Файлы" + blanks(41) + side + "  ",
      side + "   ALPHA.ZKS     │" + blanks(17) + "  Отмена   ▄ " + side + "  ",
      side + "   PROG.ZKS      │" + blanks(18) + repeated("▀", 11) + " " + side + "  ",
      side + "   SUB\\          │" + blanks(30) + side + "  ",
  };
  const ShownFrame& first = frameAtKey(0);
  for (int row = 3; row <= 11; ++row)
    EXPECT_EQ(rowText(first.screen, row, 7, 52), rows[row - 3]) << row;
  const std::string emptyListRow = side + blanks(17) + "│" + blanks(30) + side + "  ";
  for (int row = 12; row <= 16; ++row) EXPECT_EQ(rowText(first.screen, row, 7, 52), emptyListRow) << row;
  EXPECT_EQ(rowText(first.screen, 17, 7, 52),
            side + "  ◄■" + repeated("▒", 28) + "►" + blanks(15) + side + "  ");
  EXPECT_EQ(rowText(first.screen, 19, 7, 52), side + " C:\\" + blanks(44) + side + "  ");
  EXPECT_EQ(rowText(first.screen, 20, 7, 52),
            side + " ALPHA.ZKS" + blanks(4) + "        5 Dec 24, 2001    0:30am  " + side + "  ");
  EXPECT_EQ(rowText(first.screen, 21, 7, 52), "╚" + repeated("═", 48) + "╝  ");
  // Colours: the active label, the selected pattern, the list without the focus.
  EXPECT_EQ(rowAttrs(first.screen, 5, 8, 48), "70x2 7Ex1 7Fx2 70x43");
  EXPECT_EQ(rowAttrs(first.screen, 6, 8, 48), "70x2 12x1 2Fx5 1Fx24 12x1 70x2 20x2 2Ex1 20x8 70x2");
  EXPECT_EQ(rowAttrs(first.screen, 8, 8, 48), "70x2 7Ex1 70x45");
  EXPECT_EQ(rowAttrs(first.screen, 9, 8, 48), "70x2 3Ex15 31x1 30x15 70x2 20x2 2Ex1 20x8 70x2");
  EXPECT_EQ(rowAttrs(first.screen, 10, 8, 48), "70x2 30x15 31x1 30x15 70x15");
  EXPECT_EQ(rowAttrs(first.screen, 17, 8, 48), "70x2 13x31 70x15");
  EXPECT_EQ(rowAttrs(first.screen, 19, 8, 48), "13x48");
  EXPECT_EQ(rowAttrs(first.screen, 20, 8, 48), "13x48");
  expectBackgroundOutside(first.screen, makeRect(7, 3, 58, 22));
  EXPECT_TRUE(first.cursor.visible);
  EXPECT_EQ(first.cursor.column, 16);  // after *.ZKS
  EXPECT_EQ(first.cursor.row, 6);

  // In the list: the name field follows the selection, the label and the selected
  // entry show the focus, the information line describes the entry.
  const ShownFrame& inList = frameAtKey(1);
  EXPECT_FALSE(inList.cursor.visible);
  EXPECT_EQ(rowText(inList.screen, 6, 11, 29), "ALPHA.ZKS" + blanks(20));
  EXPECT_EQ(rowAttrs(inList.screen, 8, 8, 7), "70x2 7Ex1 7Fx4");
  EXPECT_EQ(rowAttrs(inList.screen, 9, 8, 18), "70x2 2Fx15 31x1");
  const ShownFrame& onFile = frameAtKey(2);
  EXPECT_EQ(rowText(onFile.screen, 20, 8, 48),
            " PROG.ZKS" + blanks(5) + "     1234 Mar  5, 1996    2:07pm  ");
  EXPECT_EQ(rowAttrs(onFile.screen, 9, 8, 18), "70x2 30x15 31x1");
  EXPECT_EQ(rowAttrs(onFile.screen, 10, 8, 18), "70x2 2Fx15 31x1");
  EXPECT_EQ(rowText(onFile.screen, 17, 10, 31), "◄" + repeated("▒", 14) + "■" + repeated("▒", 14) + "►");
  const ShownFrame& onDirectory = frameAtKey(3);
  EXPECT_EQ(rowText(onDirectory.screen, 6, 11, 29), "SUB\\*.ZKS" + blanks(20));
  EXPECT_EQ(rowText(onDirectory.screen, 20, 8, 48),
            " SUB" + blanks(10) + "Directory Jul  1, 2024    0:00pm  ");
  // Tab leaves the list with the selection shown without the focus.
  const ShownFrame& onOpen = frameAtKey(4);
  EXPECT_EQ(rowAttrs(onOpen.screen, 11, 8, 18), "70x2 3Ex15 31x1");
  EXPECT_EQ(rowAttrs(onOpen.screen, 8, 8, 7), "70x2 7Ex1 70x4");
  EXPECT_EQ(rowAttrs(onOpen.screen, 6, 43, 12), "1Fx2 1Bx1 1Fx8 70x1");
  EXPECT_EQ(backend.keysLeft(), 0u);
}

TEST_F(FileDialogTest, TheSaveDialogHasItsTitleAndLabelAndAnEmptyField) {
  prepareDirectory();
  backend.typeScript("{Esc}");
  EXPECT_FALSE(run(FileDialogMode::save));
  const ShownFrame& first = frameAtKey(0);
  EXPECT_EQ(rowText(first.screen, 3, 7, 50),
            "╔" + repeated("═", 15) + " Записать в файл " + repeated("═", 16) + "╗");
  EXPECT_EQ(rowText(first.screen, 5, 8, 48), "  Записать в файл" + blanks(31));
  EXPECT_EQ(rowText(first.screen, 6, 8, 33), blanks(33));
  EXPECT_EQ(first.cursor.column, 11);
}

// The list keys, seen as the entry at the top of the left column and the selected
// entry's name in the information line, over 40 files F00.ZKS to F39.ZKS.
TEST_F(FileDialogTest, ListKeysMoveTheSelectionAndTheView) {
  for (int i = 0; i < 40; ++i) dir.put("F" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".ZKS", "");
  struct Case {
    const char* keys;
    int top;
    int selected;
  } const cases[] = {
      {"", 0, 0},
      {"{Up}", 0, 0},
      {"{Down}{Down}{Up}", 0, 1},
      {"{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}"
       "{Down}", 1, 16},
      {"{Right}", 0, 8},
      {"{Right}{Right}", 8, 16},
      {"{Right}{Right}{Left}", 8, 8},
      {"{Right}{Right}{Left}{Left}", 0, 0},
      {"{Left}", 0, 0},
      {"{PgDn}", 16, 16},
      {"{PgDn}{PgDn}{PgDn}", 39, 39},
      {"{PgDn}{PgDn}{PgUp}", 16, 16},
      {"{CtrlPgDn}", 24, 39},
      {"{CtrlPgDn}{Right}", 24, 39},
      {"{CtrlPgDn}{Down}", 24, 39},
      {"{CtrlPgDn}{CtrlPgUp}", 0, 0},
      {"{Down}xyz{F1}", 0, 1},  // other keys are ignored
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    backend.typeScript(std::string("{Tab}") + c.keys + "{Esc}");
    const std::size_t before = keyWaits();
    EXPECT_FALSE(run(FileDialogMode::open));
    const ShownFrame& last = frameAtKey(keyWaits() - 1);
    ASSERT_GT(keyWaits(), before);
    auto twoDigits = [](int n) { return std::string(n < 10 ? "0" : "") + std::to_string(n); };
    EXPECT_EQ(rowText(last.screen, 9, 10, 15), " F" + twoDigits(c.top) + ".ZKS" + blanks(7));
    EXPECT_EQ(rowText(last.screen, 20, 9, 7), "F" + twoDigits(c.selected) + ".ZKS");
  }
}

// What a typed name leads to, with the files C:\ holds afterwards.
TEST_F(FileDialogTest, TypedNamesChooseCreateOrAreRefused) {
  SKIP_WHERE_THE_BROWSER_BUILD_CANNOT("needs FIFOs and modification times that the test sets");
  constexpr DosErrorCode kNone = -1;
  struct Case {
    const char* keys;  // a shown error takes a key of its own
    FileDialogMode mode;
    bool source;
    const char* chosen;     // the host file below C:, nullptr when nothing is chosen
    const char* name;       // the result name
    const char* directory;  // the result directory
    DosErrorCode shown;
    const char* created;    // a file that is new afterwards
  } const cases[] = {
      {"PROG{Enter}", FileDialogMode::open, true, "PROG.ZKS", "PROG.ZKS", "C:\\", kNone, nullptr},
      {"prog.zks{Enter}", FileDialogMode::open, true, "PROG.ZKS", "PROG.ZKS", "C:\\", kNone, nullptr},
      {"ALPHA{Enter}", FileDialogMode::open, true, "alpha.zks", "ALPHA.ZKS", "C:\\", kNone, nullptr},
      {"NEW{Enter}", FileDialogMode::open, true, "NEW.ZKS", "NEW.ZKS", "C:\\", kNone, "NEW.ZKS"},
      {"\xaf\xe0\xae\xa3{Enter}", FileDialogMode::open, true, "ПРОГ.ZKS", "ПРОГ.ZKS", "C:\\", kNone,
       "ПРОГ.ZKS"},
      {"NEW{Enter}{Esc}{Esc}", FileDialogMode::open, false, nullptr, nullptr, nullptr, 2, nullptr},
      {"NEW{Enter}", FileDialogMode::save, true, "NEW.ZKS", "NEW.ZKS", "C:\\", kNone, nullptr},
      {"PROG{Enter}", FileDialogMode::save, true, "PROG.ZKS", "PROG.ZKS", "C:\\", kNone, nullptr},
      {"SUB\\INNER{Enter}", FileDialogMode::open, true, "SUB/INNER.ZKS", "INNER.ZKS", "C:\\SUB\\",
       kNone, nullptr},
      {"C:\\SUB\\{Enter}{Enter}", FileDialogMode::open, true, "SUB/INNER.ZKS", "INNER.ZKS",
       "C:\\SUB\\", kNone, nullptr},
      {"SUB{Enter}{Enter}", FileDialogMode::open, true, "SUB/INNER.ZKS", "INNER.ZKS", "C:\\SUB\\",
       kNone, nullptr},
      {"SUB{Enter}{Down}{Enter}{Down}{Enter}", FileDialogMode::open, true, "PROG.ZKS", "PROG.ZKS",
       "C:\\", kNone, nullptr},  // INNER.ZKS, .., then C:\ again
      {"*.TXT{Enter}{Enter}", FileDialogMode::open, true, "NOTES.TXT", "NOTES.TXT", "C:\\", kNone,
       nullptr},
      {"{Tab}{Tab}{Enter}", FileDialogMode::open, true, "alpha.zks", "ALPHA.ZKS", "C:\\", kNone,
       nullptr},  // Открыть takes the name the list put into the field
      {"A:{Enter}{Esc}{Esc}", FileDialogMode::open, true, nullptr, nullptr, nullptr, 102, nullptr},
      {"AB:{Enter}{Esc}", FileDialogMode::open, true, nullptr, nullptr, nullptr, kNone, nullptr},
      {"X/Y{Enter}{Esc}{Esc}", FileDialogMode::open, true, nullptr, nullptr, nullptr, 60, nullptr},
      {"A.B.C{Enter}{Esc}{Esc}", FileDialogMode::save, true, nullptr, nullptr, nullptr, 60, nullptr},
      {"A B{Enter}{Esc}{Esc}", FileDialogMode::open, true, nullptr, nullptr, nullptr, 60, nullptr},
      {"TOOLONGNAME{Enter}{Esc}{Esc}", FileDialogMode::open, true, nullptr, nullptr, nullptr, 60, nullptr},
      {"..\\..{Enter}{Esc}{Esc}", FileDialogMode::open, true, nullptr, nullptr, nullptr, 3, nullptr},
      {"..{Enter}{Esc}{Esc}", FileDialogMode::open, true, nullptr, nullptr, nullptr, 3, nullptr},
      {"NOSUCH\\X{Enter}{Esc}{Esc}", FileDialogMode::open, true, nullptr, nullptr, nullptr, 3, nullptr},
      {"*.TOOLONG{Enter}{Esc}{Esc}", FileDialogMode::open, true, nullptr, nullptr, nullptr, 60, nullptr},
      {"FIFO{Enter}{Esc}{Esc}", FileDialogMode::open, true, nullptr, nullptr, nullptr, 5, nullptr},
      {"FIFO{Enter}{Esc}{Esc}", FileDialogMode::save, true, nullptr, nullptr, nullptr, 5, nullptr},
      {"DANGLING{Enter}{Esc}{Esc}", FileDialogMode::open, true, nullptr, nullptr, nullptr, 5, nullptr},
      {"DANGLING{Enter}{Esc}{Esc}", FileDialogMode::save, true, nullptr, nullptr, nullptr, 5, nullptr},
      {"{Esc}", FileDialogMode::open, true, nullptr, nullptr, nullptr, kNone, nullptr},
      // The program's own files in C:\ are refused in any case, elsewhere they are names.
      {"random.zkr{Enter}{Esc}{Esc}", FileDialogMode::save, true, nullptr, nullptr, nullptr, 60,
       nullptr},
      {"VROK.ZKR{Enter}{Esc}{Esc}", FileDialogMode::save, false, nullptr, nullptr, nullptr, 60,
       nullptr},
      {"C:\\Clip.Zkr{Enter}{Esc}{Esc}", FileDialogMode::save, true, nullptr, nullptr, nullptr, 60,
       nullptr},
      {"SUB\\..\\CLIP.ZKR{Enter}{Esc}{Esc}", FileDialogMode::save, true, nullptr, nullptr, nullptr,
       60, nullptr},
      {"SUB\\vrok.zkr{Enter}", FileDialogMode::save, true, "SUB/VROK.ZKR", "VROK.ZKR", "C:\\SUB\\",
       kNone, nullptr},
      {"{Tab}{Tab}{Tab}{Enter}", FileDialogMode::open, true, nullptr, nullptr, nullptr, kNone,
       nullptr},
      {"{Tab}{Tab}{Tab}{Tab}PROG{Enter}", FileDialogMode::open, true, "PROG.ZKS", "PROG.ZKS", "C:\\",
       kNone, nullptr},
  };
  prepareDirectory();
  ASSERT_EQ(::mkfifo(dir.path("FIFO.ZKS").c_str(), 0600), 0);
  fs::create_symlink("nowhere", dir.path("DANGLING.ZKS"));
  const std::set<std::string> tree = treeOf(dir.root());
  for (const Case& c : cases) {
    SCOPED_TRACE(cp866ToUtf8(c.keys) + (c.mode == FileDialogMode::save ? " save" : " open"));
    name = "NONAME.ZKS";
    directory = makeDirectorySetting("");
    backend.typeScript(c.keys);
    const std::size_t firstKey = keyWaits();
    std::optional<std::string> chosen;
    try {
      chosen = run(c.mode, c.source);
    } catch (const KeyScriptExhausted&) {
      FAIL() << "the dialog waited for more keys";
    }
    EXPECT_EQ(backend.keysLeft(), 0u);
    if (c.chosen) {
      ASSERT_TRUE(chosen);
      EXPECT_EQ(*chosen, dir.path(c.chosen));
      EXPECT_EQ(cp866ToUtf8(name), c.name);
      EXPECT_EQ(directoryText(directory), c.directory);
    } else {
      EXPECT_FALSE(chosen);
      EXPECT_EQ(name, "NONAME.ZKS");
    }
    EXPECT_EQ(showedAnyError(firstKey), c.shown != kNone);
    if (c.shown != kNone) {
      EXPECT_TRUE(showedError(c.shown, firstKey));
    }
    std::set<std::string> expected = tree;
    if (c.created) expected.insert(c.created);
    EXPECT_EQ(treeOf(dir.root()), expected);
    if (c.created) {
      EXPECT_EQ(contentOf(dir.path(c.created)), "");
      fs::remove(dir.path(c.created));
    }
    EXPECT_EQ(contentOf(dir.path("PROG.ZKS")), std::string(1234, 'p'));
  }
}

TEST_F(FileDialogTest, TheDialogStartsInTheSettingDirectoryWithOrWithoutABackslash) {
  prepareDirectory();
  for (const char* setting : {"C:\\SUB", "C:\\SUB\\", "c:\\sub", "SUB"}) {
    SCOPED_TRACE(setting);
    settings.sourceDirectory = makeDirectorySetting(setting);
    backend.typeScript("{Esc}");
    EXPECT_FALSE(run(FileDialogMode::open));
    const ShownFrame& shown = frameAtKey(keyWaits() - 1);
    EXPECT_EQ(rowText(shown.screen, 19, 8, 10), " C:\\SUB\\  ");
    EXPECT_EQ(rowText(shown.screen, 9, 10, 15), " INNER.ZKS     ");
    EXPECT_EQ(rowText(shown.screen, 10, 10, 15), " ..\\           ");
  }
}

// A directory without matching files lists its subdirectories only; an empty listing
// says "No files" and never takes the focus: Tab goes from the field to Открыть.
TEST_F(FileDialogTest, AnEmptyListingNeverTakesTheFocus) {
  fs::create_directories(dir.path("EMPTY/ONLY"));
  dir.put("EMPTY/NOTES.TXT", "");
  services.startupHostPath = dir.path("EMPTY");
  backend.typeScript("{Esc}");
  EXPECT_FALSE(run(FileDialogMode::open, false));
  EXPECT_EQ(rowText(frameAtKey(0).screen, 9, 10, 15), " ONLY\\" + blanks(9));
  EXPECT_EQ(rowText(frameAtKey(0).screen, 10, 10, 15), blanks(15));

  services.startupHostPath = dir.path("EMPTY/ONLY/");
  backend.typeScript("{Tab}{Right}{PgDn}{Tab}{Tab}{Esc}");
  const std::size_t first = keyWaits();
  EXPECT_FALSE(run(FileDialogMode::open, false));
  EXPECT_EQ(backend.keysLeft(), 0u);
  EXPECT_EQ(keyWaits(), first + 6);
  const ShownFrame& none = frameAtKey(first + 1);
  EXPECT_EQ(rowText(none.screen, 19, 8, 48), " C:\\" + blanks(44));
  EXPECT_EQ(rowText(none.screen, 20, 8, 48), " No files" + blanks(39));
  EXPECT_EQ(rowText(none.screen, 9, 10, 15), blanks(15));
  EXPECT_EQ(rowAttrs(none.screen, 6, 43, 12), "1Fx2 1Bx1 1Fx8 70x1");  // Открыть has the focus
}

// Every file operation of each way through the dialog fails in turn: the dialog either
// shows a message and stays open, or chooses a file that is really there; it never
// creates, truncates or leaves anything else, and always ends in C:\ again.
TEST_F(FileDialogTest, EachFailingFileOperationIsShownAndChangesNothing) {
  prepareDirectory();
  const std::set<std::string> tree = treeOf(dir.root());
  struct Case {
    const char* keys;
    FileDialogMode mode;
    const char* chosen;
    bool entersListedDirectory = false;  // which, failing, is passed over in silence
  } const cases[] = {
      {"PROG{Enter}", FileDialogMode::open, "PROG.ZKS"},
      {"NEW{Enter}", FileDialogMode::open, "NEW.ZKS"},
      {"PROG{Enter}", FileDialogMode::save, "PROG.ZKS"},
      {"NEW{Enter}", FileDialogMode::save, "NEW.ZKS"},
      {"{Tab}{Down}{Enter}", FileDialogMode::open, "PROG.ZKS"},
      {"{Tab}{Down}{Down}{Enter}{Enter}", FileDialogMode::open, "SUB/INNER.ZKS", true},
      {"SUB\\*.ZKS{Enter}{Enter}", FileDialogMode::save, "SUB/INNER.ZKS"},
  };
  for (const Case& c : cases)
    for (int errorNumber : {EIO, EACCES}) {
      bool injected = true;
      for (std::size_t failAt = 1; injected; ++failAt) {
        SCOPED_TRACE(std::string(c.keys) + " fails at " + std::to_string(failAt) + " with " +
                     std::to_string(errorNumber));
        test::ScreenFixture screen;
        test::FaultyFileSystem faulty{test::Fault(failAt, errorNumber)};
        FileServices services;
        services.startupHostPath = dir.root().string();
        std::string chosenName;
        DirectorySetting chosenDirectory{};
        const FileDialogSpec spec =
            sourceFileDialog(c.mode, settings, chosenName, chosenDirectory);
        // F1 is for a message at the start (a field ignores it).
        screen.backend.typeScript("{F1}" + std::string(c.keys) + "{Esc}{Esc}{Esc}{Esc}");
        std::optional<std::string> chosen;
        try {
          chosen = runFileDialog(screen.windows, faulty, services, spec);
        } catch (const KeyScriptExhausted&) {
          FAIL() << "the dialog waited for more keys";
        }
        injected = faulty.injected(0);
        EXPECT_TRUE(services.currentDirectory.isRoot());
        EXPECT_TRUE(screen.stack.empty());
        bool shown = false;
        for (std::size_t key = 0; key < screen.keyWaits(); ++key)
          shown = shown || rowAttrs(screen.frameAtKey(key).screen, 11, 12, 40) == "4Fx40";
        if (!injected) {
          EXPECT_EQ(chosen, dir.path(c.chosen));  // the way through without a failure
        } else if (chosen) {
          // A failure early on may lead the same keys elsewhere, but only to a file.
          const std::string below = fs::relative(*chosen, dir.root()).string();
          EXPECT_TRUE(tree.count(below) || below == "NEW.ZKS") << below;
          EXPECT_TRUE(c.mode == FileDialogMode::save || fs::is_regular_file(*chosen));
        } else {
          EXPECT_TRUE(shown || c.entersListedDirectory) << "a failure that nobody was told of";
        }
        std::set<std::string> expected = tree;
        const bool createdNew = chosen && c.mode == FileDialogMode::open &&
                                *chosen == dir.path("NEW.ZKS");
        if (createdNew) expected.insert("NEW.ZKS");
        EXPECT_EQ(treeOf(dir.root()), expected);
        if (createdNew) fs::remove(dir.path("NEW.ZKS"));
        EXPECT_EQ(contentOf(dir.path("PROG.ZKS")), std::string(1234, 'p'));
        EXPECT_EQ(contentOf(dir.path("SUB/INNER.ZKS")), "inner");
        ASSERT_LT(failAt, 200u);
      }
    }
}

// A listed directory that cannot be entered is passed over without a message; typed,
// its name still shows the error.
TEST_F(FileDialogTest, AListedDirectoryThatCannotBeEnteredIsPassedOverInSilence) {
  prepareDirectory();
  struct Case {
    const char* keys;
    bool shown;
  } const cases[] = {
      {"{Tab}{Down}{Down}{Enter}{Esc}", false},
      {"SUB\\*.ZKS{Enter}{Esc}{Esc}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // C:\ is listed twice (its lookup and its listing); the listing of SUB fails.
    test::FaultyFileSystem faulty{test::Fault(3, EACCES, FileOperation::list)};
    files = &faulty;
    backend.typeScript(c.keys);
    const std::size_t firstKey = keyWaits();
    EXPECT_FALSE(run(FileDialogMode::open));
    EXPECT_TRUE(faulty.injected(0));
    EXPECT_EQ(showedAnyError(firstKey), c.shown);
    EXPECT_EQ(backend.keysLeft(), 0u);
    files = &posix;
  }
}

// A file listed a moment ago that is gone when it is opened.
TEST_F(FileDialogTest, AFileThatVanishedSinceTheListingIsNotFound) {
  prepareDirectory();
  test::FaultyFileSystem vanishing{test::Fault(1, ENOENT, FileOperation::open)};
  files = &vanishing;
  backend.typeScript("{Tab}{Down}{Enter}{Esc}{Esc}");
  EXPECT_FALSE(run(FileDialogMode::open));
  EXPECT_TRUE(showedError(kErrorFileNotFound));
  EXPECT_EQ(backend.keysLeft(), 0u);
  // The list kept the focus: the Esc after the message ended the dialog from there.
  EXPECT_EQ(rowAttrs(frameAtKey(4).screen, 10, 10, 15), "2Fx15");
}

// 10,000 files and a few directories: the directories all stay, then the first files
// in order up to 985 entries.
TEST_F(FileDialogTest, ADirectoryOfTenThousandFilesListsTheFirstOnesAndEveryDirectory) {
  for (int i = 0; i < 10000; ++i) dir.put("F" + std::to_string(10000 + i) + ".ZKS", "");
  for (const char* sub : {"A", "B", "C"}) fs::create_directory(dir.path(sub));
  backend.typeScript("{Tab}{CtrlPgDn}{Up}{Up}{Up}{Esc}");
  EXPECT_FALSE(run(FileDialogMode::open));
  EXPECT_EQ(rowText(frameAtKey(2).screen, 20, 8, 15), " C" + blanks(12) + "D");
  EXPECT_EQ(rowText(frameAtKey(5).screen, 20, 8, 14), " F10981.ZKS   ");
}

// The directory line shows the first 47 characters of a long path; a directory whose
// path would pass 79 characters is not entered.
TEST_F(FileDialogTest, LongDirectoryPathsAreCutOnTheLineAndBoundedWhenEntered) {
  std::string path;
  for (int level = 0; level < 9; ++level) path += std::string(8, static_cast<char>('A' + level)) + "/";
  fs::create_directories(dir.path(path));
  const std::string eight = "C:\\AAAAAAAA\\BBBBBBBB\\CCCCCCCC\\DDDDDDDD\\EEEEEEEE\\FFFFFFFF\\GGGGGGGG\\"
                            "HHHHHHHH\\";
  settings.sourceDirectory = makeDirectorySetting(eight);
  backend.typeScript("IIIIIIII{Enter}{Esc}{Esc}");
  EXPECT_FALSE(run(FileDialogMode::open));
  EXPECT_EQ(rowText(frameAtKey(0).screen, 19, 8, 48), " " + eight.substr(0, 47));
  EXPECT_TRUE(showedError(kErrorPathNotFound));
  EXPECT_EQ(backend.keysLeft(), 0u);
}

// Any bytes typed into the name field: no crash, no wait for ever, and nothing on
// disk but what a choice made.
TEST_F(FileDialogTest, AnyTypedBytesEndWithAChoiceOrAMessage) {
  prepareDirectory();
  const std::set<std::string> tree = treeOf(dir.root());
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 300; ++round) {
    std::string typed;
    const int length = static_cast<int>(next() >> 16) % 14 + 1;
    for (int i = 0; i < length; ++i) {
      const auto byte = static_cast<std::uint8_t>(0x20 + (next() >> 16) % 0xE0);
      typed += static_cast<char>(byte == '{' ? '}' : byte);
    }
    SCOPED_TRACE(cp866ToUtf8(typed));
    test::ScreenFixture screen;
    screen.backend.typeScript(typed + "{Enter}{Esc}{Esc}{Esc}");
    FileServices fresh;
    fresh.startupHostPath = dir.root().string();
    std::string chosenName;
    DirectorySetting chosenDirectory{};
    const FileDialogMode mode = round % 2 ? FileDialogMode::save : FileDialogMode::open;
    std::optional<std::string> chosen;
    try {
      chosen = runFileDialog(screen.windows, posix, fresh,
                             codeFileDialog(mode, settings, chosenName, chosenDirectory));
    } catch (const KeyScriptExhausted&) {
      FAIL() << "the dialog waited for more keys";
    }
    EXPECT_EQ(treeOf(dir.root()), tree);  // memory images are never created
    if (chosen) {
      EXPECT_LE(chosenName.size(), 12u);
      EXPECT_TRUE(mode == FileDialogMode::save || fs::is_regular_file(*chosen));
    }
  }
}

}  // namespace
}  // namespace tivelka

/*
 * Drives the saving and loading of the settings record against a real temporary directory, and
 * checks the returned result, the bytes on disk and the text the user sees. The fault tests fail
 * one file system call per run, moving on by one call until a run completes with nothing injected,
 * so they need no fixed count of calls. Two distinct settings values, one placed on disk and one
 * held in memory, make a lost, mixed or half-applied record show up in a comparison. Interactive
 * commands report failure in a box that waits for a key, so a key is scripted beforehand; the
 * start-up load prints a coloured line instead.
 */
#include "screens/files/settings_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <set>

#include "files/formats/settings_file.h"
#include "base/cp866.h"
#include "support/browser_build.h"
#include "support/faulty_file_system.h"
#include "support/screen_fixture.h"
#include "support/screen_text.h"
#include "support/temporary_directory.h"

namespace tivelka {
namespace {

namespace fs = std::filesystem;

using test::contentOf;
using test::Fault;
using test::FaultyFileSystem;
using test::lineAt;
using test::rowText;
using test::trimmed;

std::string messageOf(DosErrorCode code) { return cp866ToUtf8(dosErrorMessage(code)); }

DirectorySettings settingsOf(std::string_view source, std::string_view code) {
  return {makeDirectorySetting(source), makeDirectorySetting(code)};
}

// Builds the string from pointer and size, so the zero bytes inside the record survive; building
// it from the pointer alone would stop at the first terminator.
std::string recordOf(const DirectorySettings& settings) {
  SettingsFile record = encodeSettings(settings);
  return std::string(record.data(), record.size());
}

// The two values differ in both directories, so a load that filled in just one of them equals
// neither.
const DirectorySettings kOnFile = settingsOf("C:\\ON\\FILE\\", "C:\\ON\\FILE\\CODE\\");
const DirectorySettings kInMemory = settingsOf("C:\\IN\\MEMORY\\", "C:\\");

// Errors to inject and the messages each may give: an I/O error reads as a read or a
// write fault after the transfer it broke.
struct Injected {
  // The number of the call to fail is 0 here; each test copies the error into a new Fault with its
  // own call number.
  Fault kind;  // failAt is set by the loop
  std::set<DosErrorCode> codes;
};

class SettingsTest : public ::testing::Test, public test::ScreenFixture {
 protected:
  // The members are already constructed when this body runs, so the directory exists before its
  // path is handed to the services. From then on the commands look for their file there.
  SettingsTest() { services.startupHostPath = dir.root().string(); }

  std::string settingsPath() const { return dir.path("VROK.ZKR"); }
  // The message of the DOS error box at the key wait `n`, or empty without a box.
  std::string boxMessage(std::size_t n) const {
    // Waits count from 0, so callers pass keyWaits() - 1 for the latest one. If there was no wait
    // at all, that subtraction wraps to a huge number and this guard turns it into an empty
    // string, which fails the comparison instead of reading a frame that does not exist.
    if (n >= keyWaits()) return "";
    return trimmed(rowText(frameAtKey(n).screen, 11, 12, 40));
  }

  test::TemporaryDirectory dir;
  FileServices services;
  PosixFileSystem posix;
};

TEST_F(SettingsTest, SavedSettingsLoadBackWithEveryByteOfTheirRecord) {
  DirectorySettings saved = kInMemory;
  // The source text takes 13 characters, so index 40 lies well past its terminator. A save that
  // copied just the text would lose this byte.
  saved.sourceDirectory[40] = 'x';  // what lies after the terminator is kept too
  ASSERT_TRUE(saveSettings(posix, services, saved, windows));
  EXPECT_EQ(contentOf(settingsPath()), recordOf(saved));
  DirectorySettings loaded;
  ASSERT_TRUE(loadSettings(posix, services, loaded, windows));
  EXPECT_EQ(loaded, saved);
  EXPECT_EQ(keyWaits(), 0u);  // no box
  // One entry means that the save left no helper file beside the record.
  EXPECT_EQ(dir.entries(), 1u);
}

TEST_F(SettingsTest, ARecordIsTakenOnlyWholeAndItsTextsAlwaysEnd) {
  // A record is 160 bytes, two fields of 80. With 160 letters A neither field has a terminator, so
  // the load must put a zero at index 79 and each text comes out as 79 letters. Bytes past 160 are
  // ignored, while 159 are already too few.
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
    std::string source, code;  // when loaded
  } cases[] = {
      {"exact", recordOf(kOnFile), true, "C:\\ON\\FILE\\", "C:\\ON\\FILE\\CODE\\"},
      {"longer", recordOf(kOnFile) + "more", true, "C:\\ON\\FILE\\", "C:\\ON\\FILE\\CODE\\"},
      {"no terminators", std::string(160, 'A'), true, std::string(79, 'A'), std::string(79, 'A')},
      {"short", recordOf(kOnFile).substr(0, 100), false, "", ""},
      {"one byte short", recordOf(kOnFile).substr(0, 159), false, "", ""},
      {"empty", "", false, "", ""},
  };
  for (const Case& c : cases) {
    dir.put("VROK.ZKR", c.bytes);
    DirectorySettings settings = kInMemory;
    // The failing cases open a box that waits for a key, so the key has to be queued before the
    // call.
    backend.typeScript("{Esc}");
    EXPECT_EQ(loadSettings(posix, services, settings, windows), c.loads) << c.what;
    if (c.loads) {
      EXPECT_EQ(directoryText(settings.sourceDirectory), c.source) << c.what;
      EXPECT_EQ(directoryText(settings.codeDirectory), c.code) << c.what;
      EXPECT_EQ(settings.sourceDirectory[79], 0) << c.what;
    } else {
      // A short record must not be applied in part: both directories keep their old values, even
      // when the first field was complete, as with 100 bytes.
      EXPECT_EQ(settings, kInMemory) << c.what;
      EXPECT_EQ(boxMessage(keyWaits() - 1), trimmed(messageOf(0))) << c.what;
    }
    // Loading leaves the file as it was, with the extra bytes of the longer case still in place.
    EXPECT_EQ(contentOf(settingsPath()), c.bytes) << c.what;
  }
}

TEST_F(SettingsTest, TheFileIsFoundInAnyCaseAndReplacedNotDoubled) {
  dir.put("vrok.zkr", recordOf(kOnFile));
  DirectorySettings settings = kInMemory;
  ASSERT_TRUE(loadSettings(posix, services, settings, windows));
  EXPECT_EQ(settings, kOnFile);
  ASSERT_TRUE(saveSettings(posix, services, kInMemory, windows));
  // The lower-case name has to survive the save. On a case-sensitive host a save under the
  // upper-case name would leave the old record here and make a second entry.
  EXPECT_EQ(contentOf(dir.path("vrok.zkr")), recordOf(kInMemory));
  EXPECT_EQ(dir.entries(), 1u);
}

TEST_F(SettingsTest, WhatIsNoFileIsRefusedWithoutWaiting) {
  SKIP_WHERE_THE_BROWSER_BUILD_CANNOT("needs FIFOs");
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing. An ASSERT inside one
    // of them leaves that lambda only, not the test.
    void (*make)(const std::string& path);
    DosErrorCode load, save;
  } cases[] = {
      {"directory", [](const std::string& p) { fs::create_directory(p); }, 5, 5},
      {"fifo", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, 5, 5},
      {"dangling link", [](const std::string& p) { fs::create_symlink("nowhere", p); }, 5, 5},
  };
  for (const Case& c : cases) {
    // Clears whatever the previous case made, a directory included. A link is removed itself,
    // without being followed.
    fs::remove_all(settingsPath());
    c.make(settingsPath());
    DirectorySettings settings = kInMemory;
    // Two keys, one for the box of the load and one for the box of the save. A plain open of a
    // FIFO for reading blocks until a writer appears, so a command that tried it would hang the
    // test here.
    backend.typeScript("{Esc}{Esc}");
    EXPECT_FALSE(loadSettings(posix, services, settings, windows)) << c.what;
    EXPECT_EQ(boxMessage(keyWaits() - 1), trimmed(messageOf(c.load))) << c.what;
    EXPECT_FALSE(saveSettings(posix, services, settings, windows)) << c.what;
    EXPECT_EQ(boxMessage(keyWaits() - 1), trimmed(messageOf(c.save))) << c.what;
    EXPECT_EQ(settings, kInMemory) << c.what;
    // The target of the dangling link is relative to this directory, so a save that wrote through
    // it would create the file "nowhere" and raise the count to 2.
    EXPECT_EQ(dir.entries(), 1u) << c.what;
  }
}

// A link in the settings file's place leads nowhere for a save: it is refused, and the
// file it names is left alone; a load still reads through it (a shared table).
TEST_F(SettingsTest, ASaveRefusesALinkAndWritesNothingThroughIt) {
  // The start-up directory moves one level down, so that the file the link names lies outside it.
  fs::create_directory(dir.path("C"));
  services.startupHostPath = dir.path("C");
  const std::string victim = dir.put("VICTIM.TXT", recordOf(kOnFile));
  fs::create_symlink(victim, dir.path("C/VROK.ZKR"));
  backend.typeScript("{Esc}");
  EXPECT_FALSE(saveSettings(posix, services, kInMemory, windows));
  EXPECT_EQ(boxMessage(keyWaits() - 1), trimmed(messageOf(5)));
  EXPECT_EQ(contentOf(victim), recordOf(kOnFile));
  EXPECT_TRUE(fs::is_symlink(dir.path("C/VROK.ZKR")));
  DirectorySettings settings = kInMemory;
  ASSERT_TRUE(loadSettings(posix, services, settings, windows));
  EXPECT_EQ(settings, kOnFile);
}

// For every N, the Nth file system call of the command fails; each time the message
// is shown, the settings and the file are as before, and no other file remains.
TEST_F(SettingsTest, SaveFailingAtEveryStepLosesNothing) {
  // The entry without an error number expects message 0, the same one a load gives for a short
  // record. EIO accepts two codes, since the message depends on which transfer broke.
  const Injected injected[] = {
      {Fault{0, EIO}, {110, 111}},           {Fault{0, ENOSPC}, {19}},
      {Fault{0, EROFS}, {100}},              {Fault{0, EACCES}, {5}},
      {Fault{0, 0, FileOperation::write}, {0}},
  };
  for (bool existed : {true, false}) {
    for (const Injected& fault : injected) {
      std::size_t unseenAt = 0;
      for (std::size_t n = 1;; ++n) {
        // Each run starts from the same state, because an earlier run may have saved successfully.
        // Removing a missing file is no error.
        fs::remove(settingsPath());
        if (existed) dir.put("VROK.ZKR", recordOf(kOnFile));
        FaultyFileSystem faulty({Fault{n, fault.kind.errorNumber, fault.kind.only}});
        // Waits add up over the runs, so this run's box is found by the count before it: with 4
        // waits so far, the new box is wait 4 and the count becomes 5.
        std::size_t waits = keyWaits();
        backend.typeScript("{Esc}");
        bool saved = saveSettings(faulty, services, kInMemory, windows);
        std::string where = "errno " + std::to_string(fault.kind.errorNumber) + " at call " +
                            std::to_string(n) + (existed ? " over a file" : " of a new file");
        if (saved) {
          EXPECT_EQ(contentOf(settingsPath()), recordOf(kInMemory)) << where;
          EXPECT_EQ(keyWaits(), waits) << where;
          EXPECT_EQ(dir.entries(), 1u) << where;
          // The save succeeded although its fault was injected. The call number is noted and the
          // loop goes on, since the end is reached only when a run has no fault injected.
          if (faulty.injected(0)) {
            unseenAt = n;
            continue;
          }
          // Only the last call may fail unseen: the closing of the file that was
          // replaced, whose bytes are gone already.
          if (unseenAt != 0) {
            // If call 7 failed unseen, run 8 must be the one that finds no call left to fail.
            EXPECT_EQ(unseenAt, n - 1) << where;
          }
          EXPECT_GT(n, fault.kind.only ? 1u : 3u) << where;  // something did fail
          break;
        }
        EXPECT_TRUE(faulty.injected(0)) << where;
        ASSERT_EQ(keyWaits(), waits + 1) << where;
        std::string shown = boxMessage(waits);
        EXPECT_TRUE(std::any_of(fault.codes.begin(), fault.codes.end(), [&](DosErrorCode code) {
          return trimmed(messageOf(code)) == shown;
        })) << where << ": " << shown;
        EXPECT_TRUE(stack.empty()) << where;
        // An old record must survive a failed save byte for byte, and where there was none, no
        // partial file may appear.
        if (existed)
          EXPECT_EQ(contentOf(settingsPath()), recordOf(kOnFile)) << where;
        else
          EXPECT_FALSE(fs::exists(settingsPath())) << where;
        EXPECT_EQ(dir.entries(), existed ? 1u : 0u) << where;
      }
    }
  }
}

TEST_F(SettingsTest, LoadFailingAtEveryStepKeepsTheSettings) {
  const Injected injected[] = {
      {Fault{0, EIO}, {111}}, {Fault{0, EACCES}, {5}}, {Fault{0, ENOMEDIUM}, {102}}};
  // Written once, outside the loops, since a load must not change it; the content is compared
  // again after each failure.
  dir.put("VROK.ZKR", recordOf(kOnFile));
  for (const Injected& fault : injected) {
    for (std::size_t n = 1;; ++n) {
      FaultyFileSystem faulty({Fault{n, fault.kind.errorNumber}});
      DirectorySettings settings = kInMemory;
      std::size_t waits = keyWaits();
      backend.typeScript("{Esc}");
      bool loaded = loadSettings(faulty, services, settings, windows);
      std::string where =
          "errno " + std::to_string(fault.kind.errorNumber) + " at call " + std::to_string(n);
      if (!faulty.injected(0)) {
        EXPECT_TRUE(loaded) << where;
        EXPECT_EQ(settings, kOnFile) << where;
        // At least the first three calls must have failed in turn, so the loop cannot pass by
        // injecting nothing.
        EXPECT_GT(n, 3u) << where;
        break;
      }
      EXPECT_FALSE(loaded) << where;
      EXPECT_EQ(settings, kInMemory) << where;
      ASSERT_EQ(keyWaits(), waits + 1) << where;
      EXPECT_EQ(boxMessage(waits), trimmed(messageOf(*fault.codes.begin()))) << where;
      EXPECT_EQ(contentOf(settingsPath()), recordOf(kOnFile)) << where;
      EXPECT_EQ(dir.entries(), 1u) << where;
    }
  }
}

class StartupSettingsTest : public SettingsTest {
 protected:
  // Runs the load at the top of a fresh screen; the settings line is row 2.
  bool load(FileSystem& files, DirectorySettings& settings) {
    // Window, cells and cursor are all reset because a test loads several times; otherwise the
    // next output would start lower and leave old text in the rows being checked.
    console.setWindow(0, 0, kScreenColumns - 1, kScreenRows - 1);
    console.targetCells().fill(makeCell(' ', 0x07));
    console.gotoXY(0, 0);
    return loadSettingsAtStartup(files, services, settings, console);
  }
  test::TextLine line(int row) const { return lineAt(screen(), row); }
};

TEST_F(StartupSettingsTest, EachOutcomeHasItsColoredLine) {
  struct Case {
    const char* what;
    std::optional<std::string> bytes;  // nothing: no file
    const char* text;
    // A colour in hex, then the number of cells it covers: the Ok line is 18 characters with its
    // leading space, giving 0Ax18. Cells are counted, not UTF-8 bytes, so the Russian lines come
    // to 25 and 31.
    const char* attrs;
    bool loads;
  } cases[] = {
      {"whole", recordOf(kOnFile), " File VROK.ZKR Ok.", "0Ax18", true},
      {"missing", std::nullopt, " Файл VROK.ZKR не найден!", "0Cx25", false},
      {"100 bytes", recordOf(kOnFile).substr(0, 100), " Ошибка чтения файла VROK.ZKR !",
       "0Cx31", false},
  };
  for (const Case& c : cases) {
    fs::remove(settingsPath());
    if (c.bytes) dir.put("VROK.ZKR", *c.bytes);
    DirectorySettings settings = kInMemory;
    EXPECT_EQ(load(posix, settings), c.loads) << c.what;
    EXPECT_EQ(line(0).text, "") << c.what;
    EXPECT_EQ(line(1).text, "Loading VROK.ZKR...") << c.what;
    EXPECT_EQ(line(1).attrs, "0Ex19") << c.what;
    EXPECT_EQ(line(2).text, c.text) << c.what;
    EXPECT_EQ(line(2).attrs, c.attrs) << c.what;
    EXPECT_EQ(settings, c.loads ? kOnFile : kInMemory) << c.what;
    EXPECT_EQ(keyWaits(), 0u) << c.what;  // start-up never waits
  }
}

TEST_F(StartupSettingsTest, FailingAtEveryStepKeepsTheSettingsAndSaysWhichStepFailed) {
  dir.put("VROK.ZKR", recordOf(kOnFile));
  const std::string notFound = " Файл VROK.ZKR не найден!";
  const std::string readError = " Ошибка чтения файла VROK.ZKR !";
  // One line per failed run in call order, so index 0 belongs to the failure of call 1.
  std::vector<std::string> shown;
  for (std::size_t n = 1;; ++n) {
    FaultyFileSystem faulty({Fault{n, EIO}});
    DirectorySettings settings = kInMemory;
    bool loaded = load(faulty, settings);
    if (!faulty.injected(0)) {
      EXPECT_TRUE(loaded);
      EXPECT_EQ(settings, kOnFile);
      break;
    }
    EXPECT_FALSE(loaded) << n;
    EXPECT_EQ(settings, kInMemory) << n;
    // Only the colour is compared, as the two possible messages differ in length.
    EXPECT_EQ(line(2).attrs.substr(0, 3), "0Cx") << n;
    shown.push_back(line(2).text);
    EXPECT_EQ(contentOf(settingsPath()), recordOf(kOnFile)) << n;
    EXPECT_EQ(dir.entries(), 1u) << n;
  }
  // Failures up to the opening find no file; later ones are read errors.
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(shown.front(), notFound);
  EXPECT_EQ(shown.back(), readError);
  // Splits the runs at the first read error, so the message may change once and never back: not
  // found, not found, read error, read error passes, but a later not found would fail.
  auto firstReadError = std::find(shown.begin(), shown.end(), readError);
  EXPECT_TRUE(std::all_of(shown.begin(), firstReadError,
                          [&](const std::string& text) { return text == notFound; }));
  EXPECT_TRUE(std::all_of(firstReadError, shown.end(),
                          [&](const std::string& text) { return text == readError; }));
}

}  // namespace
}  // namespace tivelka

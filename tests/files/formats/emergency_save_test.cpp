/*
 * Checks where an unsaved text lands when it is saved in an emergency, and what the note about it
 * says. A test first plans the save from the text's file, the start-up directory and the DOS name,
 * then points the record at the text, and then saves and reads the note from its buffer. The
 * record holds pointers to the bytes, the size and the change flags, so these must outlive the
 * save. The table cases also compare the directory before and after, so a stray or lost file shows
 * up.
 */
#include "files/formats/emergency_save.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "base/cp866.h"
#include "support/browser_build.h"
#include "support/temporary_directory.h"

namespace tivelka {
namespace {

namespace fs = std::filesystem;

using test::contentOf;

// The bits of `changed` that mean unsaved: 0xFF00 shares none with it and writes nothing, while
// 0x00FF and 0xFFFF lead to a save.
constexpr uint16_t kUnsaved = 0x00FF;
const std::string kSavedNote = "tivelka: незаписанный текст сохранён в файле ";

// Directories are listed as well as files, by their paths relative to `root`; a set makes the
// comparison independent of the order of iteration.
std::set<std::string> treeOf(const fs::path& root) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    names.insert(fs::relative(entry.path(), root).string());
  return names;
}

struct FreeNameCase {
  const char* what;
  std::vector<std::string> before;  // files made first; a trailing "/" makes a directory
  std::string textFile;
  std::string dosName;
  std::string saved;  // the file written, below the start-up directory
};

struct EmergencySaveTest : ::testing::Test {
  // Saves `bytes` as a text of `dosName` whose file is `textFile` below the start-up
  // directory ("" for none); answers the note.
  std::string save(const std::string& textFile, std::string_view dosName, uint16_t changed) {
    // An empty name is passed on as it is, since joining it to the directory would make it look
    // like a file's path.
    planEmergencySave(record, textFile.empty() ? "" : dir.path(textFile), dir.root().string(),
                      dosName);
    // The capacity covers the whole buffer of 30 bytes, the size just the 11 of the text, so the
    // junk behind it must not reach the file.
    record.text = {.bytes = bytes.data(),
                   .size = &size,
                   .capacity = int32_t(bytes.size()),
                   .changed = &changed,
                   .unsavedFlags = kUnsaved};
    char note[512];
    const std::size_t length = saveInEmergency(record, note, sizeof note);
    return std::string(note, length);
  }

  void expectSavedUnderItsFreeName(const FreeNameCase& c) {
    SCOPED_TRACE(c.what);
    // The cases of a table share one directory, so what the previous case left would take names
    // from this one.
    for (const auto& entry : fs::directory_iterator(dir.root())) fs::remove_all(entry.path());
    for (const std::string& name : c.before) {
      // Makes a single level, so a directory has to be listed ahead of the files in it, as "SUB/"
      // is before "SUB/prog.zks".
      if (name.back() == '/') fs::create_directory(dir.path(name));
      else dir.put(name, "old " + name);
    }
    const std::set<std::string> tree = treeOf(dir.root());
    EXPECT_EQ(save(c.textFile, c.dosName, 0xFFFF), kSavedNote + dir.path(c.saved) + "\n");
    EXPECT_EQ(contentOf(dir.path(c.saved)), "LDA X\r\nHLT\x1A");
    std::set<std::string> expected = tree;
    expected.insert(c.saved);
    // Exactly one name is added.
    EXPECT_EQ(treeOf(dir.root()), expected);
    for (const std::string& name : c.before) {
      if (name.back() != '/') {
        EXPECT_EQ(contentOf(dir.path(name)), "old " + name);
      }
    }
  }

  test::TemporaryDirectory dir;
  EmergencySaveRecord record;
  std::string bytes = std::string("LDA X\r\nHLT\x1A") + "junk after the text";
  int32_t size = 11;
};

// The number grows leftwards over the extension's letters: SAV, SA1 to SA9, then S10. The base
// name comes from the DOS name, so prog.zks gives PROG.SAV, and a missing directory sends the file
// to the start-up one.
TEST_F(EmergencySaveTest, TheTextGoesBesideItsFileUnderAFreeName) {
  const FreeNameCase cases[] = {
      {"unnamed", {}, "", "NONAME.ZKS", "NONAME.SAV"},
      {"named, in a subdirectory", {"SUB/", "SUB/prog.zks"}, "SUB/prog.zks", "PROG.ZKS", "SUB/PROG.SAV"},
      {"names taken", {"PROG.ZKS", "PROG.SAV", "PROG.SA1"}, "PROG.ZKS", "PROG.ZKS", "PROG.SA2"},
      {"the tenth", {"P.SAV", "P.SA1", "P.SA2", "P.SA3", "P.SA4", "P.SA5", "P.SA6", "P.SA7", "P.SA8",
                     "P.SA9"}, "P.ZKS", "P.ZKS", "P.S10"},
      {"a Cyrillic name", {}, "ПРОГ.ZKS", std::string("ПРОГ.ZKS"_cp866), "ПРОГ.SAV"},
      {"its directory gone", {}, "GONE/PROG.ZKS", "PROG.ZKS", "PROG.SAV"},
  };
  for (const FreeNameCase& c : cases) expectSavedUnderItsFreeName(c);
}

TEST_F(EmergencySaveTest, ANameTakenInAnotherCaseIsTakenToo) {
  SKIP_WHERE_THE_BROWSER_BUILD_CANNOT("needs a directory's entries read straight from the kernel");
  // On a case-sensitive file system A.SAV could be created beside a.sav, so finding the clash
  // takes a comparison of names: a.sav and A.Sa1 use up the first two, leaving SA2.
  const FreeNameCase cases[] = {
      {"names taken in another case", {"a.sav", "A.Sa1"}, "A.ZKS", "A.ZKS", "A.SA2"},
      {"a Cyrillic name taken in another case", {"пРоГ.sav"}, "ПРОГ.ZKS",
       std::string("ПРОГ.ZKS"_cp866), "ПРОГ.SA1"},
  };
  for (const FreeNameCase& c : cases) expectSavedUnderItsFreeName(c);
}

TEST_F(EmergencySaveTest, NothingIsWrittenForASavedTextOrOverALink) {
  EXPECT_EQ(save("", "NONAME.ZKS", 0xFF00), "");  // changed since translated only
  EXPECT_EQ(fs::directory_iterator(dir.root()), fs::directory_iterator());

  // The link's target does not exist, yet the link itself takes the name. Had the save followed
  // it, ELSEWHERE would have appeared.
  fs::create_symlink(dir.path("ELSEWHERE"), dir.path("NONAME.SAV"));
  EXPECT_EQ(save("", "NONAME.ZKS", 0x00FF), kSavedNote + dir.path("NONAME.SA1") + "\n");
  EXPECT_FALSE(fs::exists(dir.path("ELSEWHERE")));
}

TEST_F(EmergencySaveTest, TheNoteShowsThePathEscapedAndEndsItsLineWhateverFits) {
  // An escape sequence, a bell, a line feed and a byte that is not valid UTF-8: raw, they could
  // drive the terminal or break the line. They are escaped in the note alone; the file goes under
  // the real name.
  const std::string odd = "a\x1B]0;T\a\nb\xFF";
  fs::create_directory(dir.path(odd));
  planEmergencySave(record, dir.path(odd + "/PROG.ZKS"), dir.root().string(), "PROG.ZKS");
  uint16_t changed = 0xFFFF;
  record.text = {.bytes = bytes.data(), .size = &size, .capacity = 11, .changed = &changed,
                 .unsavedFlags = kUnsaved};
  char note[512];
  EXPECT_EQ(std::string(note, saveInEmergency(record, note, sizeof note)),
            kSavedNote + dir.root().string() + "/a\\e]0;T\\a\\nb\\xFF/PROG.SAV\n");
  EXPECT_EQ(contentOf(dir.path(odd + "/PROG.SAV")), "LDA X\r\nHLT\x1A");

  // Cut short, the note leaves out an escape that does not fit whole, never its line end.
  const std::size_t room = kSavedNote.size() + dir.root().string().size() + 4;
  // The four bytes past the directory hold "/a", the line end and one more, too few for the two of
  // \e. The same record serves again without a new plan.
  EXPECT_EQ(std::string(note, saveInEmergency(record, note, room)),
            kSavedNote + dir.root().string() + "/a\n");
  // PROG.SAV from the first save is still there, so this one moves on to SA1; a short note does
  // not stop the file.
  EXPECT_TRUE(fs::exists(dir.path(odd + "/PROG.SA1")));
}

// An unnamed text has no directory of its own, so with the start-up one gone no place is left. The
// note then reports the failure instead of staying empty, as it does when nothing is unsaved.
TEST_F(EmergencySaveTest, WithNowhereToWriteTheNoteSaysSo) {
  const std::string root = dir.path("GONE");  // the start-up directory itself is gone
  planEmergencySave(record, "", root, "NONAME.ZKS");
  uint16_t changed = 0xFFFF;
  record.text = {.bytes = bytes.data(), .size = &size, .capacity = 11, .changed = &changed,
                 .unsavedFlags = kUnsaved};
  char note[512];
  EXPECT_EQ(std::string(note, saveInEmergency(record, note, sizeof note)),
            "tivelka: незаписанный текст сохранить не удалось\n");
}

}  // namespace
}  // namespace tivelka

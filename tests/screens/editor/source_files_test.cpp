/*
 * Runs the editor's new, open, save, save as and clipboard commands against real files in a
 * temporary directory. SourceFiles is built over the fixture's editor, a file system and scripted
 * file dialogs; a test queues dialog answers and keys first, then gives the command, and compares
 * text, change flags and file bytes. Error boxes are found afterwards in the frames recorded at
 * the key waits. The failure tests repeat one step with a fault at its first call, its second and
 * so on, swapping the file system under the same editor between preparing, acting and checking.
 */
#include "screens/editor/source_files.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <functional>
#include <set>

#include "screens/editor/editor_test_support.h"
#include "files/host/file_io.h"
#include "base/cp866.h"
#include "support/faulty_file_system.h"
#include "support/screen_text.h"
#include "support/temporary_directory.h"

namespace tivelka {
namespace {

namespace fs = std::filesystem;

using test::contentOf;
using test::Fault;
using test::FaultyFileSystem;
using test::markedText;
using test::parseMarkedText;
using test::rowAttrs;
using test::rowText;
using test::trimmed;

// An error box is recognized by its color alone: 40 cells of attribute 4F from column 12 of row
// 11. The same cells are then read as its message.
constexpr std::string_view kBoxAttrs = "4Fx40";
constexpr int kBoxRow = 11, kBoxColumn = 12, kBoxWidth = 40;

// The file dialogs' answers, given in advance: a file chosen (its host path below the
// test's drive C:, its name and directory) or nothing for a cancelled form.
struct Choice {
  std::string hostFile;  // below C:, "" for a cancelled form
  std::string name;
  std::string directory;
};
const Choice kCancel{};

// Answers file dialogs from a queue and records which mode each was opened in. An empty `answers`
// after a step shows that the expected dialogs came, and a dialog beyond the queue fails the test,
// so both too few and too many questions are noticed.
class ScriptedDialogs : public SourceFileDialogs {
 public:
  explicit ScriptedDialogs(const test::TemporaryDirectory& dir) : dir_(dir) {}
  std::optional<std::string> choose(FileDialogMode mode, std::string& name,
                                    DirectorySetting& directory) override {
    // Recorded before the queue is looked at, so that an unexpected dialog also appears in the
    // list.
    asked.push_back(mode);
    if (answers.empty()) {
      ADD_FAILURE() << "a file dialog nobody expected";
      return std::nullopt;
    }
    // Copied, because pop_front() destroys the element that front() refers to.
    const Choice choice = answers.front();
    answers.pop_front();
    // A cancelled form leaves the caller's name and directory as they were.
    if (choice.hostFile.empty()) return std::nullopt;
    name = choice.name;
    directory = makeDirectorySetting(choice.directory);
    return dir_.path(choice.hostFile);
  }

  std::deque<Choice> answers;
  std::vector<FileDialogMode> asked;

 private:
  const test::TemporaryDirectory& dir_;
};

Choice inRoot(const std::string& name) { return {name, name, "C:\\"}; }

std::string pairs(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "\r\n";
  return text;
}

// The message table is in CP866 while screen rows are compared as UTF-8, so the text is converted
// and then trimmed in the same way as the row read from a box.
std::string messageOf(DosErrorCode code) { return trimmed(cp866ToUtf8(dosErrorMessage(code))); }

struct SourceFilesTest : ::testing::Test, test::EditorFixture {
  SourceFilesTest() {
    // The clipboard file goes to the startup directory, so this puts it inside the temporary
    // directory, where clipPath() and dir.entries() can see it.
    app.fileServices.startupHostPath = dir.root().string();
    attach(posix);
  }

  // The file system and the dialogs are arguments so that a test can put in a failing file system
  // or the real forms. The rest is the fixture's own and is shared by whatever SourceFiles is
  // built from it.
  SourceFilesParts partsOver(FileSystem& files, SourceFileDialogs& chooser) {
    return {.editor = ed,
            .state = state,
            .windows = windows,
            .files = files,
            .services = app.fileServices,
            .unsavedQuestion = app.warningBoxes.sourceUnsaved,
            .changedFileQuestion = app.warningBoxes.fileChanged,
            .dialogs = chooser};
  }
  // Puts new commands over another file system under the same editor. The text, the clipboard and
  // `state` live outside SourceFiles and outlast the exchange, which lets a text loaded through
  // `posix` be saved through a faulty file system.
  void attach(FileSystem& files) {
    commands.reset();
    commands.emplace(partsOver(files, dialogs));
    commands->attachTo(editor);
  }

  // A changed text, as typed.
  void changedText(std::string_view marked) {
    load(marked);
    // Set after load(), which leaves the text counted as unchanged: without this the commands
    // would give it up without a question.
    ed.CHANGED = kChangedAll;
  }
  // The messages of the DOS error boxes shown from key wait `from` on.
  std::vector<std::string> boxesFrom(std::size_t from) const {
    std::vector<std::string> shown;
    // A box is listed once for each key wait it is on the screen, so one box closed by one key
    // gives one entry. `from` is the number of waits before the step, which is also the index of
    // the step's first wait.
    for (std::size_t key = from; key < keyWaits(); ++key)
      if (rowAttrs(frameAtKey(key).screen, kBoxRow, kBoxColumn, kBoxWidth) == kBoxAttrs)
        shown.push_back(trimmed(rowText(frameAtKey(key).screen, kBoxRow, kBoxColumn, kBoxWidth)));
    return shown;
  }
  // Reads the keys a step left unread, so that the next one starts afresh. (The
  // frames of these waits show what was last presented, not the screen now.)
  void dropUnreadKeys() {
    while (backend.keysLeft() > 0) backend.takeKey();
  }
  // The result includes the closing 0x1A, so an empty text is "\x1A" and not "".
  std::string text() const { return std::string(ed.text()); }

  // Members are destroyed in reverse order, so `commands` goes before the file system, state and
  // dialogs it was given, and `dialogs` before the directory it refers to.
  test::TemporaryDirectory dir;
  PosixFileSystem posix;
  SourceFilesState state;
  ScriptedDialogs dialogs{dir};
  std::optional<SourceFiles> commands;
};

TEST_F(SourceFilesTest, ASavedFileIsTheTextByteForByte) {
  struct Case {
    const char* typed;
    // Expected bytes are CP866 with CR LF between lines and one 0x1A at the end: "Привет" takes 6
    // bytes and the terminator, and an empty text still makes a file of one byte.
    std::string bytes;
  } const cases[] = {
      {"LDA (X){Enter}HLT", "\x4C\x44\x41\x20\x28\x58\x29\x0D\x0A\x48\x4C\x54\x1A"},
      {"Привет", "\x8F\xE0\xA8\xA2\xA5\xE2\x1A"},
      {"", "\x1A"},
      {"A{Enter}{Enter}B", "A\r\n\r\nB\x1A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Each case must save to a name that is free, or the bytes found below could be those of the
    // case before.
    fs::remove(dir.path("T1.ZKS"));
    clearText(ed);
    dialogs.asked.clear();
    dialogs.answers = {inRoot("T1.ZKS")};
    run(std::string(c.typed) + "{F2}");
    EXPECT_EQ(contentOf(dir.path("T1.ZKS")), c.bytes);
    EXPECT_EQ(dialogs.asked, std::vector<FileDialogMode>{FileDialogMode::save});
    EXPECT_EQ(ed.FILE_NAME, "T1.ZKS");
    EXPECT_EQ(ed.FILE_PATH, "C:\\");
    // Just the saved bit is looked at: a text that is safely on disk may still be changed since it
    // was translated.
    EXPECT_EQ(ed.CHANGED & kChangedSinceSaved, 0);
    // One entry means that the save left no helper file beside the saved one.
    EXPECT_EQ(dir.entries(), 1u);
    // The window shows the new name and no change mark.
    EXPECT_NE(rowText(screen(), 1).find(" T1.ZKS "), std::string::npos);
    EXPECT_EQ(rowText(screen(), 18, 3, 1), "═");
  }
  // A named text is saved again where it is, without a question.
  dialogs.asked.clear();
  // The last case left "A", an empty line and "B" with the cursor at the end, so the X follows the
  // B.
  run("X{F2}");
  EXPECT_TRUE(dialogs.asked.empty());
  EXPECT_EQ(contentOf(dir.path("T1.ZKS")), "A\r\n\r\nBX\x1A");
}

TEST_F(SourceFilesTest, AFileIsTakenUpToItsTerminatorWithItsLineBreaksPaired) {
  const std::string x20000(20000, 'x');
  struct Case {
    const char* what;
    // The case with a terminator inside is written as two literals because a hex escape takes in
    // every hex digit after it: \x1AB would be a single character, not 0x1A and B.
    std::string bytes;
    // The limit holds for the bytes read and again after pairing. 20001 bytes pass when the last
    // is the terminator, but 20002 are refused even with an early 0x1A. 10000 LFs become 20000
    // bytes and just fit; with one x more they make 20001 and are refused. Since CR LF is the one
    // pair, LF CR counts as two breaks.
    std::optional<std::string> text;  // with its 0x1A; nothing when refused as too long
    // A break at the end opens one more, empty line: 10000 breaks give 10001 lines. A refused file
    // leaves the empty text, which has 1.
    int32_t lines;
  } const cases[] = {
      {"empty", "", "\x1A", 1},
      {"no terminator", "AB", "AB\x1A", 1},
      {"a terminator inside", "A\x1A" "B", "A\x1A", 1},
      {"written by the editor", "LDA X\r\nHLT\x1A", "LDA X\r\nHLT\x1A", 2},
      {"20000 bytes", x20000, x20000 + "\x1A", 1},
      {"20000 bytes and a terminator", x20000 + "\x1A", x20000 + "\x1A", 1},
      {"20001 bytes", x20000 + "x", std::nullopt, 1},
      {"longer, with an early terminator", "A\x1A" + x20000, std::nullopt, 1},
      {"lone LFs", "LDA\nHLT\n", "LDA\r\nHLT\r\n\x1A", 3},
      {"a lone CR at the end", "A\rB\r", "A\r\nB\r\n\x1A", 3},
      {"LF CR", "A\n\rB", "A\r\n\r\nB\x1A", 3},
      {"pairs up to the capacity", std::string(10000, '\n'), pairs(10000) + "\x1A", 10001},
      {"pairs past the capacity", std::string(10000, '\n') + "x", std::nullopt, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.put("PROG.ZKS", c.bytes);
    clearText(ed);
    dialogs.answers = {inRoot("PROG.ZKS")};
    const std::size_t waits = keyWaits();
    // Typed in advance for the error box of a refused file. An accepted file leaves it unread, and
    // dropUnreadKeys() must take it out before the next case.
    backend.typeScript("{Esc}");
    commands->openSource();
    // Collected before the unread keys are dropped, because taking those keys adds waits whose
    // frames could show an old box again.
    const std::vector<std::string> boxes = boxesFrom(waits);
    dropUnreadKeys();
    if (c.text) {
      EXPECT_EQ(text(), *c.text);
      EXPECT_EQ(ed.FILE_NAME, "PROG.ZKS");
      EXPECT_TRUE(boxes.empty());
    } else {
      EXPECT_EQ(text(), "\x1A");
      EXPECT_EQ(ed.FILE_NAME, "NONAME.ZKS");
      EXPECT_EQ(boxes, std::vector<std::string>{messageOf(kErrorSourceTooLong)});
    }
    EXPECT_EQ(ed.MAX_STR, c.lines);
    // The same in both outcomes: an opened text and the empty one left by a refusal both count as
    // saved but not yet translated.
    EXPECT_EQ(ed.CHANGED, kChangedSinceTranslated);
    EXPECT_EQ(invariantFault(ed), "");
    // Opening must not touch the file, even when its line breaks were paired or its tail was cut
    // off in memory.
    EXPECT_EQ(contentOf(dir.path("PROG.ZKS")), c.bytes);
  }
}

TEST_F(SourceFilesTest, EveryTextTheEditorSavesOpensAgainAsTheSameBytes) {
  run("Привет{Enter}LDA·X{Enter}{Enter}  HLT");
  const std::string typed = text();
  const std::string full = std::string(size_t(kTextCapacity), 'w') + "\x1A";
  for (const std::string& before : {typed, full}) {
    // The typed text is already in the editor in the first round; the second needs one that fills
    // the capacity to the last byte, and it is loaded as changed.
    if (before == full) changedText(std::string(size_t(kTextCapacity), 'w'));
    ASSERT_EQ(text(), before);
    // The first answer is for the save form and the second for the open form. newSource() between
    // them asks nothing, because the text has just been saved.
    dialogs.answers = {inRoot("T1.ZKS"), inRoot("T1.ZKS")};
    commands->saveSourceAs();
    EXPECT_EQ(contentOf(dir.path("T1.ZKS")), before);
    commands->newSource();
    commands->openSource();
    EXPECT_EQ(text(), before);
    // Counted from wait 0, so this covers the typing and both rounds so far.
    EXPECT_TRUE(boxesFrom(0).empty());
  }
}

TEST_F(SourceFilesTest, SaveFindsTheTextsFileOrAsksWhenItsDirectoryIsGone) {
  fs::create_directory(dir.path("SUB"));
  // The host file has a lower-case name while the dialog reports the DOS name PROG.ZKS, so a later
  // save has to find the file without regard to case.
  dir.put("SUB/prog.zks", "OLD\x1A");
  dialogs.answers = {{"SUB/prog.zks", "PROG.ZKS", "C:\\SUB\\"}};
  commands->openSource();
  ASSERT_EQ(text(), "OLD\x1A");
  run("NEW");
  commands->saveSource();
  // The cursor stood at the start after the open, so NEW comes before OLD.
  EXPECT_EQ(contentOf(dir.path("SUB/prog.zks")), "NEWOLD\x1A");
  // The save kept the host's spelling instead of making a PROG.ZKS.
  EXPECT_EQ(fs::directory_iterator(dir.path("SUB"))->path().filename(), "prog.zks");
  // That one question was the open form; the save found its file by itself.
  EXPECT_EQ(dialogs.asked.size(), 1u);

  fs::remove_all(dir.path("SUB"));
  run("X");
  dialogs.answers = {kCancel};
  // With the directory gone the save falls back on the save form, and cancelling it has to leave
  // the text marked as unsaved.
  commands->saveSource();
  EXPECT_EQ(dialogs.asked.size(), 2u);
  EXPECT_EQ(dialogs.asked.back(), FileDialogMode::save);
  EXPECT_NE(ed.CHANGED & kChangedSinceSaved, 0);
  // The failed save must not bring the directory back.
  EXPECT_EQ(dir.entries(), 0u);
}

// The commands over the real file dialogs: a name typed in the save form, then the
// same file chosen in the open form.
TEST_F(SourceFilesTest, TheDialogsOnTheScreenNameTheFile) {
  ScreenSourceFileDialogs screenDialogs(windows, posix, app.fileServices, app.directories);
  SourceFiles onScreen(partsOver(posix, screenDialogs));
  // From here the editor's file keys go to these commands instead of the fixture's, so {F2} and
  // {F3} open real forms and the keys that follow are typed into them.
  onScreen.attachTo(editor);
  run("LDA·X{Enter}HLT{F2}t1{Enter}");
  // The name typed as "t1" is completed to T1.ZKS, in capitals and with the extension.
  EXPECT_EQ(contentOf(dir.path("T1.ZKS")), "LDA X\r\nHLT\x1A");
  EXPECT_EQ(ed.FILE_NAME, "T1.ZKS");
  EXPECT_EQ(ed.FILE_PATH, "C:\\");
  onScreen.newSource();
  run("{F3}T1{Enter}");
  EXPECT_EQ(text(), "LDA X\r\nHLT\x1A");
  EXPECT_EQ(ed.CHANGED, kChangedSinceTranslated);
  EXPECT_EQ(dir.entries(), 1u);
}

// The question before a changed text is given up, answered in every way, for each of
// the three commands that ask it.
TEST_F(SourceFilesTest, AChangedTextIsGivenUpOnlyWhenSavedOrDeclined) {
  enum Command { kNew, kOpen, kOffer };
  struct Reply {
    const char* what;
    const char* keys;
    std::optional<Choice> form;  // the save form's answer, when it is asked
  };
  const Reply saved{"saved", "{Enter}", inRoot("T2.ZKS")};
  const Reply formCancelled{"form cancelled", "{Enter}", kCancel};
  // DIR.ZKS is made below as a directory, so the save fails on the real file system. {Enter}
  // accepts saving and {Esc} closes the error box.
  const Reply writeFails{"write fails", "{Enter}{Esc}", inRoot("DIR.ZKS")};
  const Reply declined{"declined", "{Right}{Enter}", std::nullopt};
  const Reply cancelled{"cancelled", "{Esc}", std::nullopt};
  struct Case {
    Command command;
    const Reply* reply;
    bool kept;               // the changed text is still there, unsaved
    // offerSave() does not give the text up itself, which is why `kept` is true in all of its
    // rows; its answer tells the caller whether to go on. A cancelled form and a failed write both
    // count as offerCancelled.
    OfferSaveAnswer answer;  // of the offer
  } const cases[] = {
      {kNew, &saved, false, {}},          {kNew, &formCancelled, true, {}},
      {kNew, &writeFails, true, {}},      {kNew, &declined, false, {}},
      {kNew, &cancelled, true, {}},       {kOpen, &saved, false, {}},
      {kOpen, &formCancelled, true, {}},  {kOpen, &writeFails, true, {}},
      {kOpen, &declined, false, {}},      {kOpen, &cancelled, true, {}},
      {kOffer, &saved, true, offerSaved}, {kOffer, &formCancelled, true, offerCancelled},
      {kOffer, &writeFails, true, offerCancelled}, {kOffer, &declined, true, offerDeclined},
      {kOffer, &cancelled, true, offerCancelled},
  };
  fs::create_directory(dir.path("DIR.ZKS"));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.command) + " " + c.reply->what);
    fs::remove(dir.path("T2.ZKS"));
    changedText("LDA X‸");
    // The key scripts count from ДА: {Enter} alone saves, and {Right}{Enter} declines. The button
    // is therefore set anew for each case.
    app.warningBoxes.sourceUnsaved.currentButton = WarningButton::yes;
    dialogs.asked.clear();
    dialogs.answers.clear();
    if (c.reply->form) dialogs.answers.push_back(*c.reply->form);
    // The open form, which comes only once the text is given up, is cancelled.
    if (c.command == kOpen && !c.kept) dialogs.answers.push_back(kCancel);
    const std::size_t waits = keyWaits();
    backend.typeScript(c.reply->keys);
    OfferSaveAnswer answer = offerSaved;
    switch (c.command) {
      case kNew: commands->newSource(); break;
      case kOpen: commands->openSource(); break;
      case kOffer: answer = commands->offerSave(); break;
    }
    // No key and no answer left over means that the questions came exactly as often as the case
    // foresees.
    EXPECT_EQ(backend.keysLeft(), 0u);
    EXPECT_TRUE(dialogs.answers.empty());
    // The frame of the step's first wait, so the question has to come before any other box.
    const std::string question = rowText(frameAtKey(waits).screen, 9, 19, 40);
    EXPECT_EQ(trimmed(question), "          Текст не записан!!!");
    EXPECT_EQ(trimmed(rowText(frameAtKey(waits).screen, 10, 19, 40)), "              Записываем?");
    const bool savedNow = c.reply == &saved;
    EXPECT_EQ(fs::exists(dir.path("T2.ZKS")), savedNow);
    if (c.kept) {
      EXPECT_EQ(markedText(ed), "LDA X‸");
      // An offer answered with a save keeps the text and clears the bit, so this depends on the
      // reply and not on `kept`.
      EXPECT_EQ((ed.CHANGED & kChangedSinceSaved) == 0, savedNow);
    } else {
      EXPECT_EQ(text(), "\x1A");
      EXPECT_EQ(ed.FILE_NAME, "NONAME.ZKS");
    }
    if (c.command == kOffer) {
      EXPECT_EQ(answer, c.answer);
    }
    EXPECT_EQ(boxesFrom(waits).size(), c.reply == &writeFails ? 1u : 0u);
  }
  // An unchanged text is given up without a question.
  load("LDA X‸");
  const std::size_t waits = keyWaits();
  // Nothing would be lost, so the answer is the same as after a real save and the caller may go
  // on.
  EXPECT_EQ(commands->offerSave(), offerSaved);
  commands->newSource();
  EXPECT_EQ(text(), "\x1A");
  // An equal number of waits proves that no box stopped for a key.
  EXPECT_EQ(keyWaits(), waits);
}

// What another copy of the program does to the text's file while this one edits it.
const std::string kOurs = "ONE ORIGINAL\x1A", kTheirs = "TWO ORIGINAL\x1A";
struct OtherCopy {
  const char* what;
  std::function<void(const std::string& path)> act;
};
// kOurs and kTheirs are both 13 bytes long, so the size cannot give the replaced file away. The
// rewritten one gets a "!" more and has 14.
const OtherCopy kOtherCopies[] = {
    // Saved as this program saves: a new file of the same size under the name.
    {"replaced",
     [](const std::string& path) {
       PosixFileSystem files;
       // A failing ASSERT leaves this function only; the test that called it goes on.
       ASSERT_TRUE(writeWholeFile(files, path, kTheirs, WriteTarget::regularFileOnly).ok);
     }},
    {"rewritten in place", [](const std::string& path) { test::writeFile(path, kTheirs + "!"); }},
};

// The text's file written by another copy after it was loaded: a save over it asks,
// and only ДА writes. НЕТ and ОТМЕНА are a failed save: the text stays, unsaved, and
// the command that wanted it saved stops.
TEST_F(SourceFilesTest, ASaveOverAFileWrittenMeanwhileAsksFirst) {
  enum Command { kSave, kNew, kOpen, kOffer };
  struct Case {
    Command command;
    // From НЕТ, {Left} leads to ДА and {Right} to ОТМЕНА, so the lone {Enter} refuses.
    const char* answer;  // the box starts on НЕТ
    bool written;
  } const cases[] = {
      {kSave, "{Left}{Enter}", true},  {kSave, "{Enter}", false},
      {kSave, "{Esc}", false},         {kSave, "{Right}{Enter}", false},
      {kNew, "{Left}{Enter}", true},   {kNew, "{Enter}", false},
      {kNew, "{Esc}", false},          {kOpen, "{Left}{Enter}", true},
      {kOpen, "{Right}{Enter}", false}, {kOffer, "{Left}{Enter}", true},
      {kOffer, "{Enter}", false},      {kOffer, "{Esc}", false},
  };
  for (const OtherCopy& other : kOtherCopies) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(other.what) + " " + std::to_string(c.command) + " " + c.answer);
      const std::string file = dir.path("PROG.ZKS");
      dir.put("PROG.ZKS", "ORIGINAL\x1A");
      clearText(ed);
      dialogs.answers = {inRoot("PROG.ZKS")};
      commands->openSource();
      run("ONE·");
      // The file changes after the load and the edit, so the save has to notice it by comparing
      // with what was there at the load.
      other.act(file);
      // Read back because the two kinds of change leave different bytes, and a refused save must
      // leave exactly these.
      const std::string theirs = contentOf(file);
      app.warningBoxes.fileChanged.currentButton = WarningButton::no;
      // Asked to save first, the user says ДА and picks the same file in the form.
      const bool offered = c.command != kSave;
      if (offered) dialogs.answers = {inRoot("PROG.ZKS")};
      // After a successful save the open command goes on to its own form, which is cancelled here.
      // After a refusal it stops earlier, and an answer queued for it would be left over.
      if (c.command == kOpen && c.written) dialogs.answers.push_back(kCancel);
      const std::size_t waits = keyWaits();
      backend.typeScript(std::string(offered ? "{Enter}" : "") + c.answer);
      // No case expects offerDeclined, so an answer that was never set would be noticed.
      OfferSaveAnswer answer = offerDeclined;
      switch (c.command) {
        case kSave: commands->saveSource(); break;
        case kNew: commands->newSource(); break;
        case kOpen: commands->openSource(); break;
        case kOffer: answer = commands->offerSave(); break;
      }
      EXPECT_EQ(backend.keysLeft(), 0u);
      EXPECT_TRUE(dialogs.answers.empty());
      // When the command first offers to save, that question takes the first wait and this box the
      // second; a plain save shows the box at once.
      const ScreenCells& box = frameAtKey(waits + (offered ? 1 : 0)).screen;
      EXPECT_EQ(rowText(box, 7, 16, 48), "╔══════════════ Предупреждение ══════════════╗  ");
      EXPECT_EQ(rowText(box, 9, 19, 40), "          Файл изменён другой           ");
      EXPECT_EQ(rowText(box, 10, 19, 40), "        программой. Записываем?         ");
      EXPECT_EQ(rowAttrs(box, 9, 16, 48), "7Fx1 70x44 7Fx1 07x2");
      // The runs add up to the 48 cells read. The one button in 1E is the middle one, НЕТ, where
      // the box starts.
      EXPECT_EQ(rowAttrs(box, 14, 16, 48), "7Fx1 70x6 20x6 70x4 1Ex7 70x4 20x10 70x7 7Fx1 07x2");
      EXPECT_EQ(contentOf(file), c.written ? kOurs : theirs);
      EXPECT_TRUE(boxesFrom(waits).empty());
      // The text goes only when new or open went through; a plain save and an offer leave it in
      // the editor even when they succeed.
      const bool kept = !c.written || c.command == kOffer || c.command == kSave;
      if (kept) {
        EXPECT_EQ(text(), kOurs);
        EXPECT_EQ(ed.FILE_NAME, "PROG.ZKS");
        EXPECT_EQ((ed.CHANGED & kChangedSinceSaved) != 0, !c.written);
      } else {
        EXPECT_EQ(text(), "\x1A");
      }
      if (c.command == kOffer) {
        EXPECT_EQ(answer, c.written ? offerSaved : offerCancelled);
      }
    }
  }
}

// A file gone since the load is written again, and a file this program saved itself
// is saved over again, both without a question; so is a file chosen anew in the form.
TEST_F(SourceFilesTest, AFileGoneOrSavedByThisProgramIsWrittenWithoutAQuestion) {
  dir.put("PROG.ZKS", "ORIGINAL\x1A");
  dialogs.answers = {inRoot("PROG.ZKS")};
  commands->openSource();
  fs::remove(dir.path("PROG.ZKS"));
  const std::size_t waits = keyWaits();
  run("ONE·");
  commands->saveSource();
  EXPECT_EQ(contentOf(dir.path("PROG.ZKS")), kOurs);
  run("X");
  commands->saveSource();
  // The cursor is still behind "ONE ", so X goes in there: "ONE X" and then "ORIGINAL" with its
  // terminator, which is what substr(4) leaves of kOurs.
  EXPECT_EQ(contentOf(dir.path("PROG.ZKS")), "ONE X" + kOurs.substr(4));
  dir.put("OTHER.ZKS", "THEIRS");
  dialogs.answers = {inRoot("OTHER.ZKS")};
  commands->saveSourceAs();
  EXPECT_EQ(contentOf(dir.path("OTHER.ZKS")), "ONE X" + kOurs.substr(4));
  // Looks for the box's title in the frame of each wait since the file was removed, the typed keys
  // included.
  for (std::size_t key = waits; key < keyWaits(); ++key)
    EXPECT_EQ(test::screenText(frameAtKey(key).screen).find("Предупреждение"), std::string::npos);
  EXPECT_EQ(ed.CHANGED & kChangedSinceSaved, 0);
}

// Errors to inject: an I/O error shows as a read or a write fault, a write that takes
// nothing as a short transfer.
struct Injected {
  Fault kind;  // failAt is set by the loop
  std::set<std::string> messages;
};
const Injected kInjected[] = {
    {Fault{0, EIO}, {messageOf(110), messageOf(111)}},
    {Fault{0, ENOSPC}, {messageOf(19)}},
    {Fault{0, 0, FileOperation::write}, {messageOf(0)}},
};

struct FaultStep {
  const char* what;
  std::function<void(SourceFilesTest&)> prepare;  // the files and the text before
  // The callbacks get the fixture as an argument because the loop that calls them is a free
  // function outside the test class.
  std::function<void(SourceFilesTest&)> act;
  // After a failure that was shown, and after the step went through.
  std::function<void(SourceFilesTest&)> failed, succeeded;
  // Typed before the step: the answer to the error box, after the answers it needs.
  const char* keys = "{Esc}";
  bool writes = true;  // a write that takes nothing is tried only on steps that write
};

// For every N, the Nth file system call of the step fails. Each time either its
// message is shown and nothing is lost, or the step went through whole.
void failEveryCall(SourceFilesTest& t, const FaultStep& step) {
  for (const Injected& fault : kInjected) {
    // A step that just reads has no write to cut short, so this fault could never strike and the
    // demand for a shown failure would not be met.
    if (fault.kind.only == FileOperation::write && !step.writes) continue;
    int shownFailures = 0;
    // There is no upper limit, as the number of calls is not known in advance. A step of 5 calls
    // runs for n = 1 to 6, and the sixth run, in which no fault strikes, ends the loop.
    for (std::size_t n = 1;; ++n) {
      SCOPED_TRACE(std::string(step.what) + ": errno " + std::to_string(fault.kind.errorNumber) +
                   " at call " + std::to_string(n));
      // The preparation runs on the working file system, so that n counts the calls of the step
      // alone.
      t.attach(t.posix);
      step.prepare(t);
      FaultyFileSystem faulty({Fault{n, fault.kind.errorNumber, fault.kind.only}});
      t.attach(faulty);
      const std::size_t waits = t.keyWaits();
      t.backend.typeScript(step.keys);
      step.act(t);
      const std::vector<std::string> boxes = t.boxesFrom(waits);
      t.dropUnreadKeys();
      // Put back before the checks, which need working files, and before `faulty` goes out of
      // scope at the end of this round while the commands still refer to it. The `break` and
      // `continue` below come after it for that reason.
      t.attach(t.posix);
      // The fault did not strike, so the step made fewer than n calls and had to succeed.
      if (!faulty.injected(0)) {
        EXPECT_TRUE(boxes.empty());
        step.succeeded(t);
        // At least one fault must have been reported. A step that passed over its errors, or made
        // no calls, would otherwise go through unnoticed.
        EXPECT_GT(shownFailures, 0) << step.what;
        break;
      }
      // The fault struck but nothing was shown. That is allowed only when the step can do without
      // the failed call, so its result must be whole.
      if (boxes.empty()) {
        step.succeeded(t);
        continue;
      }
      ASSERT_EQ(boxes.size(), 1u);
      ++shownFailures;
      EXPECT_TRUE(fault.messages.count(boxes.front())) << "shown: " << boxes.front();
      step.failed(t);
    }
  }
}

TEST_F(SourceFilesTest, SavesThatFailAtAnyCallLoseNothing) {
  const std::string oldFile = "OLD\x1A";
  auto namedAndChanged = [&](SourceFilesTest& t) {
    // An unchanged, empty text lets the open below go ahead without the question about saving.
    clearText(t.ed);
    t.dir.put("PROG.ZKS", oldFile);
    t.dialogs.answers = {inRoot("PROG.ZKS")};
    t.commands->openSource();
    t.run("NEW");
    // Forgets the open form, so that an entry found later can only come from the step itself.
    t.dialogs.asked.clear();
  };
  auto keptUnsaved = [&](SourceFilesTest& t) {
    EXPECT_EQ(t.text(), "NEWOLD\x1A");
    EXPECT_NE(t.ed.CHANGED & kChangedSinceSaved, 0);
    EXPECT_EQ(contentOf(t.dir.path("PROG.ZKS")), oldFile);
    // The old file is the only entry: a failed save must also clear away what it had begun to
    // write.
    EXPECT_EQ(t.dir.entries(), 1u);
  };
  auto savedWhole = [&](SourceFilesTest& t) {
    EXPECT_EQ(contentOf(t.dir.path("PROG.ZKS")), "NEWOLD\x1A");
    EXPECT_EQ(t.ed.CHANGED & kChangedSinceSaved, 0);
    EXPECT_EQ(t.dir.entries(), 1u);
  };
  // Starts on an answer that neither outcome expects. The callbacks share it by reference: the
  // step sets it and the checks read it.
  OfferSaveAnswer offered = offerDeclined;
  failEveryCall(*this, {"save", namedAndChanged,
                        [](SourceFilesTest& t) {
                          // A directory that cannot be looked at opens the save form.
                          t.dialogs.answers = {kCancel};
                          t.commands->saveSource();
                          // In most runs no form opens, and the answer would stay in the queue.
                          t.dialogs.answers.clear();
                        },
                        keptUnsaved, [&](SourceFilesTest& t) {
                          // No error box does not yet mean saved here: when looking at the
                          // directory fails, the save form opens and is cancelled. `asked` tells
                          // the two apart.
                          if (t.dialogs.asked.empty()) savedWhole(t);
                          else keptUnsaved(t);
                        }});
  failEveryCall(*this, {"save as over a file", namedAndChanged,
                        [](SourceFilesTest& t) {
                          t.dialogs.answers = {inRoot("PROG.ZKS")};
                          t.commands->saveSourceAs();
                        },
                        keptUnsaved, savedWhole});
  failEveryCall(*this, {"the prompt's save", namedAndChanged,
                        [&](SourceFilesTest& t) {
                          t.dialogs.answers = {inRoot("PROG.ZKS")};
                          // The step's keys are {Enter} for ДА in this question and {Esc} for an
                          // error box; {Esc} stays unread when the save goes through.
                          t.app.warningBoxes.sourceUnsaved.currentButton = WarningButton::yes;
                          offered = t.commands->offerSave();
                        },
                        [&](SourceFilesTest& t) {
                          keptUnsaved(t);
                          EXPECT_EQ(offered, offerCancelled);
                        },
                        [&](SourceFilesTest& t) {
                          savedWhole(t);
                          EXPECT_EQ(offered, offerSaved);
                        },
                        "{Enter}{Esc}"});
  failEveryCall(*this, {"save as a new file",
                        [](SourceFilesTest& t) {
                          // PROG.ZKS is left from the steps before and NEW.ZKS from a round that
                          // succeeded. Both must go for the counts of 0 and 1 entries below to
                          // hold.
                          for (const char* name : {"NEW.ZKS", "PROG.ZKS"}) fs::remove(t.dir.path(name));
                          t.changedText("NEW‸");
                        },
                        [](SourceFilesTest& t) {
                          t.dialogs.answers = {inRoot("NEW.ZKS")};
                          t.commands->saveSourceAs();
                        },
                        [](SourceFilesTest& t) {
                          EXPECT_EQ(t.text(), "NEW\x1A");
                          EXPECT_NE(t.ed.CHANGED & kChangedSinceSaved, 0);
                          EXPECT_EQ(t.dir.entries(), 0u);
                        },
                        [](SourceFilesTest& t) {
                          EXPECT_EQ(contentOf(t.dir.path("NEW.ZKS")), "NEW\x1A");
                          EXPECT_EQ(t.dir.entries(), 1u);
                        }});
}

TEST_F(SourceFilesTest, AnOpenThatFailsAtAnyCallLeavesAnEmptyUnnamedTextAndTheFile) {
  const std::string file = "LDA X\r\nHLT\x1A";
  failEveryCall(*this, {"open",
                        [&](SourceFilesTest& t) {
                          t.dir.put("PROG.ZKS", file);
                          // Loaded as unchanged, so it is given up without a question, and the
                          // checks can tell an emptied text from one that was never touched.
                          t.load("SOMETHING‸");
                        },
                        [](SourceFilesTest& t) {
                          t.dialogs.answers = {inRoot("PROG.ZKS")};
                          // The open makes no writes, so the step passes false for `writes`.
                          t.commands->openSource();
                        },
                        [&](SourceFilesTest& t) {
                          // The former text is gone even when the open fails: it is given up
                          // first, and no part of the new file may be left in its place.
                          EXPECT_EQ(t.text(), "\x1A");
                          EXPECT_EQ(t.ed.FILE_NAME, "NONAME.ZKS");
                          EXPECT_EQ(t.ed.CHANGED, kChangedSinceTranslated);
                          EXPECT_EQ(invariantFault(t.ed), "");
                          EXPECT_EQ(contentOf(t.dir.path("PROG.ZKS")), file);
                          EXPECT_EQ(t.dir.entries(), 1u);
                        },
                        [&](SourceFilesTest& t) {
                          EXPECT_EQ(t.text(), file);
                          EXPECT_EQ(t.ed.FILE_NAME, "PROG.ZKS");
                        },
                        "{Esc}", false});
}

// A block of more than 2000 bytes, copied to the clipboard file and pasted from it.
struct ClipFileTest : SourceFilesTest {
  // 300 lines, 2100 bytes: as marked text, and as the editor holds it.
  static std::string longBlock() {
    // A line is "LDA X" with CR LF, 7 bytes in the editor, and 300 of them make 2100. With the \n
    // of the marked text it is 6 characters.
    std::string block;
    for (int i = 0; i < 300; ++i) block += "LDA X\n";
    return block;
  }
  // The parsed bytes end with the terminator, which is not part of the block; the cut at 2100
  // drops it.
  static std::string longBytes() { return parseMarkedText(longBlock()).bytes.substr(0, 2100); }
  void markWholeText() {
    ed.MARK_BEG = 0;
    // SIZE counts the closing 0x1A and MARK_END lies behind the last marked byte, so SIZE - 1
    // marks the text without its terminator.
    ed.MARK_END = ed.SIZE - 1;
  }
  std::string clipPath() const { return dir.path("CLIP.ZKR"); }
};

TEST_F(ClipFileTest, BlocksOverTheMemoryPartGoToTheStartupDirectoryAndSurviveNewAndOpen) {
  // The two sides of the limit: a block of exactly the capacity stays in memory, and one byte more
  // sends it to the file.
  for (int32_t length : {kClipMemoryCapacity, kClipMemoryCapacity + 1}) {
    SCOPED_TRACE(length);
    fs::remove(clipPath());
    // Forgets any file of the round before, so that the path checked below was set by this copy.
    state.clipFile = {};
    load(std::string(size_t(length), 'c') + "‸");
    markWholeText();
    editorRequest(editor, reqCopy);
    EXPECT_EQ(ed.clip.CLIP_SIZE, length);
    const bool onDisk = length > kClipMemoryCapacity;
    EXPECT_EQ(ed.clip.CLIP_ON_DISK, onDisk);
    EXPECT_EQ(contentOf(clipPath()), onDisk ? std::string(size_t(length), 'c') : "");
    EXPECT_EQ(state.clipFile.hostPath, onDisk ? clipPath() : "");
    commands->newSource();
    dir.put("PROG.ZKS", "A");
    dialogs.answers = {inRoot("PROG.ZKS")};
    commands->openSource();
    editorRequest(editor, reqPaste);
    // The cursor is at the start of the opened text, so the block lands before the A, whether it
    // comes from memory or from the file.
    EXPECT_EQ(text(), std::string(size_t(length), 'c') + "A\x1A");
  }
}

TEST_F(ClipFileTest, AClipboardFileChangedMeanwhileIsRefusedAsAShortRead) {
  struct Case {
    const char* what;
    std::function<std::string(const std::string&)> change;  // of the file's bytes
  } const cases[] = {
      {"a 0x1A in it", [](std::string bytes) { return bytes.replace(10, 1, "\x1A"); }},
      {"shorter", [](const std::string& bytes) { return bytes.substr(1); }},
      {"longer", [](const std::string& bytes) { return bytes + "x"; }},
      {"gone", [](const std::string&) { return std::string(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(longBlock() + "‸");
    markWholeText();
    editorRequest(editor, reqCopy);
    ASSERT_TRUE(ed.clip.CLIP_ON_DISK);
    const std::string changed = c.change(contentOf(clipPath()));
    if (changed.empty()) fs::remove(clipPath());
    else test::writeFile(clipPath(), changed);
    // The cursor mark is part of the comparison after the paste, so a refused paste must not even
    // move the cursor.
    load("LDA‸ Y");
    const std::size_t waits = keyWaits();
    backend.typeScript("{Esc}");
    editorRequest(editor, reqPaste);
    EXPECT_EQ(markedText(ed), "LDA‸ Y");
    // A file with other contents or another length gives message 0, the one for a short transfer;
    // a missing file has its own message.
    EXPECT_EQ(boxesFrom(waits),
              std::vector<std::string>{messageOf(changed.empty() ? kErrorFileNotFound : 0)});
  }
}

TEST_F(ClipFileTest, CopiesAndPastesThatFailAtAnyCallLoseNothing) {
  // Longer than the 2100 bytes copied, so a file written over only in part would be noticed.
  const std::string oldClip(3000, 'o');
  failEveryCall(*this, {"copy",
                        [&](SourceFilesTest& t) {
                          test::writeFile(clipPath(), oldClip);
                          t.load(longBlock() + "‸");
                          markWholeText();
                        },
                        [](SourceFilesTest& t) { editorRequest(t.editor, reqCopy); },
                        [&](SourceFilesTest& t) {
                          // A failed copy empties the clipboard, so that a later paste cannot take
                          // the old file for the new block. The old file itself stays whole.
                          EXPECT_EQ(t.ed.clip.CLIP_SIZE, 0);
                          // Compared inside EXPECT_TRUE, which on a mismatch does not print
                          // thousands of bytes.
                          EXPECT_TRUE(contentOf(t.dir.path("CLIP.ZKR")) == oldClip);
                          EXPECT_EQ(t.dir.entries(), 1u);
                        },
                        [&](SourceFilesTest& t) {
                          EXPECT_EQ(t.ed.clip.CLIP_SIZE, int32_t(longBytes().size()));
                          EXPECT_TRUE(contentOf(t.dir.path("CLIP.ZKR")) == longBytes());
                        }});
  failEveryCall(*this, {"paste",
                        [&](SourceFilesTest& t) {
                          t.load(longBlock() + "‸");
                          markWholeText();
                          editorRequest(t.editor, reqCopy);
                          // Loading another text leaves the clipboard alone, so the paste has to
                          // fetch the block from the file.
                          t.load("LDA‸ Y");
                        },
                        [](SourceFilesTest& t) { editorRequest(t.editor, reqPaste); },
                        [&](SourceFilesTest& t) {
                          EXPECT_EQ(markedText(t.ed), "LDA‸ Y");
                          // A failed paste keeps the clipboard, so the user can try again.
                          EXPECT_EQ(t.ed.clip.CLIP_SIZE, int32_t(longBytes().size()));
                          EXPECT_EQ(t.dir.entries(), 1u);
                        },
                        [&](SourceFilesTest& t) {
                          // The block goes in at the cursor, between "LDA" and " Y".
                          EXPECT_TRUE(t.text() == "LDA" + longBytes() + " Y\x1A");
                        },
                        "{Esc}", false});
}

// Another run in the same directory copies a block of the same size, or the bytes are
// changed where they lie: the paste is refused and the file is not removed at exit.
TEST_F(ClipFileTest, AClipboardFileOfTheSameSizeThatIsNotThisRunsIsNeitherPastedNorRemoved) {
  struct Case {
    const char* what;
    void (*change)(const std::string& path, const std::string& other);
  } const cases[] = {
      {"changed in place",
       [](const std::string& path, const std::string& other) {
         // "r+b" neither creates nor shortens the file, so it stays the same file with the same
         // length and only its bytes differ.
         std::FILE* file = std::fopen(path.c_str(), "r+b");
         ASSERT_NE(file, nullptr);
         std::fwrite(other.data(), 1, other.size(), file);
         std::fclose(file);
       }},
      {"replaced by another run's block",
       [](const std::string& path, const std::string& other) {
         test::writeFile(path + ".new", other);
         // The rename puts a different file under the name in one step, as another program's save
         // would.
         fs::rename(path + ".new", path);
       }},
      {"replaced by a copy of the same block",
       [](const std::string& path, const std::string&) {
         // Here the bytes are equal too, so the contents cannot show the exchange; the paste has
         // to recognize the file itself.
         fs::copy_file(path, path + ".new");
         fs::rename(path + ".new", path);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    load(longBlock() + "‸");
    markWholeText();
    editorRequest(editor, reqCopy);
    ASSERT_TRUE(ed.clip.CLIP_ON_DISK);
    std::string other = longBytes();
    // One byte changed, none added: a check of the length alone would let the block pass.
    other[100] = 'Y';
    c.change(clipPath(), other);
    const std::string left = contentOf(clipPath());
    load("LDA‸ Y");
    const std::size_t waits = keyWaits();
    backend.typeScript("{Esc}");
    editorRequest(editor, reqPaste);
    EXPECT_EQ(markedText(ed), "LDA‸ Y");
    EXPECT_EQ(boxesFrom(waits), std::vector<std::string>{messageOf(0)});
    // At exit the run still has the path on record but must see that the file there is not the one
    // it wrote, and leave it.
    removeClipFileAtExit(posix, state.clipFile);
    EXPECT_TRUE(contentOf(clipPath()) == left);
  }
}

// A link where the clipboard file belongs is never written through, read through or
// removed, whether it was there before the copy or put there after it.
TEST_F(ClipFileTest, ALinkInTheClipboardFilesPlaceIsLeftAloneAndSoIsItsTarget) {
  fs::create_directory(dir.path("C"));
  // The clipboard file gets a directory of its own, apart from the link's target.
  app.fileServices.startupHostPath = dir.path("C");
  // As long as the block, 2100 bytes, so that reading through the link would give the expected
  // length.
  const std::string victim = dir.put("VICTIM.TXT", std::string(2100, 'v'));
  const std::string link = dir.path("C/CLIP.ZKR");
  struct Case {
    const char* what;
    bool linkBeforeCopy;
  } const cases[] = {{"before the copy", true}, {"after the copy", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes away the link of the case before and not what it points to.
    fs::remove(link);
    state.clipFile = {};
    if (c.linkBeforeCopy) fs::create_symlink(victim, link);
    load(longBlock() + "‸");
    markWholeText();
    std::size_t waits = keyWaits();
    backend.typeScript("{Esc}");
    editorRequest(editor, reqCopy);
    dropUnreadKeys();
    if (c.linkBeforeCopy) {
      EXPECT_EQ(boxesFrom(waits), std::vector<std::string>{messageOf(kErrorAccessDenied)});
      // The copy was refused, so there is no block, neither in memory nor on disk.
      EXPECT_EQ(ed.clip.CLIP_SIZE, 0);
    } else {
      ASSERT_TRUE(ed.clip.CLIP_ON_DISK);
      // The run's own clipboard file is exchanged for the link after a copy that worked, so the
      // recorded path now leads elsewhere.
      fs::remove(link);
      fs::create_symlink(victim, link);
      load("LDA‸ Y");
      waits = keyWaits();
      backend.typeScript("{Esc}");
      editorRequest(editor, reqPaste);
      EXPECT_EQ(markedText(ed), "LDA‸ Y");
      EXPECT_EQ(boxesFrom(waits), std::vector<std::string>{messageOf(kErrorAccessDenied)});
    }
    // In both cases the link must outlast the cleanup: in the first the run wrote no file, and in
    // the second its file is no longer there.
    removeClipFileAtExit(posix, state.clipFile);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_TRUE(contentOf(victim) == std::string(2100, 'v'));
  }
}

TEST_F(ClipFileTest, OnlyAClipboardFileThisRunWroteIsRemovedAtExit) {
  test::writeFile(clipPath(), "from another run");
  // Nothing has been copied yet, so no path is on record and the file found there belongs to
  // someone else.
  removeClipFileAtExit(posix, state.clipFile);
  EXPECT_EQ(contentOf(clipPath()), "from another run");

  load(longBlock() + "‸");
  markWholeText();
  editorRequest(editor, reqCopy);
  // The copy wrote over the other run's file, and from then on it counts as this run's own and may
  // be removed.
  ASSERT_TRUE(contentOf(clipPath()) == longBytes());
  removeClipFileAtExit(posix, state.clipFile);
  EXPECT_FALSE(fs::exists(clipPath()));
  // The record is cleared along with the file, so a second cleanup would have no path to remove.
  EXPECT_EQ(state.clipFile.hostPath, "");
}

}  // namespace
}  // namespace tivelka

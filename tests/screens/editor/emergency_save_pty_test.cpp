// The emergency save as a user meets it: the editor runs on a terminal, the text is
// typed, and the program is ended from outside.

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

#include "screens/editor/editor_display.h"
#include "screens/editor/source_files.h"
#include "screens/editor/text_editor.h"
#include "platform/terminal/terminal_backend.h"
#include "platform/terminal/terminal_session.h"
#include "shell/application.h"
#include "support/pty_child.h"
#include "support/temporary_directory.h"

namespace tivelka {
namespace {

namespace fs = std::filesystem;

using test::contentOf;
using test::PtyChild;

constexpr std::string_view kNote = "tivelka: незаписанный текст сохранён в файле ";

// The editor in its window over a terminal, with the source-file commands attached,
// the start-up directory being `startup`; edits until the program is ended. With
// `termIgnored` it starts as under `trap '' TERM`, SIGTERM ignored.
int editorOnTerminal(const std::string& startup, bool termIgnored) {
  if (termIgnored) ::signal(SIGTERM, SIG_IGN);
  TerminalSession session;
  if (session.open()) return 90;
  TerminalBackend backend(session);
  Application app(backend);
  app.fileServices.startupHostPath = startup;
  SourceFilesState state;
  ScreenSourceFileDialogs dialogs(app.windows(), *app.fileSystem, app.fileServices, app.directories);
  SourceFiles commands({.editor = app.sourceEditor,
                        .state = state,
                        .windows = app.windows(),
                        .files = *app.fileSystem,
                        .services = app.fileServices,
                        .unsavedQuestion = app.warningBoxes.sourceUnsaved,
                        .changedFileQuestion = app.warningBoxes.fileChanged,
                        .dialogs = dialogs});
  TextEditor editor(app.sourceEditor, app.windows());
  commands.attachTo(editor);
  Windows windows = app.windows();
  drawEditorWindow(windows, app.sourceEditor);
  for (;;) editor.edit();
}

// The editor on a terminal, in a start-up directory of its own.
struct EditorOnATerminal {
  explicit EditorOnATerminal(bool termIgnored = false) : termIgnored(termIgnored) {}

  test::TemporaryDirectory dir;
  std::string startup = dir.root().string();
  bool termIgnored;
  PtyChild child{[this] { return editorOnTerminal(startup, termIgnored); }};

  // Once the editor is up, types `typed` (empty, or a text ending in HLT) and waits
  // until it shows.
  bool typedAndShown(const char* typed) {
    if (!child.started() || !child.readUntil("NONAME.ZKS")) return false;
    child.type(typed);
    return *typed == '\0' || child.readUntil("HLT");
  }
};

TEST(EmergencySaveOnATerminal, EndingTheProgramFromOutsideSavesTheChangedText) {
  struct Case {
    int signal;
    const char* typed;
    bool saved;
  } const cases[] = {
      {SIGHUP, "LDA X\rHLT", true},
      {SIGTERM, "LDA X\rHLT", true},
      {SIGABRT, "LDA X\rHLT", true},
      {SIGHUP, "", false},  // nothing changed, nothing saved
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.signal) + std::string(c.saved ? " changed" : " unchanged"));
    EditorOnATerminal editor;
    ASSERT_TRUE(editor.typedAndShown(c.typed));
    PtyChild& child = editor.child;
    const test::TemporaryDirectory& dir = editor.dir;
    child.signal(c.signal);
    EXPECT_EQ(child.waitForExit(), 128 + c.signal);
    const std::string saved = dir.path("NONAME.SAV");
    const std::size_t note = child.output().find(kNote);
    if (c.saved) {
      EXPECT_EQ(contentOf(saved), "LDA X\r\nHLT\x1A");
      // One line, after the terminal was given back.
      ASSERT_NE(note, std::string::npos);
      EXPECT_GT(note, child.output().rfind("\x1b[?1049l"));
      EXPECT_EQ(child.output().substr(note + kNote.size()), saved + "\r\n");
    } else {
      EXPECT_FALSE(fs::exists(saved));
      EXPECT_EQ(note, std::string::npos);
    }
    EXPECT_TRUE(child.settingsRestored());
  }
}

// The window shrinks under the editor and the user leaves from the notice: an
// unchanged text simply ends the program, a changed one is saved first and the end
// is SIGTERM's, also where SIGTERM is ignored and so ends nothing by itself. Either
// way the terminal keeps nothing of the screen behind the notice.
TEST(EmergencySaveOnATerminal, LeavingFromTheTooSmallNoticeSavesOnlyAChangedText) {
  struct Case {
    const char* typed;
    const char* leave;  // Alt-X or Ctrl-C
    int status;
    bool termIgnored = false;
  } const cases[] = {
      {"", "\x1bx", 0},
      {"", "\x03", 0},
      {"LDA X\rHLT", "\x1bx", 128 + SIGTERM},
      {"LDA X\rHLT", "\x03", 128 + SIGTERM},
      {"LDA X\rHLT", "\x1bx", 128 + SIGTERM, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(*c.typed ? "changed" : "unchanged") +
                 (c.leave[0] == 3 ? " Ctrl-C" : " Alt-X") + (c.termIgnored ? " SIGTERM ignored" : ""));
    EditorOnATerminal editor(c.termIgnored);
    ASSERT_TRUE(editor.typedAndShown(c.typed));
    PtyChild& child = editor.child;
    const test::TemporaryDirectory& dir = editor.dir;
    const std::size_t shrunk = child.output().size();
    child.resize(80, 24);
    ASSERT_TRUE(child.readUntil("80x24", shrunk));
    child.type(c.leave);
    EXPECT_EQ(child.waitForExit(), c.status);
    const std::size_t leave = child.output().rfind("\x1b[?1049l");
    ASSERT_NE(leave, std::string::npos);
    const std::string after = child.output().substr(leave);
    EXPECT_EQ(after.find("NONAME.ZKS"), std::string::npos) << after;
    EXPECT_EQ(after.find("HLT"), std::string::npos) << after;
    const std::string saved = dir.path("NONAME.SAV");
    if (*c.typed) {
      EXPECT_EQ(contentOf(saved), "LDA X\r\nHLT\x1A");
      EXPECT_NE(after.find(std::string(kNote) + saved), std::string::npos) << after;
    } else {
      EXPECT_FALSE(fs::exists(saved));
      EXPECT_EQ(after.find(kNote), std::string::npos) << after;
    }
    EXPECT_TRUE(child.settingsRestored());
  }
}

// The whole program started on a memory image, in the code editor, then the window
// shrunk under the question before leaving. Cell edits are unsaved work that no emergency save
// keeps: leaving from the notice with them ends as SIGTERM does, never with the
// status 0 that says nothing was lost.
TEST(EmergencySaveOnATerminal, LeavingFromTheTooSmallNoticeWithUnsavedCellEditsEndsAsTerminated) {
  struct Case {
    const char* typed;  // in the code editor
    int status;
  } const cases[] = {
      {"F", 128 + SIGTERM},  // cell 00 now F00
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(*c.typed ? "a cell edited" : "nothing edited");
    test::TemporaryDirectory dir;
    dir.put("IMG.ZKB", std::string(512, '\0'));
    const std::string startup = dir.root().string();
    PtyChild child([&] {
      if (::chdir(startup.c_str()) != 0) return 91;
      ::execl(TIVELKA_BINARY, TIVELKA_BINARY, "IMG.ZKB", static_cast<char*>(nullptr));
      return 92;
    });
    ASSERT_TRUE(child.started());
    ASSERT_TRUE(child.readUntil("Версия 1.0"));  // the About box, over the code editor
    const std::size_t about = child.output().size();
    // The About box closed, the edit, Alt-X: the question shows once the edit is made.
    child.type(std::string("\r") + c.typed + "\x1bx");
    ASSERT_TRUE(child.readUntil("Вы хотите закончить работу", about));
    const std::size_t shrunk = child.output().size();
    child.resize(80, 24);
    ASSERT_TRUE(child.readUntil("80x24", shrunk));
    child.type("\x1bx");
    EXPECT_EQ(child.waitForExit(), c.status);
    EXPECT_FALSE(fs::exists(dir.path("NONAME.SAV"))) << "the text was not changed";
    EXPECT_TRUE(child.settingsRestored());
  }
}

}  // namespace
}  // namespace tivelka

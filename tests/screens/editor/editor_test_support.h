#pragma once
// Driving the text editor in tests: a screen with the editor over the application's
// record, texts written with marks for the cursor and the block, key scripts, and a
// check of the record's invariants after every key.
//
// Marked texts are UTF-8 lines joined by CR LF: "‸" is the cursor (CUR_OFF), "«" and
// "»" the ends of a non-empty block, "·" a blank (a blank at a line's end is always
// written so).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "screens/editor/text_editor.h"
#include "support/screen_fixture.h"

namespace tivelka::test {

// The record's text in the marked form.
std::string markedText(const SourceEditor& ed);
// "line:column" of the cursor, as the status shows them.
std::string cursorPlace(const SourceEditor& ed);

// A marked text taken apart: the code page 866 bytes with their 0x1A, and the marks.
struct MarkedText {
  std::string bytes;
  std::optional<int32_t> cursor;
  int32_t markBeg = 0, markEnd = 0;
};
MarkedText parseMarkedText(std::string_view utf8);

// Key scripts as the headless back end takes them, from UTF-8: "·" types a blank and
// "{CtrlY}" Ctrl-Y, besides the names the back end knows.
std::string keyScript(std::string_view utf8);

struct EditorFixture : ScreenFixture {
  EditorFixture();

  // Replaces the text (and puts the cursor and block where the marks say).
  void load(std::string_view markedUtf8);
  // Types the script into one activation; answers its exit code, or nothing when the
  // script ran out first.
  std::optional<EditorExitCode> run(std::string_view utf8Script);

  SourceEditor& ed = app.sourceEditor;
  TextEditor editor{app.sourceEditor, windows};
  int keysHandled = 0;
};

}  // namespace tivelka::test

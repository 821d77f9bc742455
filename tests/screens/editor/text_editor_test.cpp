// The text editor's requests, exit keys, capacity, clipboard store and positions.

#include "screens/editor/text_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/cursor_moves.h"
#include "screens/editor/editor_test_support.h"
#include "base/cp866.h"
#include "support/screen_text.h"
#include "screens/translate/translation_commands.h"

namespace tivelka {
namespace {

struct TextEditorTest : ::testing::Test, test::EditorFixture {};

// `lines` lines "line N" joined by CR LF.
std::string numberedLines(int lines) {
  std::string text;
  // The break goes before each line but the first, so the text does not end in one and has exactly
  // `lines` lines, with no empty line after them.
  for (int i = 0; i < lines; ++i) text += (i ? "\n" : "") + std::string("line ") + std::to_string(i);
  return text;
}

// A marked text of exactly `bytes` bytes before its terminator, in lines of 60
// characters (each line break is two bytes).
std::string textOfSize(int bytes) {
  std::string text;
  for (int size = 0; size < bytes;) {
    // A break is one character here but counts as two bytes, and is added only if both fit. For 62
    // bytes, 60 letters are followed by a break; for 61, the last byte becomes a letter instead,
    // so the size is met exactly.
    const bool lineBreak = size % 62 == 60 && size + 2 <= bytes;
    text += lineBreak ? '\n' : 'a';
    size += lineBreak ? 2 : 1;
  }
  return text;
}

// A store that keeps what it is given, or fails as told.
class MemoryClipStore : public ClipStore {
 public:
  // A failing keep leaves the earlier contents alone. The fault is tested for being set, not for
  // its value, and stays in force until the test resets it.
  std::optional<DosErrorCode> keep(std::string_view bytes) override {
    if (keepFails) return keepFails;
    // Copies the bytes into a string of its own, so what is kept does not change when the text
    // behind the view is edited.
    kept = bytes;
    return std::nullopt;
  }
  std::optional<DosErrorCode> fetch(std::span<char> into) override {
    if (fetchFails) return fetchFails;
    // The caller sizes the buffer by what it believes was stored; any other length is an error and
    // nothing is copied, so a partial clip is not handed over.
    if (into.size() != kept.size()) return kErrorShortTransfer;
    std::copy(kept.begin(), kept.end(), into.begin());
    return std::nullopt;
  }
  std::string kept;
  std::optional<DosErrorCode> keepFails, fetchFails;
};

// A host that records the errors and commands.
class RecordingHost : public EditorHost {
 public:
  void showDosError(DosErrorCode code) override { log.push_back("error " + std::to_string(code)); }
  void saveSource() override { log.push_back("save"); }
  void saveSourceAs() override { log.push_back("save as"); }
  void openSource() override { log.push_back("open"); }
  void newSource() override { log.push_back("new"); }
  OfferSaveAnswer offerSave() override { return offerDeclined; }
  // Entries stand in call order, so one comparison checks which calls came, how many and in what
  // sequence. offerSave leaves no entry.
  std::vector<std::string> log;
};

TEST_F(TextEditorTest, EachHotKeyEndsTheActivationWithItsCode) {
  const struct {
    const char* key;
    EditorExitCode code;
  } cases[] = {{"{AltX}", exitQuit},   {"{F1}", exitHelp},  {"{F4}", exitDiagnostics},
               {"{F5}", exitSwitchMode}, {"{F6}", exitViewCode}, {"{F7}", exitNothing},
               {"{F8}", exitDebug},    {"{F9}", exitRun},   {"{F10}", exitMenu}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(run(std::string("ab") + c.key + "cd"), c.code);
    // The exit key ends the activation at once, leaving "cd" unread. The next run types it into
    // the same text, so the nine rounds add up to nine times "abcd".
    EXPECT_EQ(backend.keysLeft(), 2u);
    run("");  // the rest
  }
  EXPECT_EQ(test::markedText(ed), "abcdabcdabcdabcdabcdabcdabcdabcdabcd‸");
}

TEST_F(TextEditorTest, FileKeysGoToTheHostAndStayInTheEditor) {
  // No value means that the keys ran out without any of them ending the activation.
  EXPECT_EQ(run("{F2}{ShiftF2}{F3}"), std::nullopt) << "no host: nothing happens";
  RecordingHost host;
  editor.setHost(&host);
  EXPECT_EQ(run("{F2}{ShiftF2}{F3}"), std::nullopt);
  for (int code : {reqOpen, reqSave, reqSaveAs, reqNew}) editorRequest(editor, code);
  EXPECT_EQ(host.log, (std::vector<std::string>{"save", "save as", "open", "open", "save",
                                                "save as", "new"}));
  EXPECT_EQ(editorRequest(editor, reqOfferSave), offerDeclined);
}

TEST_F(TextEditorTest, WithoutAFileLayerAChangedTextIsNeverGivenUp) {
  EXPECT_TRUE(editor.reqOfferSave());
  run("x");
  EXPECT_EQ(editorRequest(editor, reqOfferSave), offerCancelled);
  EXPECT_FALSE(editor.reqOfferSave());
  // Only the translation is out of date now and the saved file matches the text, so nothing would
  // be lost and the offer passes.
  ed.CHANGED = kChangedSinceTranslated;
  EXPECT_TRUE(editor.reqOfferSave());
}

TEST_F(TextEditorTest, ASetTextIsTakenAsAFileIsOpenedAndCutAtAWholeLineBreak) {
  struct Case {
    std::string given;
    std::string taken;  // before the terminator
  };
  const std::string full(kTextCapacity - 1, 'a');
  // In the first case a lone LF and a lone CR each become a pair, and the text ends at the 1A
  // byte. That literal is split because "\x1AD" would be read as a single escape.
  const Case cases[] = {
      {"A\nB\rC\x1A" "D", "A\r\nB\r\nC"},
      {full + "\r\nB", full},  // the pair would pass the capacity: cut before it
      {full + "\n", full},
      {full + "bc", full + "b"},
  };
  for (const Case& c : cases) {
    editor.reqSetText(c.given);
    EXPECT_EQ(editor.reqTextAddress(), c.taken + kEndOfText) << c.given.substr(0, 12);
    EXPECT_EQ(invariantFault(ed), "");
  }
}

TEST_F(TextEditorTest, RequestsAnswerFromTheRecord) {
  load("«ab»\ncd‸");
  EXPECT_EQ(editorRequest(editor, reqCapacity), kTextCapacity);
  // "ab", CR LF, "cd" and the terminator: 2 + 2 + 2 + 1.
  EXPECT_EQ(editorRequest(editor, reqSize), 7);
  EXPECT_EQ(editorRequest(editor, reqTextAddress), 0);
  EXPECT_EQ(editor.reqTextAddress(), "ab\r\ncd\x1A");
  EXPECT_EQ(editorRequest(editor, reqBlockLength), 2);
  EXPECT_EQ(editorRequest(editor, reqClipSize), 0);
  editorRequest(editor, reqCopy);
  EXPECT_EQ(editorRequest(editor, reqClipSize), 2);
  EXPECT_EQ(editorRequest(editor, reqCountLines), 2);
  editorRequest(editor, reqSetChanged, 0x1234);
  EXPECT_EQ(editorRequest(editor, reqGetChanged), 0x1234);
  const std::string before = test::markedText(ed);
  // Codes without a request answer 0. The argument 5 would show up in CHANGED if one of them were
  // taken for a setter.
  for (int code : {11, 12, 13, 14, 15, 16, 19, 31, -1})
    EXPECT_EQ(editorRequest(editor, code, 5), 0);
  EXPECT_EQ(test::markedText(ed), before);
  EXPECT_EQ(ed.CHANGED, 0x1234);
  // The paste at the end gives "cdab", the cut takes the marked "ab" from the first line, and the
  // block deletion then finds no block and changes nothing.
  editorRequest(editor, reqPaste);
  editorRequest(editor, reqCut);
  editorRequest(editor, reqDeleteBlock);
  EXPECT_EQ(test::markedText(ed), "‸\ncdab");
  EXPECT_EQ(ed.CHANGED, kChangedAll);
  editorRequest(editor, reqClear);
  EXPECT_EQ(test::markedText(ed), "‸");
  EXPECT_EQ(ed.CHANGED, 0);
  EXPECT_EQ(ed.FILE_NAME, "NONAME.ZKS");
  EXPECT_EQ(editorRequest(editor, reqClipSize), 2) << "the clipboard survives clearing";
}

TEST_F(TextEditorTest, ExtendedKeysMayComeWithE0hButTheLetterStaysALetter) {
  load("ab‸");
  // 0xE0 is also the letter р in CP866. With the scan code of Left, Home or F9 it is only a
  // prefix; with scan code 0 or that of Enter it is typed, which gives the two letters.
  backend.pushKeys({Key{0xE0, scan::kLeft}, Key{0xE0, 0}, Key{0xE0, scan::kEnter},
                    Key{0xE0, scan::kHome}, Key{0xE0, scan::kF9}});
  EXPECT_EQ(editor.edit(), exitRun);
  EXPECT_EQ(test::markedText(ed), "‸aррb");
}

TEST_F(TextEditorTest, GoingToAPositionKeepsTheViewWhenTheLineIsVisibleAndCentresItOtherwise) {
  load(numberedLines(40));
  const struct {
    int line;
    int expectedUp;
  } cases[] = {{5, 0}, {15, 0}, {16, 8}, {20, 8}, {39, 24}, {2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    editor.reqGoToOffset(size_t(offsetOfLine(ed, c.line)) + 2);
    EXPECT_EQ(ed.CUR_STR, c.line);
    EXPECT_EQ(ed.UP_STR, c.expectedUp);
    EXPECT_EQ(ed.CURS_X, 2);
    EXPECT_EQ(invariantFault(ed), "");
  }
  editor.reqGoToOffset(size_t(-1));
  EXPECT_EQ(ed.CUR_OFF, ed.SIZE - 1) << "beyond the text: the terminator";
  // By its code the position is signed: before the text is its start.
  editorRequest(editor, reqGoToOffset, -7);
  EXPECT_EQ(ed.CUR_OFF, 0);
  // The low 32 bits of this value are all zero, so a position narrowed to 32 bits would land at
  // the start instead of the end.
  editorRequest(editor, reqGoToOffset, int64_t(1) << 40);
  EXPECT_EQ(ed.CUR_OFF, ed.SIZE - 1);
  editorRequest(editor, reqGoToOffset, offsetOfLine(ed, 20) + 2);
  EXPECT_EQ(ed.CUR_STR, 20);
  EXPECT_EQ(ed.CURS_X, 2);
}

// Positions from the assembler and the run control may land on the LF of a line break.
TEST_F(TextEditorTest, APositionOnALineFeedIsTakenAsItsCarriageReturn) {
  load("ab\ncd");
  // CR is at offset 2 and LF at 3. Were the cursor left on 3, the x typed below would go between
  // the two and break the pair.
  editor.reqGoToOffset(3);
  EXPECT_EQ(test::markedText(ed), "ab‸\ncd");
  EXPECT_EQ(test::cursorPlace(ed), "0:2");
  EXPECT_EQ(invariantFault(ed), "");
  run("x");
  EXPECT_EQ(test::markedText(ed), "abx‸\ncd");
}

TEST_F(TextEditorTest, PagesMoveByOneWindowHeight) {
  const struct {
    int lines, fromLine;
    const char* key;
    int line, up, row;
  } cases[] = {
      {40, 0, "{PgDn}", 16, 16, 0},  {40, 30, "{PgDn}", 39, 24, 15}, {10, 0, "{PgDn}", 9, 0, 9},
      {40, 39, "{PgUp}", 23, 8, 15}, {40, 5, "{PgUp}", 0, 0, 0},     {40, 20, "{PgUp}", 4, 0, 4},
      {40, 0, "{PgUp}", 0, 0, 0},    {40, 39, "{PgDn}", 39, 24, 15}, {10, 9, "{PgDn}", 9, 0, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines from " + std::to_string(c.fromLine) + c.key);
    load(numberedLines(c.lines));
    goToOffset(ed, offsetOfLine(ed, c.fromLine));
    run(c.key);
    EXPECT_EQ(ed.CUR_STR, c.line);
    EXPECT_EQ(ed.UP_STR, c.up);
    EXPECT_EQ(ed.CURS_Y, c.row);
  }
}

TEST_F(TextEditorTest, PageDownAfterLinesWentFromTheViewedEndKeepsTheCursorRow) {
  load(numberedLines(40));
  goToOffset(ed, offsetOfLine(ed, 39));
  // The first three Ctrl-Y remove lines, the fourth empties the last line, and the fifth finds
  // nothing to take. That leaves 37 lines, whose last full view starts at 21, above the 24 where
  // the view of 40 lines stood.
  run("{Up}{Up}{Up}{CtrlY}{CtrlY}{CtrlY}{CtrlY}{CtrlY}{PgDn}");
  EXPECT_EQ(ed.CUR_STR, ed.MAX_STR - 1);
  EXPECT_EQ(ed.CURS_Y, ed.CUR_STR - ed.UP_STR);
}

TEST_F(TextEditorTest, AFullTextRefusesEveryGrowingKeyWithTheBell) {
  backend.keepFramesAtKeyWaits(false);
  load(textOfSize(kTextCapacity) + "‸");
  const std::string full(editor.reqTextAddress());
  // End and Right put the cursor past the end of a line. Del there is refused like the growing
  // keys, although it would join two lines.
  for (const char* key : {"x", "{Enter}", "{Up}{End}{Right}{Del}"}) run(key);
  EXPECT_EQ(backend.bells(), 3);
  // Compared as a plain condition, so a failure does not print two texts of full capacity.
  EXPECT_TRUE(editor.reqTextAddress() == full);
  EXPECT_EQ(ed.CHANGED, 0);
  run("{Left}{Backspace}xy");
  EXPECT_EQ(backend.bells(), 4) << "one byte freed takes one character";
  run(std::string(100, 'z'));
  EXPECT_EQ(backend.bells(), 5) << "a burst of refused keys rings once";
  EXPECT_EQ(ed.SIZE, kTextCapacity + 1);
}

TEST_F(TextEditorTest, APasteThatDoesNotFitIsRefusedWhole) {
  backend.keepFramesAtKeyWaits(false);
  RecordingHost host;
  editor.setHost(&host);
  // The first line takes 12 bytes, so 10 are left free: the first paste fills the text exactly and
  // the second is refused, giving a single error.
  load("«0123456789»\n" + textOfSize(kTextCapacity - 22) + "‸");
  run("{CtrlIns}{Shift+Ins}{Shift+Ins}");
  EXPECT_EQ(host.log, std::vector<std::string>{"error 70"});
  EXPECT_EQ(ed.SIZE, kTextCapacity + 1);
}

TEST_F(TextEditorTest, WithoutAnErrorBoxTheTooLongMessageShowsOnTheMessageRow) {
  load("«0123456789»\n" + textOfSize(kTextCapacity - 15) + "‸");
  run("{CtrlIns}{Shift+Ins}x");
  // The last wait is the one that found no more keys; the one before it took the x, while the
  // message was still on the screen.
  const ScreenCells& atMessage = frameAtKey(keyWaits() - 2).screen;
  EXPECT_EQ(test::rowText(atMessage, 2, 1, 30), "           Файл очень длинный.");
  EXPECT_EQ(backend.bells(), 1);
  EXPECT_EQ(ed.SIZE, kTextCapacity + 1 - 3) << "the key after the message is not typed";
}

TEST_F(TextEditorTest, TheCursorColumnStopsAtItsLimit) {
  backend.keepFramesAtKeyWaits(false);
  std::string script;
  for (int i = 0; i < kMaxColumn + 5; ++i) script += "{Right}";
  run(script);
  EXPECT_EQ(ed.column(), kMaxColumn);
  // The window shows 64 columns, so with the cursor in the last of them the view starts 63 columns
  // to its left.
  EXPECT_EQ(ed.HOR_OFF, kMaxColumn - 63);
  run("x");
  EXPECT_EQ(backend.bells(), 1) << "padding to there does not fit";
}

TEST_F(TextEditorTest, TwoThousandBytesStayInMemoryAndMoreGoToTheStore) {
  MemoryClipStore store;
  editor.setClipStore(&store);
  load("«" + std::string(2000, 'a') + "»" + std::string(1, 'b'));
  editorRequest(editor, reqCopy);
  EXPECT_FALSE(ed.clip.CLIP_ON_DISK);
  EXPECT_EQ(ed.clip.CLIP_SIZE, 2000);
  EXPECT_EQ(store.kept, "");
  // Takes the "b" into the block by moving its end in the record: 2001 bytes, one more than memory
  // keeps.
  ed.MARK_END += 1;
  editorRequest(editor, reqCopy);
  EXPECT_TRUE(ed.clip.CLIP_ON_DISK);
  EXPECT_EQ(store.kept, std::string(2000, 'a') + "b");
  goToOffset(ed, 0);
  editorRequest(editor, reqPaste);
  const std::string twice = std::string(2000, 'a') + "b" + std::string(2000, 'a') + "b\x1A";
  EXPECT_TRUE(editor.reqTextAddress() == twice);
}

// A block the clipboard cannot take stays in the text.
TEST_F(TextEditorTest, ACutWhoseCopyFailedDeletesNothing) {
  const std::string block = "«" + std::string(2001, 'a') + "»";
  {
    RecordingHost host;
    editor.setHost(&host);
    load(block);
    run("{Shift+Del}");
    EXPECT_EQ(host.log, std::vector<std::string>{"error 5"});
    EXPECT_EQ(ed.SIZE, 2002);
    EXPECT_EQ(ed.clip.CLIP_SIZE, 0);
    EXPECT_EQ(ed.CHANGED, 0);
    // The host is about to go out of scope and the editor holds its address. The second half also
    // needs no host, so that the error appears on the message row.
    editor.setHost(nullptr);
  }
  MemoryClipStore store;
  store.keepFails = kErrorDiskFull;
  editor.setClipStore(&store);
  load(block);
  // The x only dismisses the message. The size stays at 2001 bytes and the terminator, so neither
  // the cut nor the letter reached the text.
  run("{Shift+Del}x");
  EXPECT_EQ(test::rowText(frameAtKey(keyWaits() - 2).screen, 17, 1, 35),
            "      Не достаточно места на диске.");
  EXPECT_EQ(ed.SIZE, 2002);
}

TEST_F(TextEditorTest, APasteWhoseStoreFailsLeavesTheTextButCountsAsAnEdit) {
  MemoryClipStore store;
  RecordingHost host;
  editor.setClipStore(&store);
  editor.setHost(&host);
  load("«" + std::string(2001, 'a') + "»\nxy··‸");
  run("{Shift+Del}");
  // Clears the mark the cut left, so that the one checked below can only come from the failed
  // paste.
  ed.CHANGED = 0;
  store.fetchFails = kErrorFileNotFound;
  run("{Shift+Ins}");
  EXPECT_EQ(host.log, std::vector<std::string>{"error 2"});
  EXPECT_EQ(test::markedText(ed), "‸\nxy··");
  EXPECT_EQ(ed.CHANGED, kChangedAll);
  store.fetchFails.reset();
  // The record still says 2001 bytes while the store holds 2000, so fetch answers with the short
  // transfer code, logged as "error 0".
  store.kept.pop_back();  // a store holding other bytes than were copied
  run("{Shift+Ins}");
  EXPECT_EQ(host.log.back(), "error 0");
  EXPECT_EQ(ed.SIZE, 7);
}

TEST_F(TextEditorTest, TheDisassemblersTextIsCountedAtOnce) {
  MachineState machine;
  machine.memory[1] = 0xF00;
  run("x");
  ed.CHANGED = 0;
  ASSERT_TRUE(decompileToEditor(editor, machine));
  EXPECT_EQ(ed.CHANGED, kChangedAll);
  // The first 1A byte is also the last byte, so the new text has one terminator and nothing after
  // it.
  EXPECT_EQ(std::string(editor.reqTextAddress()).find('\x1A'), size_t(ed.SIZE - 1));
  EXPECT_EQ(ed.MAX_STR, 1 + int(std::count(ed.text().begin(), ed.text().end(), '\r')));
  EXPECT_EQ(invariantFault(ed), "");
  EXPECT_EQ(test::cursorPlace(ed), "0:0");
}

TEST_F(TextEditorTest, ACompileErrorPutsTheCursorThereWithItsMessage) {
  MachineState machine;
  MemoryEditor codeEditor;
  load("HLT\nLDA (NOWHERE)");
  EXPECT_FALSE(compileSource(windows, editor, machine, codeEditor, app.breakpoints));
  EXPECT_EQ(ed.CUR_STR, 1);
  EXPECT_TRUE(ed.hasMessage);
  run("{Right}");
  EXPECT_FALSE(ed.hasMessage);
  load("HLT");
  ed.CHANGED = kChangedAll;
  // The key is queued before the call, because the test gets no chance to type while compileSource
  // runs.
  backend.typeText(" ");
  EXPECT_TRUE(compileSource(windows, editor, machine, codeEditor, app.breakpoints));
  // A successful translation removes only its own part of the change mark; the text still counts
  // as unsaved.
  EXPECT_EQ(ed.CHANGED, kChangedSinceSaved);
}

}  // namespace
}  // namespace tivelka

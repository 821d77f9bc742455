#include "screens/editor/text_editor.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "editor/block_commands.h"
#include "editor/cursor_moves.h"
#include "editor/line_breakpoints.h"
#include "screens/editor/editor_display.h"
#include "files/formats/source_format.h"
#include "files/host/dos_error.h"

namespace tivelka {

namespace {

// A text position beyond any text, which every size_t can hold.
constexpr int64_t kLongestPosition = std::numeric_limits<int32_t>::max();

}  // namespace

// The caller's window state comes back however the activation ends.
EditorExitCode TextEditor::edit() {
  const ScopedWindowState saved(windows_);
  console().setWindow(ed_.WIN_X, ed_.WIN_Y, ed_.WIN_X + ed_.WIN_W - 1, ed_.WIN_Y + ed_.WIN_H - 1);
  setCursorShape();
  return editKeyLoop();
}

void TextEditor::reqDraw() { drawEditorWindow(windows_, ed_); }
void TextEditor::reqOpen() { if (host_) host_->openSource(); }
void TextEditor::reqSave() { if (host_) host_->saveSource(); }
void TextEditor::reqSaveAs() { if (host_) host_->saveSourceAs(); }
void TextEditor::reqNew() { if (host_) host_->newSource(); }
void TextEditor::reqCut() { cutBlock(ed_, *store_, errors()); }
void TextEditor::reqCopy() { copyBlock(ed_, *store_, errors()); }
void TextEditor::reqDeleteBlock() { deleteBlock(ed_); }
void TextEditor::reqPaste() { pasteClip(ed_, *store_, errors()); }
void TextEditor::reqShowExecLine() { showExecLine(windows_, ed_); }
void TextEditor::reqRedrawText() { redrawTextOnly(windows_, ed_); }

int TextEditor::reqCountLines() {
  recountText(ed_);
  return ed_.MAX_STR;
}

int32_t TextEditor::reqCursorLine() { return ed_.CUR_STR; }

// The cursor's line stays in view.
void TextEditor::reqSetTopLine(int32_t line) {
  ed_.UP_STR = std::clamp(line, std::max(0, ed_.CUR_STR - (ed_.WIN_H - 1)), ed_.CUR_STR);
  ed_.UP_STR_OFF = offsetOfLine(ed_, ed_.UP_STR);
  ed_.CURS_Y = ed_.CUR_STR - ed_.UP_STR;
}

std::vector<uint8_t> TextEditor::reqMarkedCells() { return cellsOfMarkedLines(ed_); }
bool TextEditor::reqMarkLineOfCell(uint8_t cell, bool marked) {
  return markLineOfCell(ed_, cell, marked);
}
bool TextEditor::reqTakeLineCells(LineCells cells) { return takeLineCells(ed_, std::move(cells)); }

void TextEditor::reqClear() {
  clearText(ed_);
  if (host_) host_->textCleared();
}

void TextEditor::reqGoToOffset(std::size_t offset) {
  goToOffset(ed_, int64_t(std::min<std::size_t>(offset, kLongestPosition)));
}

void TextEditor::reqSetMessage(std::string_view message) {
  ed_.MESSAGE = std::string(message.substr(0, message.find('\0')));
  ed_.hasMessage = true;
}

// The text is taken up to its first 0x1A and at most up to the capacity, and counted
// at once; the cursor stays on its position as far as the new text reaches.
void TextEditor::reqSetText(std::string text) {
  // Taken as a file is opened (up to its 0x1A, every line break a pair); what does
  // not fit is cut off, never half a line break.
  const std::string paired =
      sourceTextOfFile(text, std::numeric_limits<std::size_t>::max()).value_or(std::string());
  size_t length = std::min(paired.size(), size_t(kTextCapacity));
  if (length < paired.size() && length > 0 && paired[length - 1] == kCarriageReturn) --length;
  std::memcpy(ed_.TEXT_BUF.data() + ed_.TEXT_ADR, paired.data(), length);
  ed_.TEXT_BUF[ed_.TEXT_ADR + length] = kEndOfText;
  recountText(ed_);
  ed_.UP_STR = std::clamp(ed_.UP_STR, 0, ed_.MAX_STR - 1);
  ed_.UP_STR_OFF = offsetOfLine(ed_, ed_.UP_STR);
  goToOffset(ed_, ed_.CUR_OFF);
  keepBlockInText(ed_);
}

OfferSaveAnswer TextEditor::offerSave() {
  if (host_) return host_->offerSave();
  // Without a file layer a changed text cannot be saved, so it is never given up.
  return (ed_.CHANGED & kChangedSinceSaved) ? offerCancelled : offerSaved;
}

// Without an error box the error shows on the message row until a key is pressed.
void TextEditor::showDosError(DosErrorCode code) {
  drawPending();
  console().consoleBell();
  reqSetMessage(dosErrorMessage(code));
  showPendingMessage(console(), ed_);
}

void TextEditor::setCursorShape() {
  if (ed_.INS_MODE) {
    console().setCursorShape(kInsertCursorStart, kInsertCursorEnd);
  } else {
    console().setCursorShape(kOverwriteCursorStart, kOverwriteCursorEnd);
  }
}

void TextEditor::toggleInsert() {
  ed_.INS_MODE = !ed_.INS_MODE;
  setCursorShape();
}

int editorRequest(TextEditor& editor, int code, int64_t argument, std::string_view text) {
  switch (code) {
    case reqEdit: return editor.edit();
    case reqClear: editor.reqClear(); break;
    case reqDraw: editor.reqDraw(); break;
    case reqOpen: editor.reqOpen(); break;
    case reqSave: editor.reqSave(); break;
    case reqSaveAs: editor.reqSaveAs(); break;
    case reqNew: editor.reqNew(); break;
    case reqCut: editor.reqCut(); break;
    case reqCopy: editor.reqCopy(); break;
    case reqDeleteBlock: editor.reqDeleteBlock(); break;
    case reqPaste: editor.reqPaste(); break;
    case reqGoToOffset:
      editor.reqGoToOffset(std::size_t(std::clamp<int64_t>(argument, 0, kLongestPosition)));
      break;
    case reqOfferSave: return editor.offerSave();
    case reqCapacity: return editor.reqCapacity();
    case reqSize: return editor.reqSize();
    case reqTextAddress: return editor.reqTextStart();
    case reqBlockLength: return editor.reqBlockLength();
    case reqClipSize: return editor.reqClipSize();
    case reqGetChanged: return editor.reqGetChanged();
    case reqSetChanged: editor.reqSetChanged(static_cast<uint16_t>(argument)); break;
    case reqSetMessage: editor.reqSetMessage(text); break;
    case reqShowExecLine: editor.reqShowExecLine(); break;
    case reqRedrawText: editor.reqRedrawText(); break;
    case reqCountLines: return editor.reqCountLines();
    default: break;
  }
  return 0;
}

}  // namespace tivelka

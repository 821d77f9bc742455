#include "screens/editor/text_editor.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "editor/block_commands.h"
#include "editor/cursor_moves.h"
#include "editor/line_breakpoints.h"
#include "screens/editor/editor_display.h"
#include "files/formats/source_format.h"

namespace tivelka {

namespace {

// Puts the caller's window state back however the activation ends.
class SavedWindowState {
 public:
  explicit SavedWindowState(Windows& windows) : windows_(windows) { windows_.pushWindowState(); }
  ~SavedWindowState() { windows_.popWindowState(); }
  SavedWindowState(const SavedWindowState&) = delete;
  SavedWindowState& operator=(const SavedWindowState&) = delete;

 private:
  Windows& windows_;
};

}  // namespace

EditorExitCode TextEditor::edit() {
  SavedWindowState saved(windows_);
  console().setWindow(ed_.WIN_X, ed_.WIN_Y, ed_.WIN_X + ed_.WIN_W - 1, ed_.WIN_Y + ed_.WIN_H - 1);
  setCursorShape();
  return editKeyLoop();
}

int TextEditor::editorRequest(int code, int64_t argument, std::string_view text) {
  switch (code) {
    case tivelka::reqEdit: return edit();
    case tivelka::reqClear: reqClear(); break;
    case reqDraw: drawEditorWindow(windows_, ed_); break;
    case reqOpen: if (host_) host_->openSource(); break;
    case reqSave: if (host_) host_->saveSource(); break;
    case reqSaveAs: if (host_) host_->saveSourceAs(); break;
    case reqNew: if (host_) host_->newSource(); break;
    case reqCut: cutBlock(ed_, *store_, errors()); break;
    case reqCopy: copyBlock(ed_, *store_, errors()); break;
    case reqDeleteBlock: deleteBlock(ed_); break;
    case reqPaste: pasteClip(ed_, *store_, errors()); break;
    case tivelka::reqGoToOffset: goToOffset(ed_, argument); break;
    case tivelka::reqOfferSave: return offerSave();
    case reqCapacity: return ed_.MAX_SIZE;
    case reqSize: return ed_.SIZE;
    case tivelka::reqTextAddress: return ed_.TEXT_ADR;
    case reqBlockLength: return ed_.MARK_END - ed_.MARK_BEG;
    case reqClipSize: return ed_.clip.CLIP_SIZE;
    case tivelka::reqGetChanged: return ed_.CHANGED;
    case tivelka::reqSetChanged: ed_.CHANGED = static_cast<uint16_t>(argument); break;
    case tivelka::reqSetMessage: reqSetMessage(text); break;
    case tivelka::reqShowExecLine: showExecLine(windows_, ed_); break;
    case tivelka::reqRedrawText: redrawTextOnly(windows_, ed_); break;
    case tivelka::reqCountLines:
      recountText(ed_);
      return ed_.MAX_STR;
    default: break;
  }
  return 0;
}

std::vector<int32_t> TextEditor::reqMarkedLines() { return markedLines(ed_); }

void TextEditor::reqClear() {
  clearText(ed_);
  if (host_) host_->textCleared();
}

void TextEditor::reqGoToOffset(std::size_t offset) {
  goToOffset(ed_, int64_t(std::min<std::size_t>(offset, std::numeric_limits<int32_t>::max())));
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

}  // namespace tivelka

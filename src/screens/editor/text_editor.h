#pragma once
// The text editor as the rest of the system meets it: its requests over the one
// SourceEditor record, each a method and each also reachable by its code, and the
// key loop that runs while the user edits.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "editor/clip_store.h"
#include "ui/editor_exit_code.h"
#include "screens/editor/editor_host.h"
#include "editor/editor_port.h"
#include "editor/source_editor.h"
#include "base/key.h"
#include "ui/windows.h"

namespace tivelka {

enum EditorRequest : int {
  reqEdit = 0,
  reqClear = 1,
  reqDraw = 2,
  reqOpen = 3,
  reqSave = 4,
  reqSaveAs = 5,
  reqNew = 6,
  reqCut = 7,
  reqCopy = 8,
  reqDeleteBlock = 9,
  reqPaste = 10,
  reqGoToOffset = 17,
  reqOfferSave = 18,
  reqCapacity = 20,
  reqSize = 21,
  reqTextAddress = 22,
  reqBlockLength = 23,
  reqClipSize = 24,
  reqGetChanged = 25,
  reqSetChanged = 26,
  reqSetMessage = 27,
  reqShowExecLine = 28,
  reqRedrawText = 29,
  reqCountLines = 30,
};

// Cursor shapes: an underline while typing inserts, a full block while it overwrites.
inline constexpr int kInsertCursorStart = 6, kInsertCursorEnd = 7;
inline constexpr int kOverwriteCursorStart = 0, kOverwriteCursorEnd = 7;

class TextEditor : public EditorPort, private ErrorReport {
 public:
  TextEditor(SourceEditor& record, Windows windows) : ed_(record), windows_(windows) {}
  TextEditor(const TextEditor&) = delete;
  TextEditor& operator=(const TextEditor&) = delete;

  SourceEditor& record() { return ed_; }
  const SourceEditor& record() const { return ed_; }

  // The file layer's error box and commands, and its store for long clipboard
  // contents; without them see EditorHost and UnavailableClipStore.
  void setHost(EditorHost* host) { host_ = host; }
  void setClipStore(ClipStore* store) { store_ = store ? store : &noStore_; }
  // Called after every key the key loop handles (tests check the record there).
  void setKeyObserver(std::function<void(const SourceEditor&)> observer) {
    observer_ = std::move(observer);
  }

  // One activation: the key loop in the window's interior, until a hot key ends it.
  EditorExitCode edit();
  EditorExitCode editKeyLoop();

  // The shell's requests: drawing, the file layer's commands and the block.
  void reqDraw();
  void reqOpen();
  void reqSave();
  void reqSaveAs();
  void reqNew();
  void reqCut();
  void reqCopy();
  void reqDeleteBlock();
  void reqPaste();
  int reqCapacity() const { return ed_.MAX_SIZE; }
  int reqSize() const { return ed_.SIZE; }
  // Where the text begins in its buffer (its bytes are reqTextAddress()).
  int reqTextStart() const { return ed_.TEXT_ADR; }
  int reqBlockLength() const { return ed_.MARK_END - ed_.MARK_BEG; }
  int reqClipSize() const { return ed_.clip.CLIP_SIZE; }
  // Offers to save a changed text; the file layer's answer.
  OfferSaveAnswer offerSave();

  // EditorPort.
  std::string_view reqTextAddress() override { return ed_.text(); }
  int reqCountLines() override;
  void reqGoToOffset(std::size_t offset) override;
  void reqSetMessage(std::string_view message) override;
  uint16_t reqGetChanged() override { return ed_.CHANGED; }
  void reqSetChanged(uint16_t flags) override { ed_.CHANGED = flags; }
  bool reqOfferSave() override { return offerSave() != offerCancelled; }
  void reqClear() override;
  void reqSetText(std::string text) override;
  void reqShowExecLine() override;
  void reqRedrawText() override;
  int32_t reqCursorLine() override;
  int32_t reqTopLine() override { return ed_.UP_STR; }
  void reqSetTopLine(int32_t line) override;
  std::vector<uint8_t> reqMarkedCells() override;
  bool reqMarkLineOfCell(uint8_t cell, bool marked) override;
  bool reqTakeLineCells(LineCells cells) override;

 private:
  Console& console() { return windows_.console(); }
  void showDosError(DosErrorCode code) override;
  ErrorReport& errors() { return host_ ? static_cast<ErrorReport&>(*host_) : *this; }

  // The key loop's parts.
  bool keysWaiting();
  void drawPending();
  void requestFullRedraw();
  std::optional<EditorExitCode> handleKey(Key key, bool arrivedInBurst);
  void handleCharacter(uint8_t character, bool arrivedInBurst);
  std::optional<EditorExitCode> handleExtended(uint8_t scanCode, bool shiftHeld);
  void typeKey(uint8_t character);
  void backspaceKey();
  void enterKey(bool shiftHeld);
  void deleteKey();
  void deleteLineKey();
  void verticalMove(void (*move)(SourceEditor&), bool shiftHeld, bool drawsText);
  void selectedMove(void (*move)(SourceEditor&), bool shiftHeld);
  void trimFrame();
  void toggleBreakpointKey();
  void toggleInsert();
  void setCursorShape();
  // The bell for a key that does not fit; a burst of such keys rings it once.
  void refuseKey();

  SourceEditor& ed_;
  Windows windows_;
  EditorHost* host_ = nullptr;
  UnavailableClipStore noStore_;
  ClipStore* store_ = &noStore_;
  std::function<void(const SourceEditor&)> observer_;
  bool bellRungInBurst_ = false;
};

// A request by code, carried out by its method above and nothing else; `argument` is
// the position of reqGoToOffset (signed: one before the text is its start) and the
// flags of reqSetChanged, `text` the message of reqSetMessage. reqEdit answers the
// exit code, reqOfferSave an OfferSaveAnswer, reqTextAddress reqTextStart(); requests
// without an answer, and codes that name no request, answer 0.
int editorRequest(TextEditor& editor, int code, int64_t argument = 0, std::string_view text = {});

}  // namespace tivelka

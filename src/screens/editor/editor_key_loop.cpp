// The text editor's key loop: every key by its character (table of typed keys) or,
// for keys without one, by its scan code (table of extended keys).
//
// Keys that arrive while more are waiting (typed ahead, or a paste from the
// terminal) change the record only; what they changed on the screen is drawn once,
// before the loop waits for a key with none waiting.

#include <algorithm>
#include <array>

#include "editor/block_commands.h"
#include "editor/cursor_moves.h"
#include "screens/editor/editor_display.h"
#include "editor/line_breakpoints.h"
#include "editor/line_edits.h"
#include "screens/editor/text_editor.h"

namespace tivelka {

namespace {

constexpr uint8_t kExtendedPrefix = 0xE0;  // also the letter р
constexpr uint8_t kCtrlY = 25;
constexpr uint8_t kBackspaceChar = 8;
constexpr uint8_t kEnterChar = 13;
constexpr uint8_t kTabChar = 9;
constexpr uint8_t kFirstPrintable = 0x20;

// The scan codes of the extended keys the editor knows.
constexpr std::array<uint8_t, 28> kExtendedScanCodes = {
    scan::kUp,  scan::kDown,    scan::kRight, scan::kLeft,     scan::kHome,
    scan::kEnd, scan::kPgUp,    scan::kPgDn,  scan::kCtrlPgUp, scan::kCtrlPgDn,
    scan::kIns, scan::kCtrlIns, scan::kDel,   scan::kCtrlDel,  scan::kF1,
    scan::kF2,  scan::kShiftF2, scan::kF3,    scan::kF4,       scan::kF5,
    scan::kF6,  scan::kF7,      scan::kF8,    scan::kF9,       scan::kF10,
    scan::kAltX, scan::kCtrlF8, scan::kCtrlF9};

bool isExtendedScanCode(uint8_t scanCode) {
  return std::find(kExtendedScanCodes.begin(), kExtendedScanCodes.end(), scanCode) !=
         kExtendedScanCodes.end();
}

}  // namespace

// The console's own test reads the keyboard at most once a millisecond, which would
// miss the keys of a fast burst; the back end's test looks at what has arrived.
bool TextEditor::keysWaiting() { return console().keyWaitingNow(); }

void TextEditor::drawPending() {
  PendingDraw& draw = ed_.draw;
  if (draw.changeMark) drawChangeMark(console(), ed_);
  if (draw.text) drawText(console(), ed_);
  if (draw.status) drawStatus(windows_, ed_);
  draw = PendingDraw{};
}

void TextEditor::refuseKey() {
  if (!bellRungInBurst_) console().consoleBell();
  bellRungInBurst_ = true;
}

void TextEditor::requestFullRedraw() { ed_.draw = PendingDraw{true, true, true}; }

EditorExitCode TextEditor::editKeyLoop() {
  recountText(ed_);
  measureLine(ed_);
  drawChangeMark(console(), ed_);
  drawStatus(windows_, ed_);
  drawText(console(), ed_);
  showPendingMessage(console(), ed_);
  ed_.draw = PendingDraw{};
  bellRungInBurst_ = false;
  bool previousInBurst = false;
  for (;;) {
    if (!keysWaiting()) {
      drawPending();
      bellRungInBurst_ = false;
    }
    const Key key = console().readKeyPressEnhanced();
    const bool moreWaiting = keysWaiting();
    std::optional<EditorExitCode> exit = handleKey(key, previousInBurst || moreWaiting);
    previousInBurst = moreWaiting;
    if (observer_) observer_(ed_);
    if (exit) {
      drawPending();
      return *exit;
    }
  }
}

std::optional<EditorExitCode> TextEditor::handleKey(Key key, bool arrivedInBurst) {
  uint8_t character = key.character;
  if (character == kExtendedPrefix && isExtendedScanCode(key.scanCode)) character = 0;
  if (character != 0) {
    handleCharacter(character, arrivedInBurst);
    return std::nullopt;
  }
  return handleExtended(key.scanCode, key.shift);
}

// A TAB key does nothing, but a TAB among pasted text stands for a blank, so that
// the words it separated stay apart.
void TextEditor::handleCharacter(uint8_t character, bool arrivedInBurst) {
  if (character >= kFirstPrintable) {
    typeKey(character);
  } else if (character == kBackspaceChar) {
    backspaceKey();
  } else if (character == kCtrlY) {
    deleteLineKey();
  } else if (character == kEnterChar) {
    enterKey(console().shiftPressed());
  } else if (character == kTabChar && arrivedInBurst) {
    typeKey(uint8_t(kBlank));
  }
}

void TextEditor::typeKey(uint8_t character) {
  const int32_t pad = padNeeded(ed_);
  const char at = ed_.TEXT_BUF[ed_.CUR_OFF];
  const bool inserts = ed_.INS_MODE || pad > 0 || at == kCarriageReturn || at == kEndOfText;
  if (!fitsInBuffer(ed_, pad + (inserts ? 1 : 0))) return refuseKey();
  blockBeforeEdit(ed_);
  typeChar(ed_, char(character));
  cursorRight(ed_);
  blockAfterEdit(ed_);
  requestFullRedraw();
}

void TextEditor::backspaceKey() {
  blockBeforeEdit(ed_);
  backspaceChar(ed_);
  trimLine(ed_);
  ed_.CURS_X -= 1;
  if (ed_.CURS_X < 0) {
    ed_.CURS_X = 0;
    ed_.HOR_OFF = std::max(ed_.HOR_OFF - 1, 0);
  }
  applyColumnRule(ed_);
  blockAfterEdit(ed_);
  requestFullRedraw();
}

void TextEditor::enterKey(bool shiftHeld) {
  if (!fitsInBuffer(ed_, padNeeded(ed_) + 2)) return refuseKey();
  blockBeforeEdit(ed_);
  splitLine(ed_, shiftHeld);
  trimLine(ed_);
  blockAfterEdit(ed_);
  requestFullRedraw();
}

void TextEditor::deleteLineKey() {
  blockBeforeEdit(ed_);
  deleteLine(ed_);
  blockAfterEdit(ed_);
  requestFullRedraw();
}

void TextEditor::deleteKey() {
  const bool padsFirst = ed_.TEXT_BUF[ed_.CUR_OFF] != kEndOfText;
  if (padsFirst && !fitsInBuffer(ed_, padNeeded(ed_))) return refuseKey();
  blockBeforeEdit(ed_);
  deleteChar(ed_);
  measureLine(ed_);
  recountText(ed_);
  blockAfterEdit(ed_);
  requestFullRedraw();
}

// Blanks that go from inside the block leave its colour on the screen, so a trim
// that removed any shows the text anew.
void TextEditor::trimFrame() {
  blockBeforeEdit(ed_);
  if (trimLine(ed_) > 0) ed_.draw.text = true;
  blockAfterEdit(ed_);
}

// Up, Down, PgUp, PgDn: the line is trimmed before and after the move.
void TextEditor::verticalMove(void (*move)(SourceEditor&), bool shiftHeld, bool drawsText) {
  trimFrame();
  selectedMove(move, shiftHeld);
  trimFrame();
  ed_.draw.text |= drawsText;
  ed_.draw.status = true;
}

// A line that produced no cell of the translation the memory holds takes no mark,
// and the message row says so until a key is pressed.
void TextEditor::toggleBreakpointKey() {
  if (toggleLineBreakpoint(ed_, ed_.CUR_STR) != LineMarkChange::refused) {
    ed_.draw.text = true;
    return;
  }
  drawPending();
  reqSetMessage(kLineWithoutCommand);
  showPendingMessage(console(), ed_);
}

void TextEditor::selectedMove(void (*move)(SourceEditor&), bool shiftHeld) {
  selectBeforeMove(ed_, shiftHeld);
  move(ed_);
  selectAfterMove(ed_, shiftHeld);
}

std::optional<EditorExitCode> TextEditor::handleExtended(uint8_t scanCode, bool shiftHeld) {
  switch (scanCode) {
    case scan::kUp: verticalMove(cursorUp, shiftHeld, false); break;
    case scan::kDown: verticalMove(cursorDown, shiftHeld, false); break;
    case scan::kPgUp: verticalMove(pageUp, shiftHeld, true); break;
    case scan::kPgDn: verticalMove(pageDown, shiftHeld, true); break;
    case scan::kRight:
      selectedMove(cursorRight, shiftHeld);
      ed_.draw.status = true;
      break;
    case scan::kLeft:
      selectedMove(cursorLeft, shiftHeld);
      ed_.draw.status = true;
      break;
    case scan::kHome:
      selectedMove(cursorHome, shiftHeld);
      ed_.draw.text = ed_.draw.status = true;
      break;
    case scan::kEnd:
      trimFrame();
      selectedMove(cursorEnd, shiftHeld);
      ed_.draw.text = ed_.draw.status = true;
      break;
    case scan::kCtrlPgUp:
      selectedMove([](SourceEditor& ed) { goToOffset(ed, ed.TEXT_ADR); }, shiftHeld);
      ed_.draw.text = ed_.draw.status = true;
      break;
    case scan::kCtrlPgDn:
      selectedMove([](SourceEditor& ed) { goToOffset(ed, ed.TEXT_ADR + ed.SIZE - 1); }, shiftHeld);
      ed_.draw.text = ed_.draw.status = true;
      break;
    case scan::kIns:
      if (shiftHeld) {
        pasteClip(ed_, *store_, errors());
        requestFullRedraw();
      } else {
        toggleInsert();
      }
      break;
    case scan::kCtrlIns: copyBlock(ed_, *store_, errors()); break;
    case scan::kDel:
      if (shiftHeld) {
        cutBlock(ed_, *store_, errors());
        requestFullRedraw();
      } else {
        deleteKey();
      }
      break;
    case scan::kCtrlDel:
      deleteBlock(ed_);
      requestFullRedraw();
      break;
    case scan::kF2:
    case scan::kShiftF2:
    case scan::kF3:
      if (host_) {
        drawPending();
        if (scanCode == scan::kShiftF2) host_->saveSourceAs();
        else if (scanCode == scan::kF2) host_->saveSource();
        else host_->openSource();
        requestFullRedraw();
      }
      break;
    case scan::kCtrlF8: toggleBreakpointKey(); break;
    case scan::kCtrlF9: return exitRunToCursor;
    case scan::kF1: return exitHelp;
    case scan::kAltX: return exitQuit;
    default:
      if (scanCode >= scan::kF4 && scanCode <= scan::kF10)
        return static_cast<EditorExitCode>(scanCode - (scan::kF1 - 1));
      break;
  }
  return std::nullopt;
}

}  // namespace tivelka

/*
 * Keeps and edits one line of text in a buffer the caller owns, through a view that may be
 * narrower than the text. The place in the text is scroll + cursor; movements and edits change
 * these two numbers and the buffer, but draw nothing. In edit mode a loop draws the field, places
 * the cursor, reads a key and applies it, so each change shows on the next pass. Drawing and
 * editing trust `length`, so it is counted from the buffer before either begins.
 */
#include "ui/input_field.h"

#include <algorithm>
#include <cstring>

#include "base/key.h"
#include "ui/marked_text.h"

namespace tivelka {

namespace {

constexpr uint8_t kTextLeftMark = 0x11;   // ◄
constexpr uint8_t kTextRightMark = 0x10;  // ►
// Larger buffers are used only up to this size.
constexpr int kMaxCapacity = 0x7FFF;


// The last text cell the cursor may stand on.
int lastCursorCell(const InputField& field) { return std::max(0, field.visibleCells() - 1); }

// The length of the buffer's text. A text without a terminator is cut to what the
// buffer holds, so that every later step stays inside it.
int textLength(InputField& field) {
  // The scan stops one byte short of the capacity to leave room for the terminator: four bytes
  // "abcd" without a zero give length 3 and become "abc". An empty buffer is never written.
  const int capacity = field.capacity();
  if (capacity == 0) return 0;
  int length = 0;
  while (length < capacity - 1 && field.buffer[length] != 0) ++length;
  field.buffer[length] = 0;
  return length;
}

// Leaves `selectedAll` and `active` alone; draw mode drops them itself.
void resetField(InputField& field) {
  field.length = textLength(field);
  field.cursor = 0;
  field.scroll = 0;
}

void clearField(InputField& field) {
  std::fill(field.buffer.begin(), field.buffer.end(), 0);
  field.length = 0;
  field.cursor = 0;
  field.scroll = 0;
}

// The window's corner is read once, at construction, so the field's window must be current by then
// and must not move while the view is in use.
class FieldView {
 public:
  FieldView(Windows& windows, InputField& field)
      : console_(windows.console()),
        field_(field),
        left_(console_.window().winLeft),
        top_(console_.window().winTop) {}

  // The colours follow `active`, so the flag has to be set before the call.
  void drawLabel() {
    const ColorSet& colors = field_.colors;
    drawMarkedText(console_, left_ + field_.x, top_ + field_.y - 1, field_.label,
                   colors[field_.active ? dialogActiveLabel : dialogLabel],
                   colors[field_.active ? dialogActiveLabelHot : dialogLabelHot]);
  }

  void drawField() {
    const ColorSet& colors = field_.colors;
    const int row = top_ + field_.y;
    const int cells = field_.visibleCells();
    console_.putCell(field_.scroll > 0 ? kTextLeftMark : ' ', colors[dialogFieldEnds],
                     left_ + field_.x, row);
    // Only cells that hold text take the selection colour; the blanks after it keep the plain one.
    const TextAttr textAttr = colors[field_.selectedAll ? dialogFieldSelected : dialogField];
    for (int cell = 0; cell < cells; ++cell) {
      const int index = field_.scroll + cell;
      if (index < field_.length)
        console_.putCell(static_cast<uint8_t>(field_.buffer[index]), textAttr,
                         left_ + field_.x + 1 + cell, row);
      else
        console_.putCell(' ', colors[dialogField], left_ + field_.x + 1 + cell, row);
    }
    // With 5 cells and 9 characters, scroll 3 leaves one character hidden (8 < 9) and shows the
    // mark; scroll 4 does not.
    const bool textBeyond = cells + field_.scroll < field_.length;
    console_.putCell(textBeyond ? kTextRightMark : ' ', colors[dialogFieldEnds], left_ + field_.x2,
                     row);
  }

  // Unlike the drawing above, this takes window coordinates; the 1 skips the left end cell.
  void placeCursor() { console_.winGotoXY(field_.x + 1 + field_.cursor, field_.y); }

  // Movements; each ends a selection of the whole text.
  void moveRight() {
    field_.selectedAll = false;
    // The cursor may stand just past the last character, where typing appends.
    if (field_.scroll + field_.cursor >= field_.length) return;
    if (field_.cursor < lastCursorCell(field_))
      ++field_.cursor;
    else
      ++field_.scroll;
  }
  void moveLeft() {
    field_.selectedAll = false;
    if (field_.scroll + field_.cursor <= 0) return;
    if (field_.cursor > 0)
      --field_.cursor;
    else
      --field_.scroll;
  }
  void moveHome() {
    field_.selectedAll = false;
    field_.cursor = 0;
    field_.scroll = 0;
  }
  // With 5 cells and 9 characters, the cursor would be 9 but the last cell is 4, so scroll becomes
  // 5 and cursor 4: still place 9, with a blank cell under the cursor.
  void moveEnd() {
    field_.selectedAll = false;
    field_.cursor = field_.length;
    field_.scroll = 0;
    const int last = lastCursorCell(field_);
    if (field_.cursor > last) {
      field_.scroll = field_.cursor - last;
      field_.cursor = last;
    }
  }

  // Editing at the cursor.
  void type(uint8_t character) {
    // Must come before `at` is computed, since clearing moves the place to 0.
    if (field_.selectedAll) clearField(field_);
    const int at = field_.scroll + field_.cursor;
    if (field_.length >= field_.capacity() - 1) return;  // full: the character is ignored
    char* text = field_.buffer.data();
    std::memmove(text + at + 1, text + at, static_cast<std::size_t>(field_.length - at));
    text[at] = static_cast<char>(character);
    text[++field_.length] = 0;
    // Follows the growth of `length`, because moveRight stops at the end of the text; it also ends
    // the selection.
    moveRight();
  }
  void backspace() {
    if (field_.scroll + field_.cursor > 0) {
      if (field_.selectedAll) {
        clearField(field_);
      } else {
        // Stepping back first makes the character before the cursor the one at the cursor, which
        // deleteAt then removes.
        moveLeft();
        deleteAt(field_.scroll + field_.cursor);
      }
    }
    field_.selectedAll = false;
  }
  void deleteForward() {
    if (field_.selectedAll)
      clearField(field_);
    else
      deleteAt(field_.scroll + field_.cursor);
  }

 private:
  // Closes the gap by moving the tail: for "abcd" and index 1, 4 - 1 - 1 = 2 characters move and
  // "acd" remains. At the end of the text nothing happens.
  void deleteAt(int index) {
    if (index >= field_.length) return;
    char* text = field_.buffer.data();
    std::memmove(text + index, text + index + 1, static_cast<std::size_t>(field_.length - index - 1));
    text[--field_.length] = 0;
  }

  Console& console_;
  InputField& field_;
  int left_;
  int top_;
};

DialogResult editField(Windows& windows, InputField& field) {
  Console& console = windows.console();
  const ScopedWindowState saved(windows);
  console.showCursor();
  // The caller may have changed the buffer since the last call.
  field.length = textLength(field);
  FieldView view(windows, field);
  field.active = true;
  view.drawLabel();
  view.moveEnd();
  // Set after moveEnd, which would clear it.
  field.selectedAll = true;
  DialogResult result = DialogResult::kCancel;
  for (bool editing = true; editing;) {
    view.drawField();
    view.placeCursor();
    const Key key = console.readKeyPress();
    // Checked before the switch, where a pasted line break would accept the field.
    if (key.pasted && key.character < 0x20) continue;  // a pasted line break or TAB
    switch (key.character) {
      case 13: result = DialogResult::kAccept; editing = false; break;
      case 27: result = DialogResult::kCancel; editing = false; break;
      case 9: result = DialogResult::kNextControl; editing = false; break;
      case 8: view.backspace(); break;
      case 0:
        switch (key.scanCode) {
          case scan::kRight: view.moveRight(); break;
          case scan::kLeft: view.moveLeft(); break;
          case scan::kHome: view.moveHome(); break;
          case scan::kEnd: view.moveEnd(); break;
          case scan::kDel: view.deleteForward(); break;
          default: break;
        }
        break;
      default:
        if (key.character >= 0x20) view.type(key.character);
        break;
    }
  }
  // Both flags fall before the last drawing, so the field is left in its resting colours; text,
  // cursor and scroll stay as edited.
  field.active = false;
  field.selectedAll = false;
  view.drawLabel();
  view.drawField();
  return result;
}

}  // namespace

int InputField::capacity() const {
  return static_cast<int>(std::min<std::size_t>(buffer.size(), kMaxCapacity));
}

DialogResult inputField(Windows& windows, InputField& field, FieldMode mode) {
  switch (mode) {
    case FieldMode::edit:
      return editField(windows, field);
    case FieldMode::reset:
      resetField(field);
      break;
    case FieldMode::clear:
      clearField(field);
      break;
    case FieldMode::draw: {
      resetField(field);
      field.selectedAll = false;
      field.active = false;
      FieldView view(windows, field);
      view.drawLabel();
      view.drawField();
      break;
    }
  }
  return DialogResult::kCancel;
}

}  // namespace tivelka

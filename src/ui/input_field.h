#pragma once
// The one-line input field of the dialogs. A field shows its text between two end
// cells: cell x shows ◄ while text lies to the left of the view, cell x2 shows ►
// while text lies to its right, and the x2 - x - 1 cells between them show the text
// from index `scroll` on. Its label stands one row above, at column x.
//
// One routine serves every use of a field, chosen by its mode: edit until Enter, Esc
// or Tab; reset the view to the buffer's text; clear the text; draw the field without
// the focus. Entering a field selects its whole text: a typed character replaces it,
// Backspace or Del empties it, a movement keeps it.

#include <span>
#include <string_view>

#include "ui/color_sets.h"
#include "ui/dialog_result.h"
#include "ui/windows.h"

namespace tivelka {

struct InputField {
  // Columns and row relative to the current window's top-left cell.
  int x = 0;
  int y = 0;
  int x2 = 0;
  // The text, zero-terminated: it holds at most capacity() - 1 characters.
  std::span<char> buffer{};
  int length = 0;
  int cursor = 0;  // among the visible text cells, from 0
  int scroll = 0;  // index of the first visible character
  ColorSet colors = DialogColors;
  std::string_view label{};  // code page 866 marked text
  bool selectedAll = false;  // the next typed character replaces the whole text
  bool active = false;       // the label shows the focus colours

  int capacity() const;
  // The number of text cells between the end cells.
  int visibleCells() const { return x2 - x - 1 > 0 ? x2 - x - 1 : 0; }
};

enum class FieldMode { edit = 0, reset = 1, clear = 2, draw = 3 };

// The field routine. Only `edit` reads keys and answers; the other modes answer
// kCancel.
DialogResult inputField(Windows& windows, InputField& field, FieldMode mode);

// Edits the field until Enter (kAccept), Esc (kCancel) or Tab (kNextControl). The
// window state, cursor included, is as before when it returns. Pasted text is typed
// in; a pasted line break or TAB is ignored.
inline DialogResult runInputField(Windows& windows, InputField& field) {
  return inputField(windows, field, FieldMode::edit);
}
// The view back to the start of the buffer's text; nothing is drawn.
inline void resetInputField(Windows& windows, InputField& field) {
  inputField(windows, field, FieldMode::reset);
}
// Empties the buffer (every byte zero) and the view; nothing is drawn.
inline void clearInputField(Windows& windows, InputField& field) {
  inputField(windows, field, FieldMode::clear);
}
// Reset, then the label and the field without the focus.
inline void drawInputField(Windows& windows, InputField& field) {
  inputField(windows, field, FieldMode::draw);
}

}  // namespace tivelka

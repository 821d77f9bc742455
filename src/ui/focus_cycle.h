#pragma once
// The focus cycle that runs every dialog. The control with the focus is the only one
// running a key loop; Tab passes the focus on to the next control that takes it (after
// the last comes the first), a control of the dialog's own may also pass it back, Enter
// accepts the dialog from any control except a cancel button, on which it cancels,
// and Esc cancels from any control. A control may check the dialog's entries before
// Enter on it accepts: the check can refuse, keeping the focus where it is, or send
// the focus on.
//
// A dialog is built like this (the directories window is the short example):
//
//   const ScopedWindow window(windows, {.rect = ..., .title = ...});
//   if (!window.opened()) return;  // no room to save the screen: nothing is asked
//   InputField name{...};
//   const Button ok{...}, cancel{...};
//   const DialogControl controls[] = {{&name}, {&ok}, {&cancel, /*cancels=*/true}};
//   drawDialogControls(windows, controls);
//   if (runFocusCycle(windows, controls) == DialogResult::kAccept) ...

#include <functional>
#include <span>
#include <variant>

#include "ui/button.h"
#include "ui/dialog_result.h"
#include "ui/input_field.h"
#include "ui/windows.h"

namespace tivelka {

// A control whose key loop the dialog writes itself, such as a list: it draws itself
// with the focus, reads keys and answers as a field does.
struct OwnControl {
  std::function<DialogResult()> run;
};

// What a dialog's check of its entries decides when Enter would accept the dialog.
enum class EntryCheck {
  accepted,      // the dialog ends, accepted
  refused,       // the focus stays on the control, which runs again
  nextControl,   // the focus passes on as with Tab
  firstControl,  // the focus goes back to the first control
};

struct DialogControl {
  std::variant<InputField*, const Button*, OwnControl*> control;
  bool cancels = false;  // a cancel button: Enter on it cancels the dialog
  // Each time before the control's key loop runs; nothing when empty.
  std::function<void()> onFocus{};
  // Enter on the control; when empty Enter accepts.
  std::function<EntryCheck()> check{};
  // Whether the control takes the focus now; when empty it always does. The cycle
  // passes over a control that does not.
  std::function<bool()> takesFocus{};
};

// Every input field and button, without the focus; a control of the dialog's own
// draws itself.
void drawDialogControls(Windows& windows, std::span<const DialogControl> controls);

// Runs the cycle from control `first` until the dialog is accepted (kAccept) or
// cancelled (kCancel).
DialogResult runFocusCycle(Windows& windows, std::span<const DialogControl> controls,
                           std::size_t first = 0);

}  // namespace tivelka

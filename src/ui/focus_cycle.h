#pragma once
// The focus cycle of a dialog built from fields and buttons. The control with the
// focus is the only one running a key loop; Tab passes the focus on to the next
// control (after the last comes the first), Enter accepts the dialog from any control
// except a cancel button, on which it cancels, and Esc cancels from any control.

#include <span>
#include <variant>

#include "ui/button.h"
#include "ui/dialog_result.h"
#include "ui/input_field.h"
#include "ui/windows.h"

namespace tivelka {

struct DialogControl {
  std::variant<InputField*, const Button*> control;
  bool cancels = false;  // a cancel button: Enter on it cancels the dialog
};

// Every control without the focus.
void drawDialogControls(Windows& windows, std::span<const DialogControl> controls);

// Runs the cycle from control `first` until the dialog is accepted (kAccept) or
// cancelled (kCancel).
DialogResult runFocusCycle(Windows& windows, std::span<const DialogControl> controls,
                           std::size_t first = 0);

}  // namespace tivelka

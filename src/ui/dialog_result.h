#pragma once
// What one dialog control's key loop answers.

namespace tivelka {

enum class DialogResult : int {
  kAccept = -1,      // Enter
  kCancel = 0,       // Esc
  kNextControl = 1,  // Tab
  kPreviousControl = 2,  // a control of the dialog's own passing the focus back
};

}  // namespace tivelka

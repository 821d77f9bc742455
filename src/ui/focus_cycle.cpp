/*
 * Moves the focus among a dialog's controls and turns each control's answer into the next focus or
 * the dialog's result. One control at a time runs its own key loop; the cycle acts only when that
 * loop returns. The variant in each entry selects the function that draws or runs it.
 */
#include "ui/focus_cycle.h"

namespace tivelka {

namespace {

// Joins several lambdas into one visitor, and overload resolution picks the lambda by the pointer
// type held in the variant.
template <typename... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

bool takesFocus(const DialogControl& entry) { return !entry.takesFocus || entry.takesFocus(); }

// The control `step` places on from `from` (1 onwards, -1 back) that takes the focus;
// `from` itself when no other does.
std::size_t stepFocus(std::span<const DialogControl> controls, std::size_t from, int step) {
  const std::size_t count = controls.size();
  std::size_t focus = from;
  for (std::size_t tried = 0; tried < count; ++tried) {
    // The index is unsigned, so count is added before 1 is taken away: with three controls, one
    // step back from 0 is (0 + 3 - 1) % 3 = 2.
    focus = step > 0 ? (focus + 1) % count : (focus + count - 1) % count;
    if (takesFocus(controls[focus])) return focus;
  }
  return from;
}

DialogResult runControl(Windows& windows, const DialogControl& entry) {
  // Runs on every entry to the control, also when a refused check sends the loop back to it.
  if (entry.onFocus) entry.onFocus();
  return std::visit(Overloaded{[&](InputField* field) { return runInputField(windows, *field); },
                               [&](const Button* button) { return runButton(windows, *button); },
                               [&](OwnControl* own) { return own->run(); }},
                    entry.control);
}

}  // namespace

void drawDialogControls(Windows& windows, std::span<const DialogControl> controls) {
  for (const DialogControl& entry : controls)
    std::visit(Overloaded{[&](InputField* field) { drawInputField(windows, *field); },
                          [&](const Button* button) { drawButton(windows, *button); },
                          [&](OwnControl*) {}},
               entry.control);
}

DialogResult runFocusCycle(Windows& windows, std::span<const DialogControl> controls,
                           std::size_t first) {
  if (controls.empty()) return DialogResult::kCancel;
  std::size_t focus = first < controls.size() ? first : 0;
  // If no control takes the focus, stepFocus hands back the same index and that control runs
  // anyway.
  if (!takesFocus(controls[focus])) focus = stepFocus(controls, focus, 1);
  for (;;) {
    const DialogControl& entry = controls[focus];
    switch (runControl(windows, entry)) {
      case DialogResult::kNextControl:
        focus = stepFocus(controls, focus, 1);
        break;
      case DialogResult::kPreviousControl:
        focus = stepFocus(controls, focus, -1);
        break;
      case DialogResult::kCancel:
        return DialogResult::kCancel;
      case DialogResult::kAccept:
        // Tested before the check, so a cancel button leaves the dialog even when the entries
        // would be refused.
        if (entry.cancels) return DialogResult::kCancel;
        switch (entry.check ? entry.check() : EntryCheck::accepted) {
          case EntryCheck::accepted: return DialogResult::kAccept;
          case EntryCheck::refused: break;
          case EntryCheck::nextControl: focus = stepFocus(controls, focus, 1); break;
          case EntryCheck::firstControl:
            focus = takesFocus(controls[0]) ? 0 : stepFocus(controls, 0, 1);
            break;
        }
        break;
    }
  }
}

}  // namespace tivelka

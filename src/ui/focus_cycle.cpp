#include "ui/focus_cycle.h"

namespace tivelka {

namespace {

template <typename... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <typename... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

void drawDialogControls(Windows& windows, std::span<const DialogControl> controls) {
  for (const DialogControl& entry : controls)
    std::visit(Overloaded{[&](InputField* field) { drawInputField(windows, *field); },
                          [&](const Button* button) { drawButton(windows, *button); }},
               entry.control);
}

DialogResult runFocusCycle(Windows& windows, std::span<const DialogControl> controls,
                           std::size_t first) {
  if (controls.empty()) return DialogResult::kCancel;
  std::size_t focus = first < controls.size() ? first : 0;
  for (;;) {
    const DialogControl& entry = controls[focus];
    const DialogResult answer =
        std::visit(Overloaded{[&](InputField* field) { return runInputField(windows, *field); },
                              [&](const Button* button) { return runButton(windows, *button); }},
                   entry.control);
    switch (answer) {
      case DialogResult::kNextControl:
        focus = (focus + 1) % controls.size();
        break;
      case DialogResult::kAccept:
        return entry.cancels ? DialogResult::kCancel : DialogResult::kAccept;
      case DialogResult::kCancel:
        return DialogResult::kCancel;
    }
  }
}

}  // namespace tivelka

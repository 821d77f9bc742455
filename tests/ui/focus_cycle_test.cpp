#include "ui/focus_cycle.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "ui/dialog_screen.h"

namespace tivelka {
namespace {

// Three fields, then a cancel button. The first field's check answers from a list, one
// answer an Enter; the middle field may be kept from the focus.
struct FocusCycleTest : test::DialogScreen {
  void SetUp() override {
    console.setWindow(10, 5, 69, 15);
    paintBlankBackground(0x70);
  }
  std::array<std::array<char, 16>, 3> buffers{};
  std::array<InputField, 3> fields;
  const Button cancel{.x = 2, .y = 8, .text = " ~О~тмена "};
};

TEST_F(FocusCycleTest, TheEntryCheckDecidesWhereTheFocusGoes) {
  using enum EntryCheck;
  struct Case {
    const char* script;
    std::vector<EntryCheck> checks;  // the first field's answers, one an Enter
    bool middleTakesFocus;
    DialogResult result;
    std::array<const char*, 3> texts;  // the fields start "a", "b", "c"
  } const cases[] = {
      {"{Enter}", {accepted}, true, DialogResult::kAccept, {"a", "b", "c"}},
      // Refused: the focus stays, the next keys go to the same field.
      {"{Enter}x{Enter}", {refused, accepted}, true, DialogResult::kAccept, {"x", "b", "c"}},
      {"{Enter}{Enter}y{Enter}", {refused, refused, accepted}, true, DialogResult::kAccept,
       {"y", "b", "c"}},
      {"{Enter}y{Enter}", {nextControl}, true, DialogResult::kAccept, {"a", "y", "c"}},
      {"{Enter}y{Enter}", {nextControl}, false, DialogResult::kAccept, {"a", "b", "y"}},
      {"{Tab}y{Enter}", {}, false, DialogResult::kAccept, {"a", "b", "y"}},
      {"{Tab}{Tab}{Tab}{Tab}z{Enter}", {accepted}, true, DialogResult::kAccept, {"z", "b", "c"}},
      {"{Tab}{Tab}{Tab}{Enter}", {}, true, DialogResult::kCancel, {"a", "b", "c"}},
      {"{Enter}{Esc}", {refused}, true, DialogResult::kCancel, {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      buffers[i] = {static_cast<char>('a' + i)};
      const int row = 1 + 2 * static_cast<int>(i);
      fields[i] = InputField{.x = 2, .y = row, .x2 = 12, .buffer = buffers[i]};
    }
    std::size_t checked = 0;
    const DialogControl controls[] = {
        {.control = &fields[0],
         .check = [&] { return checked < c.checks.size() ? c.checks[checked++] : refused; }},
        {.control = &fields[1], .takesFocus = [&] { return c.middleTakesFocus; }},
        {.control = &fields[2]},
        {.control = &cancel, .cancels = true}};
    backend.typeScript(c.script);
    EXPECT_EQ(runFocusCycle(windows, controls), c.result) << c.script;
    EXPECT_EQ(checked, c.checks.size()) << c.script;
    for (std::size_t i = 0; i < fields.size(); ++i)
      EXPECT_EQ(std::string(buffers[i].data()), c.texts[i]) << c.script << " field " << i;
    EXPECT_EQ(backend.keysLeft(), 0u) << c.script;
  }
}

// A control of the dialog's own passes the focus on and back; the cycle wraps both ways.
TEST_F(FocusCycleTest, OwnControlsStepTheFocusBothWays) {
  std::string visits;
  auto visiting = [&](char name, std::vector<DialogResult> answers) {
    return OwnControl{[&visits, name, answers, next = std::size_t{0}]() mutable {
      visits += name;
      return answers[next++ % answers.size()];
    }};
  };
  OwnControl first = visiting('1', {DialogResult::kPreviousControl, DialogResult::kAccept});
  OwnControl second = visiting('2', {DialogResult::kNextControl});
  OwnControl third = visiting('3', {DialogResult::kNextControl, DialogResult::kPreviousControl});
  const DialogControl controls[] = {{&first}, {&second}, {&third}};
  EXPECT_EQ(runFocusCycle(windows, controls, 1), DialogResult::kAccept);
  EXPECT_EQ(visits, "2313231");
}

}  // namespace
}  // namespace tivelka

/*
 * Lets the user type one machine word in any of three notations and stores it in a memory cell.
 * enterCellNumber builds three input fields from a table that pairs each with its row, label and
 * parser, then hands them to the focus cycle with one check apiece. A check parses its own field's
 * text and either writes the cell, accepts an empty entry without writing, or reports the entry
 * through showNumberMessage and refuses it.
 */
#include "screens/translate/number_entry_dialog.h"

#include <array>

#include "base/cp866.h"
#include "ui/focus_cycle.h"
#include "ui/input_field.h"

namespace tivelka {
namespace {

// The dialog's frame is (20,4)-(47,15) with the shadow inside its window.
constexpr ScreenRect kDialogRect = growRect(rectFromSize(21, 5, 28, 11));
constexpr int kDialogTitleColumn = 7;
constexpr int kFieldLeft = 2;
constexpr int kFieldRight = 23;

// The message box's frame is (8,7)-(57,11).
constexpr ScreenRect kMessageRect = growRect(rectFromSize(9, 8, 50, 4));
constexpr int kMessageColumn = 2;
constexpr int kMessageRow = 1;

// These values index the spec table, the buffers, the fields and the control list alike, so a new
// notation needs its entry at the same position in each. kEntryFields is the count.
enum EntryField : std::size_t { decimalField = 0, realField = 1, binaryField = 2, kEntryFields = 3 };

using FieldBuffer = std::array<char, kEntryFieldLength + 1>;  // the text and its zero

struct EntryFieldSpec {
  int row;
  std::string_view label;
  NumberEntryResult (*parse)(std::string_view);
};

const std::array<EntryFieldSpec, kEntryFields>& entryFieldSpecs() {
  static const std::array<EntryFieldSpec, kEntryFields> specs = {{
      {2, "~Д~есятичное"_cp866, parseDecimalEntry},
      {5, "~В~ещественное"_cp866, parseRealEntry},
      {8, "~Д~воичное"_cp866, parseBinaryEntry},
  }};
  return specs;
}

// Reads up to the first zero byte, so the buffer must keep its terminator: FieldBuffer has 14
// characters, 13 to type and one for that zero.
std::string_view fieldText(const InputField& field) {
  return std::string_view(field.buffer.data());  // zero-terminated
}

}  // namespace

void showNumberMessage(Windows& windows, NumberEntryMessage message) {
  const ScopedWindow window(windows, {.rect = kMessageRect,
                                      .frameAttr = NumberErrorColors[numberErrorFrame],
                                      .bodyAttr = NumberErrorColors[numberErrorText]});
  Console& console = windows.console();
  console.putTextAt(kMessageColumn, kMessageRow, numberEntryMessageText(message));
  console.waitKey();  // any key the standard service reports, consumed
}

bool enterCellNumber(Windows& windows, MemoryCells& memory, uint8_t address, bool& codeUnsaved) {
  const ScopedWindow window(windows, {.rect = kDialogRect,
                                      .frameAttr = DialogColors[dialogFrame],
                                      .titleAttr = DialogColors[dialogFrame],
                                      .bodyAttr = DialogColors[dialogBody],
                                      .title = " Ввод числа "_cp866,
                                      .titleColumn = kDialogTitleColumn});
  if (!window.opened()) return false;  // no room to save the screen: the cell stays as it is
  std::array<FieldBuffer, kEntryFields> buffers{};
  std::array<InputField, kEntryFields> fields;
  for (std::size_t i = 0; i < kEntryFields; ++i) {
    const EntryFieldSpec& spec = entryFieldSpecs()[i];
    fields[i] = InputField{.x = kFieldLeft,
                           .y = spec.row,
                           .x2 = kFieldRight,
                           .buffer = buffers[i],
                           .label = spec.label};
    clearInputField(windows, fields[i]);
  }
  // The decimal field is not drawn here; it is the one runFocusCycle is told to start on.
  drawInputField(windows, fields[realField]);
  drawInputField(windows, fields[binaryField]);

  // Enter parses the field it is pressed in: a value is stored, an empty entry ends
  // the dialog, a bad one is reported and the focus stays.
  bool stored = false;
  // The returned check copies i, because parseField's parameter is gone by the time the check
  // runs. Everything else is captured by reference from enterCellNumber, so the checks must not be
  // kept after it returns.
  auto parseField = [&](std::size_t i) {
    return [&, i] {
      const NumberEntryResult result = entryFieldSpecs()[i].parse(fieldText(fields[i]));
      if (result.word) {
        memory[address] = *result.word;
        codeUnsaved = true;
        // Nothing resets this, so an empty entry accepted later would not hide that the cell was
        // written.
        stored = true;
      } else if (!result.isNoValue()) {
        showNumberMessage(windows, result.message);
        return EntryCheck::refused;
      }
      return EntryCheck::accepted;
    };
  };
  const DialogControl controls[] = {
      {.control = &fields[decimalField], .check = parseField(decimalField)},
      {.control = &fields[realField], .check = parseField(realField)},
      {.control = &fields[binaryField], .check = parseField(binaryField)}};
  runFocusCycle(windows, controls, decimalField);
  return stored;
}

}  // namespace tivelka

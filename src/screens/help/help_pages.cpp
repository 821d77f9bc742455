/*
 * Builds the help pages as marked-up text from constant tables. The instruction tables pair a
 * machine word with its description, while the mnemonic and operand kind come from the decoder
 * through `instructionSpelling`, so the page follows the decoder's spelling. The key tables hold
 * both the key names and their descriptions. `appendSections` walks either kind of table and
 * leaves each entry to the function it is given. The `HelpPages` constructor produces the texts
 * once and stores them with their titles.
 */
#include "screens/help/help_pages.h"

#include <span>

#include "base/cp866.h"
#include "machine/instruction_table.h"
#include "translate/number_notation.h"
#include "ui/help_text.h"

namespace tivelka {

namespace {

// ---- Instruction set --------------------------------------------------------------

constexpr int kNameFieldEnd = 19;   // the dots after the name field end before it
// Counts the padding as well: a three-letter mnemonic is followed by two spaces, a four-letter one
// by one.
constexpr int kMnemonicWidth = 5;   // the operand form starts after it

// `meaning` holds up to four lines of text. Unused elements are empty, and the first empty one
// ends the description, so there must be no gap between lines.
struct InstructionEntry {
  uint16_t word;  // the instruction, with operand 0 for those that take an address
  std::array<std::string_view, 4> meaning;
};

// `entries` refers to one of the constant arrays below and does not copy it.
struct InstructionSection {
  int indent;
  std::string_view heading;
  std::span<const InstructionEntry> entries;
};

// The word has to be one the decoder knows; otherwise the page shows its hexadecimal digits in
// place of a mnemonic. Entries appear on the page in table order, which need not be numeric.
constexpr InstructionEntry kMemoryEntries[] = {
    {0x000, {"Загрузить в сумматор содержимое"_cp866, "ячейки памяти с адресом xx."_cp866}},
    {0x100, {"Загрузить содержимое сумматора"_cp866, "в ячейку памяти с адресом xx."_cp866}},
};

constexpr InstructionEntry kIntegerEntries[] = {
    {0xA00,
     {"Загрузить в сумматор результат"_cp866, "целочисленного сложения содержи-"_cp866,
      "мого сумматора и ячейки памяти"_cp866, "с адресом xx."_cp866}},
    {0xB00,
     {"Загрузить в сумматор результат"_cp866, "целочисленного умножения содер-"_cp866,
      "жимого сумматора и ячейки памяти"_cp866, "с адресом xx."_cp866}},
};

constexpr InstructionEntry kRealEntries[] = {
    {0x200,
     {"Загрузить в сумматор результат"_cp866, "вещественного сложения содержи-"_cp866,
      "мого сумматора и ячейки памяти"_cp866, "с адресом xx."_cp866}},
    {0x500,
     {"Загрузить в сумматор результат"_cp866, "вещественного умножения содер-"_cp866,
      "жимого сумматора и ячейки памяти"_cp866, "с адресом xx."_cp866}},
    {0x600,
     {"Загрузить в сумматор результат"_cp866, "деления единицы на содержимое"_cp866,
      "сумматора."_cp866}},
};

// These words differ in their low digits and not in the operation digit alone, so the code column
// has to show them in full.
constexpr InstructionEntry kBitEntries[] = {
    {0x300,
     {"Смена знака содержимого сумматора"_cp866, "на противоположный."_cp866,
      "Команда применима как для целых,"_cp866, "так и для вещественных чисел."_cp866}},
    {0x301,
     {"Модуль содержимого сумматора."_cp866, "Команда применима как для целых,"_cp866,
      "так и для вещественных чисел."_cp866}},
    {0x310, {"Поразрядный сдвиг содержимого"_cp866, "сумматора вправо."_cp866}},
    {0x311, {"Поразрядный сдвиг содержимого"_cp866, "сумматора влево."_cp866}},
};

constexpr InstructionEntry kLogicEntries[] = {
    {0x700,
     {"Загрузить в сумматор результат"_cp866, "поразрядного ИЛИ содержимого"_cp866,
      "сумматора и ячейки памяти с"_cp866, "адресом xx."_cp866}},
    {0x800,
     {"Загрузить в сумматор результат"_cp866, "поразрядного И содержимого"_cp866,
      "сумматора и ячейки памяти с"_cp866, "адресом xx."_cp866}},
    {0x900,
     {"Загрузить в сумматор результат"_cp866, "поразрядного НЕ содержимого"_cp866,
      "сумматора."_cp866}},
};

constexpr InstructionEntry kBranchEntries[] = {
    {0x400, {"Безусловная передача управления"_cp866, "на ячейку памяти с адресом xx."_cp866}},
    {0xD00,
     {"Передача управления на ячейку"_cp866, "памяти с адресом xx, если содер-"_cp866,
      "жимое сумматора не больше нуля."_cp866}},
    {0xE00,
     {"Передача управления на ячейку"_cp866, "памяти с адресом xx, если содер-"_cp866,
      "жимое сумматора равно нулю."_cp866}},
    {0xF00, {"Остановить выполнение программы."_cp866}},
};

constexpr InstructionEntry kInputOutputEntries[] = {
    {0xC00, {"Вывести содержимое сумматора на"_cp866, "табло в формате целых чисел."_cp866}},
    {0xC01,
     {"Вывести содержимое сумматора на"_cp866, "табло в формате вещественных чи-"_cp866,
      "сел."_cp866}},
    {0xC02, {"Вывести содержимое сумматора на"_cp866, "табло в шестнадцатеричном виде."_cp866}},
    {0xC10, {"Вывести содержимое сумматора на"_cp866, "табло в двоичном виде."_cp866}},
    {0xC03, {"Очистить табло."_cp866}},
    {0xC04, {"Выдать звуковой сигнал."_cp866}},
    {0xC05, {"Ввести в сумматор код нажатой"_cp866, "клавиши."_cp866}},
};

// The order here is the order on the page. The indent is set by hand for each heading, so a
// changed heading needs a new one.
constexpr InstructionSection kInstructionSections[] = {
    {24, "Работа с памятью:"_cp866, kMemoryEntries},
    {24, "Целая арифметика:"_cp866, kIntegerEntries},
    {20, "Вещественная арифметика:"_cp866, kRealEntries},
    {24, "Работа с битами:"_cp866, kBitEntries},
    {22, "Логические операции:"_cp866, kLogicEntries},
    {27, "Ветвления:"_cp866, kBranchEntries},
    {25, "Ввод и вывод:"_cp866, kInputOutputEntries},
};

// "MULT" as the page writes it: "Mult"; "1DIV": "1Div".
std::string pageMnemonic(std::string_view mnemonic) {
  std::string shown(mnemonic);
  // Digits do not count as a first letter, which is why the D of "1DIV" stays a capital.
  // Characters other than A-Z pass through unchanged.
  bool letterSeen = false;
  for (char& c : shown) {
    const bool letter = (c >= 'A' && c <= 'Z');
    if (letter && letterSeen) c = static_cast<char>(c - 'A' + 'a');
    letterSeen = letterSeen || letter;
  }
  return shown;
}

std::string nameField(const InstructionSpelling& spelling) {
  std::string field = pageMnemonic(spelling.mnemonic);
  // Instructions without an address show the mnemonic alone. The others get the operand at column
  // 5 of the field, in brackets when it means the contents of a memory cell and bare when the
  // address itself is meant.
  if (!operandIsAddress(spelling.operand)) return field;
  // `resize` also cuts, so a mnemonic longer than five characters would lose its end here.
  field.resize(kMnemonicWidth, ' ');
  field += spelling.operand == OperandKind::memory ? "(метка)"_cp866 : "метка"_cp866;
  return field;
}

// The code column: three digits, or the operation digit and "xx" for the address.
std::string codeField(uint16_t word, OperandKind operand) {
  // The shift drops the two address digits: 0xD00 with an address operand gives "Dxx", whereas
  // 0xC01 with a fixed one gives "C01".
  return operandIsAddress(operand) ? formatHexDigit(word >> 8) + "xx" : formatHexWord(word);
}

void appendInstruction(HelpTextBuilder& page, const InstructionEntry& entry) {
  const InstructionSpelling spelling = instructionSpelling(entry.word);
  const std::string name = nameField(spelling);
  // The dots are counted from the unmarked name, as the markup takes no room on the screen. Two
  // spaces, a 12-character name, a space and 4 dots make 19 columns; a name of 4 characters gets
  // 12 dots and ends at the same place. The texts are CP866, one byte per character, so `size()`
  // counts columns.
  std::string line = "  " + markup(2, name) + ' ' + dots(kNameFieldEnd - 3 - int(name.size()));
  line += ' ' + markup(2, codeField(entry.word, spelling.operand)) + " .... ";
  line += entry.meaning[0];
  page.line(line);
  // The text starts at column 29: 19 for the name field, a space, three code characters and the
  // six of " .... ". The continuation lines are indented by the same 29, so a change to either
  // field must change this number too.
  for (std::size_t i = 1; i < entry.meaning.size() && !entry.meaning[i].empty(); ++i)
    page.line(std::string(29, ' ') + std::string(entry.meaning[i]));
}

// ---- Editor keys ------------------------------------------------------------------

constexpr int kKeyFieldEnd = 23;  // the dots after the key name end before it

// The description has one or two lines; an empty second element means there is just one.
struct KeyEntry {
  std::string_view key;
  std::array<std::string_view, 2> description;
};

struct KeySection {
  int indent;
  std::string_view heading;
  std::span<const KeyEntry> entries;
};

constexpr KeyEntry kTextCursorKeys[] = {
    {"Стрелки"_cp866,
     {"Перемещение курсора на одну позицию"_cp866, "в соответствующем направлении."_cp866}},
    {"PageUp", {"Перемещение курсора вверх на страницу."_cp866}},
    {"PageDown", {"Перемещение курсора вниз на страницу."_cp866}},
    {"Home", {"Перемещение курсора к началу строки."_cp866}},
    {"End", {"Перемещение курсора к концу строки."_cp866}},
    {"Ctrl-PageUp", {"Перемещение курсора к началу текста."_cp866}},
    {"Ctrl-PageDown", {"Перемещение курсора к концу текста."_cp866}},
    {"Ins", {"Режим курсора (вставка/замена)."_cp866}},
};

constexpr KeyEntry kTextEditingKeys[] = {
    {"Del", {"Удалить литеру в позиции курсора."_cp866}},
    {"BackSpace", {"Удалить литеру слева от позиции"_cp866, "курсора."_cp866}},
    {"Ctrl-Y", {"Удалить строку."_cp866}},
};

constexpr KeyEntry kBlockKeys[] = {
    {"Shift-Стрелки"_cp866, {"Выделение фрагмента текста."_cp866}},
    {"Ctrl-Ins", {"Запомнить выделенный блок."_cp866}},
    {"Shift-Del", {"Вырезать выделенный блок."_cp866}},
    {"Shift-Ins", {"Вставить запомненный блок."_cp866}},
    {"Ctrl-Del", {"Удалить выделенный блок."_cp866}},
};

constexpr KeySection kTextEditorSections[] = {
    {18, "Клавиши управления курсором:"_cp866, kTextCursorKeys},
    {17, "Клавиши редактирования текста:"_cp866, kTextEditingKeys},
    {23, "Работа с блоками:"_cp866, kBlockKeys},
};

constexpr KeyEntry kCodeCursorKeys[] = {
    {"Стрелки"_cp866,
     {"Перемещение курсора на одну позицию"_cp866, "в соответствующем направлении."_cp866}},
    {"Home", {"Перемещение курсора к началу страницы."_cp866}},
    {"End", {"Перемещение курсора к концу страницы."_cp866}},
    {"PageUp", {"Переход к нулевой странице."_cp866}},
    {"PageDown", {"Переход к первой странице."_cp866}},
    {"Ctrl-PageUp", {"Перемещение курсора к началу кода."_cp866}},
    {"Ctrl-PageDown", {"Перемещение курсора к концу кода."_cp866}},
};

constexpr KeyEntry kCodeEditingKeys[] = {
    {"Ins", {"Вставить ячейку в позиции курсора."_cp866}},
    {"Del", {"Удалить ячейку в позиции курсора."_cp866}},
};

constexpr KeySection kCodeEditorSections[] = {
    {18, "Клавиши управления курсором:"_cp866, kCodeCursorKeys},
    {18, "Клавиши редактирования кода:"_cp866, kCodeEditingKeys},
};

void appendKey(HelpTextBuilder& page, const KeyEntry& entry) {
  // Works like the instruction page with a field of 23 columns: "Ins" is followed by 17 dots and
  // "Ctrl-PageDown" by 7. A space then puts the description at column 24, which is also the indent
  // of the second line.
  const std::string dotted = dots(kKeyFieldEnd - 3 - int(entry.key.size()));
  page.line("  " + markup(3, entry.key) + ' ' + dotted + ' ' + std::string(entry.description[0]));
  if (!entry.description[1].empty())
    page.line(std::string(24, ' ') + std::string(entry.description[1]));
}

// Sections one after another, two empty lines between them.
template <typename Section, typename AppendEntry>
void appendSections(HelpTextBuilder& page, std::span<const Section> sections,
                    AppendEntry appendEntry) {
  for (std::size_t i = 0; i < sections.size(); ++i) {
    // The gap goes before a section and not after it, so the page neither starts nor ends with
    // these empty lines.
    if (i > 0) page.emptyLines(2);
    page.line(heading(sections[i].indent, sections[i].heading));
    for (const auto& entry : sections[i].entries) appendEntry(page, entry);
  }
}

// The template parameter cannot be deduced from a plain array, because deduction does not look
// through the conversion to a span. Callers therefore build the span explicitly.
template <typename Section>
std::string keysText(std::span<const Section> sections, int leadingEmptyLines) {
  HelpTextBuilder page;
  page.emptyLines(leadingEmptyLines);
  appendSections(page, sections, appendKey);
  return page.finish();
}

HelpPage makePage(std::string_view title, std::string text, bool scrollBar) {
  HelpPage page;
  page.title = title;
  page.text = std::move(text);
  page.scrollBar = scrollBar;
  return page;
}

}  // namespace

InstructionSpelling instructionSpelling(uint16_t word) {
  const InstructionInfo* info = decodeInstruction(word);
  // A word the decoder does not know is spelled as its hexadecimal digits. The fixed operand kind
  // keeps callers from adding an address to it.
  if (info == nullptr) return {formatHexWord(word), OperandKind::fixed};
  return {std::string(info->mnemonic), info->operand};
}

std::string instructionSetHelpText() {
  HelpTextBuilder page;
  appendSections(page, std::span<const InstructionSection>(kInstructionSections),
                 appendInstruction);
  return page.finish();
}

std::string textEditorKeysHelpText() {
  return keysText(std::span<const KeySection>(kTextEditorSections), 0);
}

std::string codeEditorKeysHelpText() {
  // This page starts with one empty line; the text editor's page passes 0 and starts with its
  // heading.
  return keysText(std::span<const KeySection>(kCodeEditorSections), 1);
}

HelpPages::HelpPages()
    : helpInstructionSet(makePage(" Система команд "_cp866, instructionSetHelpText(), true)),
      helpTextEditorKeys(
          makePage(" Клавиши редактора текста "_cp866, textEditorKeysHelpText(), true)),
      helpCodeEditorKeys(
          makePage(" Клавиши редактора кода "_cp866, codeEditorKeysHelpText(), false)),
      helpArchitecture(makePage(" Архитектура "_cp866, architectureHelpText(), true)),
      helpArithmetic(makePage(" Арифметика "_cp866, arithmeticHelpText(), true)) {}

}  // namespace tivelka

/*
 * Builds the menus, bars and status lines from short tables of labels, shortcuts, hot letters and
 * commands. Each table line becomes one marked text of fixed width, and its hot letter becomes
 * four key entries that point to its line number. The frame lines are items too, so they count in
 * that numbering. The bars hold pointers to the menus of the same object and therefore depend on
 * its staying in place. The edit menu starts with everything disabled, and enableEditItems then
 * switches its lines by command.
 */
#include "ui/menu_tables.h"

#include <initializer_list>
#include <string>

#include "base/cp866.h"

namespace tivelka {
namespace {

// One line between a menu's top and bottom frame lines: an item, or a separator when
// its label is empty.
struct MenuLine {
  std::string_view label;     // code page 866
  std::string_view shortcut;  // "" for none
  std::string_view hot;       // the hot letter, which the label contains
  CommandCode command = cmdNone;
};
constexpr MenuLine kSeparator{};

constexpr std::string_view kHorizontal = "─"_cp866;

// Width 33 gives a blank, a corner, 29 line characters, a corner and a blank. In code page 866
// each character is one byte, so bytes count as cells here and in itemText.
std::string frameLine(int width, std::string_view leftCorner, std::string_view rightCorner) {
  std::string line = " ";
  line += leftCorner;
  for (int i = 0; i < width - 4; ++i) line += kHorizontal;
  line += rightCorner;
  line += ' ';
  return line;
}

// " │ ' label   shortcut ` │ ": the highlighted part is a blank, the label with its hot
// letter between tildes, blanks, the shortcut and a blank, width - 6 cells in all.
// Where the hot letter stands in the label: at the start of a word that begins with
// it ("Редактор ~т~екста"), else at its first place.
std::size_t hotLetterPlace(std::string_view label, std::string_view hot) {
  // In "Редактор текста" the search for " т" finds the blank at 8 and answers 9, not the "т" at 5.
  // "Вырезать" has no word starting with "р", so the first "р", at 2, is taken.
  const std::size_t wordStart = label.find(" " + std::string(hot));
  if (label.substr(0, hot.size()) == hot || wordStart == std::string_view::npos)
    return label.find(hot);
  return wordStart + 1;
}

std::string itemText(int width, const MenuLine& line) {
  std::string label(line.label);
  const std::size_t hot = hotLetterPlace(line.label, line.hot);
  if (hot != std::string::npos) {
    // The closing tilde goes in first; the opening one would shift the place after the letter.
    label.insert(hot + line.hot.size(), 1, kMarkHot);
    label.insert(hot, 1, kMarkHot);
  }
  // Counted from the label without its tildes, which take no cell. For width 33, "Открыть файл"
  // and "F3" this is 33 - 6 - 2 - 14 = 11.
  const int blanks = width - 6 - 2 - static_cast<int>(line.label.size() + line.shortcut.size());
  std::string text = " ";
  text += "│"_cp866;
  text += " ";
  text += kMarkOpen;
  text += ' ';
  text += label;
  // A negative count would turn into a huge size, so a label too long for the width gets no
  // blanks.
  text.append(static_cast<std::size_t>(blanks > 0 ? blanks : 0), ' ');
  text += line.shortcut;
  text += ' ';
  text += kMarkClose;
  text += ' ';
  text += "│"_cp866;
  text += ' ';
  return text;
}

// Enters the letter in both cases and the Latin letter of the same key in both cases, so the menu
// answers whichever layout is on. For "ф" the entries are 0x94, 0xE4, 'A' and 'a'.
void addHotKeys(HotKeyTable& table, uint8_t letter, uint16_t line) {
  const uint8_t upper = upperCaseCp866(letter);
  // Code page 866 splits its small Cyrillic letters: the first sixteen lie 0x20 above their
  // capitals, the other sixteen 0x50 above.
  const uint8_t lower = upper >= 0x80 && upper <= 0x8F   ? upper + 0x20
                        : upper >= 0x90 && upper <= 0x9F ? upper + 0x50
                                                         : upper;
  const uint8_t latin = latinKeyOfCyrillic(upper);
  for (uint8_t character : {upper, lower, latin, static_cast<uint8_t>(latin + 0x20)})
    table.push_back(HotKey{character, 0, line});
}

PullDownMenu pullDown(int width, std::initializer_list<MenuLine> lines) {
  PullDownMenu menu;
  menu.width = static_cast<int16_t>(width);
  menu.items.push_back(MenuItem{false, cmdNone, {}, frameLine(width, "┌"_cp866, "┐"_cp866)});
  for (const MenuLine& line : lines) {
    if (line.label.empty()) {
      menu.items.push_back(MenuItem{false, cmdNone, {}, frameLine(width, "├"_cp866, "┤"_cp866)});
      continue;
    }
    menu.items.push_back(MenuItem{true, line.command, {}, itemText(width, line)});
    // The item has just been added, so the size is its own 1-based line number. `hot` must not be
    // empty, as its first byte is read.
    addHotKeys(menu.hotKeys, static_cast<uint8_t>(line.hot.front()),
               static_cast<uint16_t>(menu.items.size()));
  }
  menu.items.push_back(MenuItem{false, cmdNone, {}, frameLine(width, "└"_cp866, "┘"_cp866)});
  return menu;
}

// The items must stand in the order of the highlight regions in `text`, because both are numbered
// from 1. A status line has no items.
MenuBar bar(int row, std::string_view text, std::initializer_list<MenuBarItem> items) {
  MenuBar result;
  result.row = static_cast<int16_t>(row);
  result.text = std::string(text);
  result.items = items;
  return result;
}

}  // namespace

uint8_t latinKeyOfCyrillic(uint8_t cp866) {
  // The two strings are read in parallel, key by key: "Ы" is at 13 in the first, and 13 in the
  // second is 'S'. They must keep the same length and order.
  constexpr std::string_view kCyrillic = "ЙЦУКЕНГШЩЗХЪФЫВАПРОЛДЖЭЯЧСМИТЬБЮ"_cp866;
  constexpr std::string_view kLatin = "QWERTYUIOP[]ASDFGHJKL;'ZXCVBNM,.";
  const std::size_t at = kCyrillic.find(static_cast<char>(upperCaseCp866(cp866)));
  return at == std::string_view::npos ? 0 : static_cast<uint8_t>(kLatin[at]);
}

// runCode is a copy of runText, so each mode remembers its own line; runText must stay declared
// before it. `menuLeft` follows the width of the bar's items: in textBar the first takes cells 1
// to 3 and the second six more, so their neighbours open at 4 and 10. Help opens at 53, where its
// 27 columns end at column 79. Changing a bar text means recounting these columns.
SystemMenus::SystemMenus()
    : system(pullDown(33, {{"О программе"_cp866, "", "п"_cp866, cmdAbout}})),
      file(pullDown(33, {{"Новый файл"_cp866, "", "Н"_cp866, cmdNewFile},
                         {"Открыть файл"_cp866, "F3", "О"_cp866, cmdOpenFile},
                         {"Записать"_cp866, "F2", "З"_cp866, cmdSave},
                         {"Записать в файл"_cp866, "Shift-F2", "ф"_cp866, cmdSaveAs},
                         kSeparator,
                         {"Выход в DOS"_cp866, "Alt-X", "В"_cp866, cmdExit}})),
      edit(pullDown(29, {{"Вырезать"_cp866, "Shift-Del", "р"_cp866, cmdCut},
                         {"Скопировать"_cp866, "Ctrl-Ins", "С"_cp866, cmdCopy},
                         {"Вставить"_cp866, "Shift-Ins", "В"_cp866, cmdPaste},
                         kSeparator,
                         {"Удалить"_cp866, "Ctrl-Del", "У"_cp866, cmdDeleteBlock}})),
      runText(pullDown(22, {{"Запуск"_cp866, "F9", "З"_cp866, cmdRun},
                            {"Отладка"_cp866, "F8", "О"_cp866, cmdDebug},
                            kSeparator,
                            {"Компиляция"_cp866, "", "К"_cp866, cmdCompile}})),
      runCode(runText),
      code(pullDown(25, {{"Просмотр кода"_cp866, "F6", "П"_cp866, cmdViewCode},
                         {"Редактор кода"_cp866, "F5", "Р"_cp866, cmdCodeEditor},
                         kSeparator,
                         {"Декомпиляция"_cp866, "", "Д"_cp866, cmdDecompile}})),
      text(pullDown(27, {{"Редактор текста"_cp866, "F5", "Р"_cp866, cmdTextEditor},
                         kSeparator,
                         {"Декомпиляция"_cp866, "", "Д"_cp866, cmdDecompile}})),
      options(pullDown(26, {{"Директории"_cp866, "", "Д"_cp866, cmdDirectories},
                            kSeparator,
                            {"Записать состояние"_cp866, "", "З"_cp866, cmdSaveState},
                            {"Считать состояние"_cp866, "", "С"_cp866, cmdLoadState}})),
      help(pullDown(27, {{"Система команд"_cp866, "F1", "С"_cp866, cmdHelpInstructionSet},
                         {"Архитектура"_cp866, "", "А"_cp866, cmdHelpArchitecture},
                         {"Арифметика"_cp866, "", "р"_cp866, cmdHelpArithmetic},
                         {"Редактор текста"_cp866, "", "т"_cp866, cmdHelpTextEditor},
                         {"Редактор кода"_cp866, "", "к"_cp866, cmdHelpCodeEditor}})),
      textBar(bar(0,
                  " ' ~Ё~ `' ~Ф~айл `' ~Р~едактор `' ~В~ыполнение `' ~К~од `' ~О~пции `"
                  "                           ' ~П~омощь ` "_cp866,
                  {{.menu = &system, .menuLeft = 1}, {.menu = &file, .menuLeft = 4}, {.menu = &edit, .menuLeft = 10}, {.menu = &runText, .menuLeft = 20}, {.menu = &code, .menuLeft = 32},
                   {.menu = &options, .menuLeft = 37}, {.menu = &help, .menuLeft = 53}})),
      codeBar(bar(0,
                  " ' ~Ё~ `' ~Ф~айл `' ~В~ыполнение `' ~Т~екст `' ~О~пции `"
                  "                                   ' ~П~омощь ` "_cp866,
                  {{.menu = &system, .menuLeft = 1}, {.menu = &file, .menuLeft = 4}, {.menu = &runCode, .menuLeft = 10}, {.menu = &text, .menuLeft = 22}, {.menu = &options, .menuLeft = 29},
                   {.menu = &help, .menuLeft = 53}})),
      textStatus(bar(24,
                     "  ~F1~ Помощь  ~F2~ Записать  ~F3~ Считать  ~F5~ Код  ~F8~ Отладка"
                     "  ~F9~ Запуск  ~F10~ Меню   "_cp866,
                     {})),
      codeStatus(bar(24,
                     " ~F1~ Помощь  ~F2~ Записать  ~F3~ Считать  ~F5~ Текст  ~F8~ Отладка"
                     "  ~F9~ Запуск  ~F10~ Меню  "_cp866,
                     {})) {
  // With nothing marked and no clipboard text reported yet, no edit command can be chosen.
  for (MenuItem& item : edit.items) item.enabled = false;
}

void enableEditItems(SystemMenus& menus, bool blockMarked, bool clipboardFilled) {
  // Lines are found by command, not by position, so the table may be reordered. Frame lines and
  // the separator carry cmdNone and stay disabled.
  for (MenuItem& item : menus.edit.items) {
    if (item.command == cmdCut || item.command == cmdCopy || item.command == cmdDeleteBlock)
      item.enabled = blockMarked;
    if (item.command == cmdPaste) item.enabled = clipboardFilled;
  }
}

}  // namespace tivelka

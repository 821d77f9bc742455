#pragma once
// The system's menus: the menu bar and the status line of each working mode, and the
// pull-down menus they lead to, with their items, shortcuts, commands and hot keys.
// The two bars share the system, file, options and help menus (so the line each
// remembers is shared); a bar sets the column where it opens a menu.

#include <string_view>

#include "ui/menus.h"

namespace tivelka {

struct SystemMenus {
  SystemMenus();
  SystemMenus(const SystemMenus&) = delete;
  SystemMenus& operator=(const SystemMenus&) = delete;

  PullDownMenu system;   // Ё
  PullDownMenu file;     // Файл
  PullDownMenu edit;     // Редактор, text-editor mode only
  PullDownMenu runText;  // Выполнение in text-editor mode
  PullDownMenu runCode;  // Выполнение in code-editor mode
  PullDownMenu code;     // Код, text-editor mode only
  PullDownMenu text;     // Текст, code-editor mode only
  PullDownMenu options;  // Опции
  PullDownMenu help;     // Помощь

  MenuBar textBar;
  MenuBar codeBar;
  MenuBar textStatus;
  MenuBar codeStatus;

  MenuState state;
};

// The Latin letter on the same key of the Russian keyboard layout as a Cyrillic
// letter (code page 866, either case), in upper case; 0 for other bytes.
uint8_t latinKeyOfCyrillic(uint8_t cp866);

// The edit items: cut, copy and delete need a marked block, paste a clipboard that is
// not empty.
void enableEditItems(SystemMenus& menus, bool blockMarked, bool clipboardFilled);

}  // namespace tivelka

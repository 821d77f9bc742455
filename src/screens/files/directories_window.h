#pragma once
// The directories dialog: the two directory settings in two fields, with Ok and
// Отмена. Esc, or Enter on Отмена, gives both settings back as they were; Enter on a
// field or on Ok keeps what was typed. The texts are not checked here.

#include "files/dos/directory_settings.h"
#include "ui/windows.h"

namespace tivelka {

void runDirectoriesWindow(Windows& windows, DirectorySettings& settings);

}  // namespace tivelka

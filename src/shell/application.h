#pragma once
// The application object: it owns the record of every subsystem for the whole run.

#include <string>

#include "editor/breakpoints.h"
#include "editor/source_editor.h"
#include "screens/editor/source_files.h"
#include "screens/files/code_file_transfers.h"
#include "files/dos/directory_settings.h"
#include "files/dos/file_services.h"
#include "files/host/file_system.h"
#include "machine/machine_state.h"
#include "screens/machine/run_display.h"
#include "platform/console.h"
#include "platform/console_backend.h"
#include "platform/hardware.h"
#include "screens/translate/memory_editor.h"
#include "screens/help/help_pages.h"
#include "ui/menu_tables.h"
#include "ui/warning_box.h"
#include "ui/window_stack.h"
#include "ui/windows.h"

namespace tivelka {

// What the diagnostics box tells of the terminal the system runs in.
struct TerminalFacts {
  std::string name;  // TERM, or empty
  int columns = kScreenColumns;
  int rows = kScreenRows;
};

struct Application {
  explicit Application(ConsoleBackend& backend) : console(backend) {}

  // The console and the window stack, for drawing windows.
  Windows windows() { return Windows(console, windowStack); }

  Console console;
  WindowStack windowStack;
  SystemMenus menus;
  HardwareInfo hardware;
  TerminalFacts terminal;
  // Every file the screens touch goes through this; tests put a faulty twin here.
  PosixFileSystem posixFiles;
  FileSystem* fileSystem = &posixFiles;
  // Drive C: on the host and the dialogs' current directory.
  FileServices fileServices;
  // Where the file dialogs start; edited in the directories dialog.
  DirectorySettings directories;
  // The questions, each remembering the button last chosen on it.
  WarningBoxes warningBoxes;
  // The emulated machine: memory, registers and the run's status.
  MachineState machine;
  // The memory image file that F2 writes.
  CodeFileName codeFile;
  // Which working mode runs: the code editor's (true) or the text editor's.
  bool codeModeActive = false;
  // The code editor's page and cursor, and whether memory holds unsaved edits.
  MemoryEditor memoryEditor;
  // What runs leave on the screen: the processor window's last fetch, the board's lines.
  RunRecord runRecord;
  // Each page keeps where it was scrolled to.
  HelpPages helpPages;
  // The debugging record: the breakpoints of both kinds, which the editors show and
  // edit and a run stops at.
  Breakpoints breakpoints;
  // The source text and everything the text editor keeps of it; its lines' marks are
  // those of the debugging record.
  SourceEditor sourceEditor{breakpoints.lines};
  // The text's file, the clipboard file written by this run, the emergency save.
  SourceFilesState sourceFiles;
};

}  // namespace tivelka

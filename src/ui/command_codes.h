/*
 * Numbers the commands so that a menu item can carry one as a 16-bit value. The values are written
 * out and have gaps, so adding an entry does not renumber the others.
 */
#pragma once
// The commands that menu items carry; the shell performs them.

#include <cstdint>

namespace tivelka {

enum CommandCode : uint16_t {
  cmdNone = 0,
  cmdNewFile = 1,
  cmdOpenFile = 2,
  cmdSave = 3,
  cmdSaveAs = 4,
  cmdCut = 5,
  cmdCopy = 6,
  cmdPaste = 7,
  cmdDeleteBlock = 8,
  cmdCompile = 13,
  cmdRun = 14,
  cmdDebug = 15,
  cmdViewCode = 17,
  cmdCodeEditor = 18,
  cmdDecompile = 19,
  cmdExit = 22,
  cmdDirectories = 23,
  cmdSaveState = 24,
  cmdLoadState = 25,
  cmdAbout = 26,
  cmdHelpInstructionSet = 28,
  cmdHelpTextEditor = 29,
  cmdHelpCodeEditor = 31,
  cmdTextEditor = 32,
  cmdHelpArchitecture = 34,
  cmdHelpArithmetic = 35,
};

}  // namespace tivelka

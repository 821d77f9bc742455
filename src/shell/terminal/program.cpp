/*
 * Chooses from the command line what to run: the full-screen system, a terminal diagnostic, the
 * class command or a batch command. The full-screen choices share runOnTerminal, which opens the
 * terminal session, runs the program on it and closes the session again, also after an exception.
 * Errors found before the session opens are printed on the ordinary terminal.
 */
#include "shell/terminal/program.h"

#include <exception>
#include <span>
#include <string>
#include <string_view>

#include "editor/source_editor.h"
#include "files/formats/dissolve_table_file.h"
#include "platform/emergency_cleanup.h"
#include "files/dos/file_services.h"
#include "files/formats/start_file.h"
#include "platform/hardware.h"
#include "platform/terminal/terminal_backend.h"
#include "platform/terminal/terminal_locale.h"
#include "platform/terminal/terminal_session.h"
#include "shell/application.h"
#include "batch/batch_command.h"
#include "batch/batch_output.h"
#include "class/class_command.h"
#include "shell/exit_program.h"
#include "shell/system.h"
#include "shell/terminal/terminal_diagnostics.h"

namespace tivelka {
namespace {

enum class ScreenProgram { system, keyDiagnostic, colorDiagnostic };

constexpr int kExitNoTerminal = 2;
constexpr int kExitBadSetting = 1;

// What the diagnostics box tells of the terminal.
TerminalFacts terminalFacts(const TerminalSession& session) {
  TerminalFacts facts;
  // TERM may be unset; the name then keeps its default.
  if (const char* term = currentTerminalEnvironment().term) facts.name = term;
  const TerminalSize size = session.size();
  facts.columns = size.columns;
  facts.rows = size.rows;
  return facts;
}

// The start file is only borrowed, so it must outlive the call.
int runOnTerminal(ScreenProgram program, const StartFile* startFile = nullptr) {
  // Settings are read before the session opens, so a bad one is reported with the terminal
  // untouched.
  TerminalSettingsRead settings = terminalSettingsFrom(currentTerminalEnvironment());
  if (!settings.error.empty()) {
    printProgramError(settings.error + " (tivelka --help)");
    return kExitBadSetting;
  }
  TerminalSession session;
  if (std::optional<std::string> error = session.open(settings.settings)) {
    printProgramError(*error);
    return kExitNoTerminal;
  }
  int status = kExitNormal;
  {
    // The inner block ends the application and its backend before the session they draw on.
    // Closing the session needs the backend's last screen, so it is done inside the block.
    TerminalBackend backend(session);
    Application app(backend);
    app.terminal = terminalFacts(session);
    // Stays empty for the diagnostics and for a refused start-up, so that the session closes
    // without a set cursor row.
    std::optional<int> cursorRow;
    try {
      switch (program) {
        case ScreenProgram::system: {
          FixedHardwareProbe probe;
          status = runSystem(app, probe, programDataDirectory(), startFile);
          // The farewell stays above the shell's prompt.
          if (status == kExitNormal) cursorRow = kFarewellCursorRow;
          break;
        }
        case ScreenProgram::keyDiagnostic: runKeyDiagnostic(app.console); break;
        case ScreenProgram::colorDiagnostic: runColorDiagnostic(app.console); break;
      }
      app.console.present();
    } catch (const std::exception& error) {
      // The order matters: the save comes first, while the application and its text still exist,
      // and the session is closed before the messages are printed, so that they land on the
      // ordinary terminal.
      runEmergencySave();  // a changed text is not lost with the program
      session.close(backend.lastScreen());
      printProgramError(std::string("непредвиденная ошибка: ") + error.what());
      printEmergencyNote();
      status = 1;
    }
    session.close(backend.lastScreen(), cursorRow);  // done already after an error
  }
  // Printed last, when the session is closed, for the same reason as the error messages.
  printHintUnlessLocaleIsUtf8();
  return status;
}

// A word that is neither an option nor a batch command names a file to start with.
bool namesStartFile(std::string_view word) {
  // A new batch command must be added to this list, or typed alone it would be opened as a file. A
  // file that bears one of these names can still be given with a path, as ./run.
  return !word.empty() && word.front() != '-' && word != "asm" && word != "run" &&
         word != "disasm" && word != "grade" && word != "check" && word != "class" &&
         word != "help";
}

// A word followed by others is taken for a start file (rather than an unknown
// command) when it has a dot or a slash.
bool looksLikeFileName(std::string_view word) {
  // So "a.zks b.zks" is reported as one file too many, while "foo bar" goes on to the batch
  // commands.
  return word.find_first_of("./") != std::string_view::npos;
}

// The file is read before the terminal is opened, so a failure needs no screen to be restored.
int runWithStartFile(std::string_view argument) {
  PosixFileSystem files;
  FileServices services;
  initFileServices(services, files);
  const StartFile file =
      readStartFile(files, services.startupHostPath, argument, std::size_t(kTextCapacity) + 1);
  if (!file.error.empty()) {
    printProgramError(file.error);
    return 1;
  }
  return runOnTerminal(ScreenProgram::system, &file);
}

}  // namespace

int programMain(int argc, char** argv) {
  ignoreFileSizeLimitSignal();  // a save over `ulimit -f` fails instead of ending the program
  // Set only when there is exactly one word. An option followed by another word, such as --keys x,
  // therefore matches nothing below and goes to runBatchCommand.
  std::string_view option = argc == 2 ? argv[1] : "";
  if (argc == 1) return runOnTerminal(ScreenProgram::system);
  if (argc == 2 && namesStartFile(option)) return runWithStartFile(option);
  if (argc > 2 && namesStartFile(argv[1]) && looksLikeFileName(argv[1])) {
    printProgramError(std::string("полноэкранная система открывает не больше одного файла: "
                                  "лишнее слово ") +
                      argv[2] + " (tivelka --help)");
    return 1;
  }
  if (option == "--keys") return runOnTerminal(ScreenProgram::keyDiagnostic);
  if (option == "--colours" || option == "--colors")
    return runOnTerminal(ScreenProgram::colorDiagnostic);
  // The class command gets only the words after its name; with none, the span is empty. Batch
  // commands get the whole command line.
  if (argc >= 2 && std::string_view(argv[1]) == "class")
    return runClassCommand(std::span<char* const>(argv + 2, static_cast<std::size_t>(argc - 2)));
  return runBatchCommand(argc, argv);
}

}  // namespace tivelka

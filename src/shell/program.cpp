/*
 * Chooses between full-screen work and the batch commands by the command line. For the screen it
 * reads the settings, opens the terminal session, runs one screen program and closes the session
 * again. Bad settings or a terminal that will not open end the run early with their own statuses,
 * while an exception from the screen program goes through the emergency save first.
 */
#include "shell/program.h"

#include <cstdio>
#include <exception>
#include <string_view>

#include "files/dissolve_table_file.h"
#include "platform/emergency_cleanup.h"
#include "platform/hardware.h"
#include "platform/terminal_backend.h"
#include "platform/terminal_locale.h"
#include "platform/terminal_session.h"
#include "shell/application.h"
#include "shell/batch_command.h"
#include "shell/batch_output.h"
#include "shell/system.h"
#include "shell/terminal_diagnostics.h"

namespace tivelka {
namespace {

enum class ScreenProgram { system, keyDiagnostic, colourDiagnostic };

constexpr int kExitNoTerminal = 2;
constexpr int kExitBadSetting = 1;

int runOnTerminal(ScreenProgram program) {
  TerminalSettingsRead settings = terminalSettingsFrom(currentTerminalEnvironment());
  if (!settings.error.empty()) {
    printProgramError(settings.error + " (tivelka --help)");
    return kExitBadSetting;
  }
  // Declared outside the block below, so that it outlives the backend built on it and the
  // application that draws through that backend.
  TerminalSession session;
  if (std::optional<std::string> error = session.open(settings.settings)) {
    printProgramError(*error);
    return kExitNoTerminal;
  }
  int status = kExitNormal;
  {
    TerminalBackend backend(session);
    Application app(backend);
    try {
      switch (program) {
        case ScreenProgram::system: {
          TerminalHardwareProbe probe;
          status = runSystem(app, probe, programDataDirectory());
          break;
        }
        case ScreenProgram::keyDiagnostic: runKeyDiagnostic(app.console); break;
        case ScreenProgram::colourDiagnostic: runColourDiagnostic(app.console); break;
      }
      // Brings the last drawing to the terminal before the session is closed.
      app.console.present();
    } catch (const std::exception& error) {
      runEmergencySave();  // a changed text is not lost with the program
      // Closed before the message is printed, so that the error text goes to the ordinary terminal
      // and not onto the program's screen.
      session.close(backend.lastScreen());
      printProgramError(std::string("непредвиденная ошибка: ") + error.what());
      printEmergencyNote();
      status = 1;
    }
    session.close(backend.lastScreen());  // done already after an error
  }
  if (!environmentLocaleIsUtf8()) std::fputs(std::string(kNotUtf8Hint).c_str(), stderr);
  return status;
}

}  // namespace

int programMain(int argc, char** argv) {
  // Stays empty unless there is exactly one argument, so "--keys" followed by another word goes to
  // runBatchCommand.
  std::string_view option = argc == 2 ? argv[1] : "";
  if (argc == 1) return runOnTerminal(ScreenProgram::system);
  if (option == "--keys") return runOnTerminal(ScreenProgram::keyDiagnostic);
  if (option == "--colours" || option == "--colors")
    return runOnTerminal(ScreenProgram::colourDiagnostic);
  return runBatchCommand(argc, argv);
}

}  // namespace tivelka

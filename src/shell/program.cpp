#include "shell/program.h"

#include <cstdio>
#include <exception>
#include <string_view>

#include "files/dissolve_table_file.h"
#include "platform/hardware.h"
#include "platform/terminal_backend.h"
#include "platform/terminal_session.h"
#include "shell/application.h"
#include "shell/batch_command.h"
#include "shell/system.h"
#include "shell/terminal_diagnostics.h"

namespace tivelka {
namespace {

enum class ScreenProgram { system, keyDiagnostic, colourDiagnostic };

constexpr int kExitNoTerminal = 2;

int runOnTerminal(ScreenProgram program) {
  TerminalSession session;
  if (std::optional<std::string> error = session.open()) {
    std::fprintf(stderr, "tivelka: %s\n", error->c_str());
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
      app.console.present();
    } catch (const std::exception& error) {
      session.close(backend.lastScreen());
      std::fprintf(stderr, "tivelka: %s\n", error.what());
      return 1;
    }
    session.close(backend.lastScreen());
  }
  return status;
}

}  // namespace

int programMain(int argc, char** argv) {
  std::string_view option = argc == 2 ? argv[1] : "";
  if (argc == 1) return runOnTerminal(ScreenProgram::system);
  if (option == "--keys") return runOnTerminal(ScreenProgram::keyDiagnostic);
  if (option == "--colours" || option == "--colors")
    return runOnTerminal(ScreenProgram::colourDiagnostic);
  return runBatchCommand(argc, argv);
}

}  // namespace tivelka

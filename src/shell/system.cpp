#include "shell/system.h"

#include "files/file_services.h"
#include "platform/named_keys.h"
#include "shell/startup.h"

namespace tivelka {

int runSystem(Application& app, HardwareProbe& probe, const std::string& dataDirectory) {
  if (!showStartupScreen(app, probe, dataDirectory)) {
    app.console.present();
    return kExitStartupRefused;
  }
  revealMainScreen(app);
  for (;;) {
    if (app.console.readKeyPress().is(keys::kAltX)) {
      shutdownFileServices(app.fileServices);
      return kExitNormal;
    }
  }
}

}  // namespace tivelka

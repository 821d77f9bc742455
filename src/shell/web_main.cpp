// The program's entry in a web browser: the full-screen system on the page's
// terminal, drive C: in the browser's storage.

#include <cstdio>

#include "files/syncing_file_system.h"
#include "files/web_drive.h"
#include "platform/cp866.h"
#include "platform/hardware.h"
#include "platform/web_backend.h"
#include "shell/application.h"
#include "shell/system.h"

int main() {
  using namespace tivelka;
  if (!enterBrowserDrive()) std::fputs("drive C: is kept in memory only\n", stderr);
  WebBackend backend;
  Application app(backend);
  SyncingFileSystem drive(app.posixFiles, keepBrowserDriveChanges);
  app.fileSystem = &drive;
  TerminalHardwareProbe probe;
  int status = runSystem(app, probe, kBrowserDataDirectory);
  app.console.present();
  backend.endSession("Чтобы начать снова, обновите страницу."_cp866);
  return status;
}

// The program's entry in a web browser: the full-screen system on the page's
// terminal, drive C: in the browser's storage, and a program from a link in it.

#include <cstdio>
#include <optional>

#include "files/host/syncing_file_system.h"
#include "files/web/web_drive.h"
#include "base/cp866.h"
#include "platform/hardware.h"
#include "platform/web/web_backend.h"
#include "shell/application.h"
#include "shell/system.h"
#include "shell/web/web_page_requests.h"

int main() {
  using namespace tivelka;
  if (!enterBrowserDrive()) std::fputs("drive C: is kept in memory only\n", stderr);
  WebBackend backend;
  Application app(backend);
  SyncingFileSystem drive(app.posixFiles, keepBrowserDriveChanges);
  app.fileSystem = &drive;
  offerPageRequests(app);
  const std::optional<StartFile> shared = takeSharedProgram(app);
  FixedHardwareProbe probe;
  int status = runSystem(app, probe, kBrowserDataDirectory, shared ? &*shared : nullptr);
  app.console.present();
  backend.endSession("Чтобы начать снова, обновите страницу."_cp866);
  return status;
}

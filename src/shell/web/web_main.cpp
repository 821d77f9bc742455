// The program's entry in a web browser: the full-screen system on the page's
// terminal, drive C: in the browser's storage.

#include <emscripten.h>

#include <cstdint>
#include <cstdio>

#include "editor/editor_port.h"
#include "files/host/syncing_file_system.h"
#include "files/web/web_drive.h"
#include "base/cp866.h"
#include "platform/hardware.h"
#include "platform/web/web_backend.h"
#include "shell/application.h"
#include "shell/system.h"

namespace {

// Lets the page ask whether the text has changes that are not saved, so that it can
// ask before the tab is closed or reloaded: the answer is read from the editor's
// change flags where they lie in the program's memory.
EM_JS(void, shareUnsavedTextFlags, (const uint16_t* changed, int unsavedFlags), {
  Module.tivelkaTextUnsaved = () => (HEAPU16[changed >> 1] & unsavedFlags) !== 0;
});

}  // namespace

int main() {
  using namespace tivelka;
  if (!enterBrowserDrive()) std::fputs("drive C: is kept in memory only\n", stderr);
  WebBackend backend;
  Application app(backend);
  SyncingFileSystem drive(app.posixFiles, keepBrowserDriveChanges);
  app.fileSystem = &drive;
  shareUnsavedTextFlags(&app.sourceEditor.CHANGED, kChangedSinceSaved);
  FixedHardwareProbe probe;
  int status = runSystem(app, probe, kBrowserDataDirectory);
  app.console.present();
  backend.endSession("Чтобы начать снова, обновите страницу."_cp866);
  return status;
}

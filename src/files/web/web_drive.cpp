#include "files/web/web_drive.h"

#include <emscripten.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tivelka {
namespace {

// Answers 1 when the browser keeps no storage; `Module.tivelkaDriveNote` then says
// why. The storage's syncs go one after another through `Module.tivelkaSyncDrive`,
// which the page's uploads use too; after each, `Module.tivelkaDriveChanged()` if the
// page has it.
//
// A sync from memory to the storage removes only the stored files that this page
// has had and no longer has: one that another page stored since is none of its
// business and stays.
EM_ASYNC_JS(int, mountDrive, (const char* directory), {
  const path = UTF8ToString(directory);
  const known = new Set();
  const reconcile = IDBFS.reconcile;
  IDBFS.reconcile = (source, target, callback) => {
    if (source.type === "local") {
      for (const name of Object.keys(target.entries))
        if (!source.entries[name] && !known.has(name)) delete target.entries[name];
    }
    reconcile(source, target, error => {
      if (!error) {
        known.clear();
        // Either way, memory and the storage now hold the source's files.
        for (const name of Object.keys(source.entries)) known.add(name);
      }
      callback(error);
    });
  };
  let chain = Promise.resolve(null);
  Module.tivelkaSyncDrive = () => {
    chain = chain.then(() => new Promise(resolve => FS.syncfs(false, error => resolve(error))));
    chain.then(() => { if (Module.tivelkaDriveChanged) Module.tivelkaDriveChanged(); });
    return chain;
  };
  FS.mkdir(path);
  let failure = null;
  try {
    FS.mount(IDBFS, {}, path);
    failure = await new Promise(resolve => FS.syncfs(true, error => resolve(error)));
  } catch (error) {
    failure = error || "no storage";
  }
  Module.tivelkaDrive = path;
  if (!failure) return 0;
  Module.tivelkaSyncDrive = () => Promise.resolve(null);
  Module.tivelkaDriveNote = String(failure);
  return 1;
});

EM_ASYNC_JS(int, syncDrive, (), {
  const error = await Module.tivelkaSyncDrive();
  return error ? 1 : 0;
});

}  // namespace

bool enterBrowserDrive() {
  ::umask(022);
  bool kept = mountDrive(kBrowserDriveDirectory) == 0;
  return ::chdir(kBrowserDriveDirectory) == 0 && kept;
}

int keepBrowserDriveChanges() { return syncDrive() == 0 ? 0 : EIO; }

}  // namespace tivelka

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
//
// Where the page holds the drive by a lease (`Module.tivelkaLease`, its number; see
// web/page.js), the lease is a record in the drive's own store, beside the files
// (no file's path is "lease", and the runtime's index of files leaves it out), and
// every sync to the storage reads it in the same transaction as its writes: when the
// number is no longer this page's, another page has taken the drive, and the sync is
// undone whole and refused (`Module.tivelkaDriveLost()` tells the page). From then on
// a sync writes only files that the storage lacks and this page never stored (what
// the hand-over saves beside its file), so that nothing of the new owner's is
// replaced or removed, and is refused when it leaves any other change unwritten.
//
// A page that could not make sure that it alone holds the drive (`Module.tivelkaUnkept`
// says why) gets the stored files but stores nothing, as without storage. A drive kept
// in memory only is never written to the storage, not even by the runtime's own store
// behind an fsync.
EM_ASYNC_JS(int, mountDrive, (const char* directory), {
  const path = UTF8ToString(directory);
  const leaseKey = "lease";
  const passedOn = "drive C: has passed to another tab";
  const known = new Set();
  let keeping = true;  // false: the drive lives in memory only
  let lost = false;
  // Calls `callback` once with `error`, once the transaction that `reconcile` opens on
  // `db` (if it opens one) has checked the lease.
  const fenced = (db, reconcile, callback) => {
    let answered = false;
    const answer = error => {
      if (answered) return;
      answered = true;
      delete db.transaction;
      callback(error);
    };
    db.transaction = function () {
      delete db.transaction;
      const transaction = IDBDatabase.prototype.transaction.apply(db, arguments);
      let taken = false;
      const check = transaction.objectStore(IDBFS.DB_STORE_NAME).get(leaseKey);
      check.onsuccess = () => {
        const lease = check.result;
        if (lease && lease.number === Module.tivelkaLease) return;
        taken = true;
        transaction.abort();
      };
      transaction.addEventListener("abort", () => {
        if (taken) {
          lost = true;
          if (Module.tivelkaDriveLost) Module.tivelkaDriveLost();
        }
        answer(taken ? passedOn : String(transaction.error || "the storage refused the write"));
      });
      return transaction;
    };
    reconcile(answer);
  };
  const reconcile = IDBFS.reconcile;
  IDBFS.reconcile = (source, target, callback) => {
    if (source.type === "local" && !keeping) {
      callback(null);
      return;
    }
    if (source.type === "local") {
      if (lost) {
        const fresh = {};
        let refused = false;
        for (const name of Object.keys(source.entries)) {
          const stored = target.entries[name];
          if (!stored && !known.has(name))
            fresh[name] = source.entries[name];
          else if (!stored || stored.timestamp.getTime() !== source.entries[name].timestamp.getTime())
            refused = true;
        }
        reconcile({ type: "local", entries: fresh }, Object.assign({}, target, { entries: {} }),
                  error => callback(error || (refused ? passedOn : null)));
        return;
      }
      for (const name of Object.keys(target.entries))
        if (!source.entries[name] && !known.has(name)) delete target.entries[name];
    }
    const remember = error => {
      if (!error) {
        known.clear();
        // Either way, memory and the storage now hold the source's files.
        for (const name of Object.keys(source.entries)) known.add(name);
      }
      callback(error);
    };
    if (source.type === "local" && Module.tivelkaLease != null)
      fenced(target.db, done => reconcile(source, target, done), remember);
    else
      reconcile(source, target, remember);
  };
  let chain = Promise.resolve(null);
  Module.tivelkaSyncDrive = () => {
    chain = chain.then(() => new Promise(resolve => FS.syncfs(false, error => resolve(error))));
    chain.then(() => { if (Module.tivelkaDriveChanged) Module.tivelkaDriveChanged(); });
    return chain;
  };
  // The drive has passed to another tab: see above.
  Module.tivelkaLoseDrive = () => { lost = true; };
  // Runs `save()` while every stored file that memory lacks stands in memory as an
  // empty file, so that a save under a free name takes one that the storage has free
  // too; answers what `save()` answers.
  Module.tivelkaAmongStoredNames = async save => {
    const stored = await new Promise(resolve => IDBFS.getRemoteSet(
        FS.lookupPath(path).node.mount, (error, set) => resolve(error ? {} : set.entries)));
    const standIns = [];
    for (const name of Object.keys(stored)) {
      const parent = name.slice(0, name.lastIndexOf("/"));
      if (FS.analyzePath(name).exists || !FS.analyzePath(parent).exists) continue;
      FS.writeFile(name, new Uint8Array(0));
      standIns.push(name);
    }
    try {
      return save();
    } finally {
      for (const name of standIns) FS.unlink(name);
    }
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
  if (!failure && Module.tivelkaUnkept) failure = Module.tivelkaUnkept;
  if (!failure) return 0;
  keeping = false;
  Module.tivelkaSyncDrive = () => Promise.resolve(null);
  Module.tivelkaAmongStoredNames = async save => save();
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

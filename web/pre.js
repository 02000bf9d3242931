// Runs inside the game's module before main: saved progress and the page's hooks into the game.

// The data folder (SDL's pref path lives under /libsdl) is an in-memory file system mirrored to IndexedDB.
// The mirror is loaded before main starts, so the preference store opens on the saved progress.
Module["preRun"] = Module["preRun"] || [];
Module["preRun"].push(function () {
  FS.mkdir("/libsdl");
  FS.mount(IDBFS, {}, "/libsdl");
  addRunDependency("saved-progress");
  FS.syncfs(true, function (err) {
    if (err) console.error("storage: could not load saved progress from IndexedDB (" + err + "); starting fresh");
    removeRunDependency("saved-progress");
  });
  // While IndexedDB reads, the page makes the audio context (a few tens of milliseconds).
  if (Module["prepareAudio"]) Module["prepareAudio"]();
});

// Called by the preference store after every committed save. Copies run one at a time, in order; a save
// made while one runs is folded into the next copy. `storageFlushes` counts the finished copies and
// `storagePending` is true while one runs.
(function () {
  var copying = false;
  var again = false;
  Module["storageFlushes"] = 0;
  Module["storagePending"] = false;
  function copied(err) {
    if (err) console.error("storage: could not save progress to IndexedDB (" + err + ")");
    else Module["storageFlushes"]++;
    if (again) {
      again = false;
      FS.syncfs(false, copied);
      return;
    }
    copying = false;
    Module["storagePending"] = false;
    if (Module["onStorageFlushed"]) Module["onStorageFlushed"](!err);
  }
  Module["streetscribeFlushStorage"] = function () {
    if (copying) {
      again = true;
      return;
    }
    copying = true;
    Module["storagePending"] = true;
    FS.syncfs(false, copied);
  };
})();

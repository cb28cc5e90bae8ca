// The page's side of WebStorage: the IDBFS mount and its copies to IndexedDB.
//
// FS.close, FS.unlink and FS.rename are wrapped: each write that lands under the folder asks for a copy.
// Copies run one at a time; one asked for while another runs follows it; a copy that failed is tried
// again (twice at most in a row).
mergeInto(LibraryManager.library, {
  kobal_web_storage_mount__deps: ['$FS'],
  kobal_web_storage_mount: function (folderPtr) {
    var folder = UTF8ToString(folderPtr).replace(/\/+$/, '');
    var prefix = folder + '/';
    var under = function (path) {
      return typeof path === 'string' && (path === folder || path.indexOf(prefix) === 0);
    };
    // A copy starts in a task of its own, after the writes that asked for it: one save makes and removes
    // its journal within one call, and a copy that listed the folder in between would miss the file.
    var running = false;
    var queued = false;
    var again = false;
    var failures = 0;
    var run = function () {
      queued = false;
      running = true;
      again = false;
      FS.syncfs(false, function (err) {
        running = false;
        if (err) {
          console.warn('kobal: saving to IndexedDB failed: ' + err);
          failures += 1;
          if (failures < 3) { // the folder changed under the copy: copy it again before telling
            sync();
            return;
          }
        }
        failures = 0;
        if (again) sync();
        _kobal_web_storage_synced(err ? 0 : 1, running || queued ? 1 : 0);
      });
    };
    var sync = function () {
      if (running) {
        again = true;
      } else if (!queued) {
        queued = true;
        setTimeout(run, 0);
      }
    };
    Module['kobalSyncIdle'] = function () { return !running && !queued && !again; };

    var close = FS.close;
    FS.close = function (stream) {
      var path = stream && stream.path;
      var wrote = stream && (stream.flags & 3) !== 0; // O_WRONLY or O_RDWR
      var result = close.apply(FS, arguments);
      if (wrote && under(path)) sync();
      return result;
    };
    var unlink = FS.unlink;
    FS.unlink = function (path) {
      var result = unlink.apply(FS, arguments);
      if (under(path)) sync();
      return result;
    };
    var rename = FS.rename;
    FS.rename = function (from, to) {
      var result = rename.apply(FS, arguments);
      if (under(from) || under(to)) sync();
      return result;
    };
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') sync();
    });
    window.addEventListener('pagehide', sync);

    try {
      FS.mkdirTree(folder);
      FS.mount(IDBFS, {}, folder);
    } catch (e) {
      console.warn('kobal: no IndexedDB storage: ' + e);
      setTimeout(function () { _kobal_web_storage_loaded(0); }, 0);
      return;
    }
    FS.syncfs(true, function (err) {
      if (err) console.warn('kobal: reading IndexedDB failed: ' + err);
      _kobal_web_storage_loaded(err ? 0 : 1);
    });
  },
});

// The watch page's side of the viewer (app/grubtide/WatchPage.cpp), linked into the game's
// JavaScript with --js-library: Module.grubtideWatch for the page's controls.

mergeInto(LibraryManager.library, {
  // The run the page fetched (the public record's answer), as its JSON text.
  grubtide_watch_page_run__deps: ["malloc"],
  grubtide_watch_page_run: function() {
    return allocateUTF8(Module["watchedRun"] || "");
  },

  grubtide_watch_page_ready__deps: ["malloc", "free"],
  grubtide_watch_page_ready: function() {
    Module["grubtideWatch"] = {
      status: function() {
        const text = Module["_grubtide_watch_status"]();
        return text ? JSON.parse(UTF8ToString(text)) : null;
      },
      command: function(name, value) {
        const pointer = allocateUTF8(name);
        Module["_grubtide_watch_command"](pointer, value || 0);
        _free(pointer);
      },
      state: function() {
        const text = Module["_grubtide_watch_state"]();
        return text ? JSON.parse(UTF8ToString(text)) : null;
      },
    };
    if (Module["onWatchReady"]) {
      Module["onWatchReady"]();
    }
  },

  grubtide_watch_page_failed: function(kind, message) {
    if (Module["onWatchFailed"]) {
      Module["onWatchFailed"](UTF8ToString(kind), UTF8ToString(message));
    }
  },
});

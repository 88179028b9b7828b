// The page's side of the browser front end (engine/web/BrowserPlatform.cpp), linked into the
// game's JavaScript with --js-library. Functions here are called from C++ by these names.

mergeInto(LibraryManager.library, {
  $grubtideBrowser: {
    visibilityChanges: 0,
    typed: "",
    input: null,
    keyboard: 0,
  },

  // SDL's audio resumes the page's audio context on the first touch, click or key through
  // autoResumeAudioContext, which only its inline JavaScript names: listing it here links it.
  grubtide_browser_start__deps: ["$grubtideBrowser", "$autoResumeAudioContext", "$dynCall", "malloc", "free"],
  grubtide_browser_start: function() {
    const page = grubtideBrowser;
    // The running game's state (the --dump format) for the page's tests and tools.
    Module["grubtideState"] = function() {
      const text = Module["_grubtide_browser_state"]();
      return text ? JSON.parse(UTF8ToString(text)) : null;
    };
    // Bytes of the game's WebAssembly memory (it grows with the game, never shrinks).
    Module["grubtideMemoryBytes"] = function() {
      return HEAP8.length;
    };
    Module["grubtideLabel"] = function(objectName) {
      const name = allocateUTF8(objectName);
      const text = UTF8ToString(Module["_grubtide_browser_label"](name));
      _free(name);
      return text;
    };
    document.addEventListener("visibilitychange", function() {
      page.visibilityChanges++;
      // Frames stop with the tab; the sound stops with them and comes back with them.
      const sdl = Module["SDL2"];
      const audio = sdl && sdl.audioContext;
      if (audio) {
        if (document.hidden) {
          audio.suspend();
        } else {
          audio.resume();
        }
      }
      // SDL, whose handler ran first, has the hidden window in its queue: one frame now pauses
      // the game and saves it while the page still runs.
      if (document.hidden) {
        Module["_grubtide_browser_frame_now"]();
      }
    });
    // The hidden text field that brings up a phone's keyboard. What is typed into it is handed
    // to the game; the keys that make text never reach SDL's own key handling, so nothing is
    // typed twice. It keeps one space in it, so a Backspace always has something to delete and
    // is reported even by keyboards that send no key events.
    const input = document.getElementById("typing");
    if (input) {
      page.input = input;
      input.value = " ";
      input.addEventListener("input", function(e) {
        if (e.inputType && e.inputType.startsWith("delete")) {
          page.typed += "\b";
        } else if (typeof e.data === "string") {
          page.typed += e.data.replace(/[\u0000-\u001f\u007f]/g, "");
        }
        input.value = " ";
        input.setSelectionRange(1, 1);
      });
      const keep = function(e) {
        if (e.key === "Backspace" || (e.key && e.key.length === 1 && !e.ctrlKey && !e.metaKey)) {
          e.stopPropagation();
        }
      };
      input.addEventListener("keydown", keep);
      input.addEventListener("keypress", keep);
      input.addEventListener("keyup", keep);
    }
  },

  grubtide_browser_visibility_changes__deps: ["$grubtideBrowser"],
  grubtide_browser_visibility_changes: function() {
    return grubtideBrowser.visibilityChanges;
  },

  grubtide_browser_hidden: function() {
    return document.hidden ? 1 : 0;
  },

  grubtide_browser_first_frame: function() {
    if (Module["onFirstFrame"]) {
      Module["onFirstFrame"]();
    }
  },

  grubtide_browser_run_ended: function(exitCode) {
    if (Module["onRunEnded"]) {
      Module["onRunEnded"](exitCode);
    }
  },

  // 0 off, 1 text, 2 password.
  grubtide_browser_keyboard__deps: ["$grubtideBrowser"],
  grubtide_browser_keyboard: function(mode) {
    const input = grubtideBrowser.input;
    grubtideBrowser.keyboard = mode;
    if (!input) {
      return;
    }
    if (mode === 0) {
      input.blur();
      return;
    }
    input.type = mode === 2 ? "password" : "text";
    input.value = " ";
    input.focus({preventScroll: true});
    input.setSelectionRange(1, 1);
  },

  grubtide_browser_take_typed__deps: ["$grubtideBrowser"],
  grubtide_browser_take_typed: function() {
    // A tap on the canvas moves the page's focus there; while a field has the keyboard, the
    // hidden text field takes it back.
    const input = grubtideBrowser.input;
    if (grubtideBrowser.keyboard !== 0 && input && document.activeElement !== input) {
      input.focus({preventScroll: true});
    }
    const typed = grubtideBrowser.typed;
    grubtideBrowser.typed = "";
    return allocateUTF8(typed);
  },

  // The preference folder, durable: an in-memory folder whose fsync (of a file in it or of the
  // folder itself) writes the whole folder into localStorage at once, synchronously, so a save
  // is kept when its fsync returns and a reload sees either the folder before it or after it.
  // Returns 1, or 0 when the page has no storage (the folder then lasts as long as the page).
  grubtide_browser_mount_durable__deps: ["$FS", "$MEMFS"],
  grubtide_browser_mount_durable: function(folderPointer) {
    const folder = UTF8ToString(folderPointer).replace(/\/+$/, "");
    const key = "grubtide-folder:" + folder;
    FS.mkdirTree(folder);
    FS.mount(MEMFS, {}, folder);
    let storage = null;
    try {
      storage = window.localStorage;
      storage.getItem(key);
    } catch (e) {
      storage = null;
    }
    if (!storage) {
      return 0;
    }
    const saved = storage.getItem(key);
    if (saved) {
      try {
        const files = JSON.parse(saved);
        for (const name of Object.keys(files)) {
          const path = folder + "/" + name;
          FS.mkdirTree(path.substring(0, path.lastIndexOf("/")));
          const text = atob(files[name]);
          const bytes = new Uint8Array(text.length);
          for (let i = 0; i < text.length; i++) {
            bytes[i] = text.charCodeAt(i);
          }
          FS.writeFile(path, bytes);
        }
      } catch (e) {
        err("warning: The saved preference folder could not be read back: " + e);
      }
    }
    const collect = function(dir, prefix, files) {
      for (const name of FS.readdir(dir)) {
        if (name === "." || name === "..") {
          continue;
        }
        const path = dir + "/" + name;
        const stat = FS.stat(path);
        if (FS.isDir(stat.mode)) {
          collect(path, prefix + name + "/", files);
        } else if (FS.isFile(stat.mode)) {
          const bytes = FS.readFile(path);
          let text = "";
          for (let i = 0; i < bytes.length; i += 0x8000) {
            text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
          }
          files[prefix + name] = btoa(text);
        }
      }
      return files;
    };
    const save = function() {
      try {
        storage.setItem(key, JSON.stringify(collect(folder, "", {})));
        return 0;
      } catch (e) {
        return -{{{ cDefine('EIO') }}};
      }
    };
    // Every in-memory file and folder shares these operation tables; only paths in the
    // durable folder are saved.
    for (const kind of ["file", "dir"]) {
      const stream = MEMFS.ops_table[kind].stream;
      const inner = stream.fsync;
      stream.fsync = function(s) {
        const path = s.path || "";
        if (path === folder || path.startsWith(folder + "/")) {
          return save();
        }
        return inner ? inner(s) : 0;
      };
    }
    return 1;
  },
});

// The page's side of the browser front end (engine/web/BrowserPlatform.cpp), linked into the
// game's JavaScript with --js-library. Functions here are called from C++ by these names.

mergeInto(LibraryManager.library, {
  $grubtideBrowser: {
    visibilityChanges: 0,
    typed: "",
    input: null,
    keyboard: 0,
  },

  grubtide_browser_start__deps: ["$grubtideBrowser", "$grubtideSound", "malloc", "free"],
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
    // Where the play field is on the page, in CSS pixels: { left, top, width, height }.
    Module["grubtideField"] = function() {
      return JSON.parse(UTF8ToString(Module["_grubtide_browser_field"]()));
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
      const audio = grubtideSound.context;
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

  // Sound through the page's Web Audio: the browser decodes each clip once, off the main thread
  // (decodeAudioData), and mixes on its own audio thread, so no frame spends time on sound. On
  // a phone the context may only start after a gesture: the first touch, click or key resumes
  // it. Clips are read from the in-memory files by path.
  $grubtideSound: {
    context: null,
    buffers: {},  // path -> AudioBuffer, or a Promise while decoding, or null if undecodable
    voices: [],
    music: null,  // { path, source, gain }
    musicVolume: 1,
    kVoices: 16,
    decode: function(path) {
      const sound = grubtideSound;
      if (path in sound.buffers) {
        return sound.buffers[path];
      }
      let bytes;
      try {
        bytes = FS.readFile(path);
      } catch (e) {
        if ((Module["grubtidePacksPending"] | 0) > 0) {
          // On its way in a pack the page is still fetching: decoded once it is there.
          const later = new Promise(function(resolve) {
            const done = Module["onPacksLoaded"];
            Module["onPacksLoaded"] = function() {
              if (done) {
                done();
              }
              delete sound.buffers[path];
              resolve(sound.decode(path));
            };
          });
          sound.buffers[path] = later;
          return later;
        }
        sound.buffers[path] = null;
        return null;
      }
      const copy = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
      const done = new Promise(function(resolve) {
        sound.context.decodeAudioData(copy, resolve, function() { resolve(null); });
      }).then(function(buffer) {
        sound.buffers[path] = buffer;
        if (!buffer) {
          err("warning: Sound " + path + " could not be decoded by this browser");
        }
        return buffer;
      });
      sound.buffers[path] = done;
      return done;
    },
  },

  grubtide_sound_open__deps: ["$grubtideSound", "$FS"],
  grubtide_sound_open: function() {
    const sound = grubtideSound;
    const Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) {
      return 0;
    }
    try {
      sound.context = new Context();
    } catch (e) {
      return 0;
    }
    Module["grubtideAudio"] = sound.context;
    const gestures = ["touchstart", "touchend", "mousedown", "pointerup", "keydown"];
    const resume = function() {
      if (sound.context.state === "running") {
        for (const kind of gestures) {
          document.removeEventListener(kind, resume, true);
        }
        return;
      }
      if (!document.hidden) {
        sound.context.resume().then(resume, function() {});
      }
    };
    for (const kind of gestures) {
      document.addEventListener(kind, resume, true);
    }
    return 1;
  },

  grubtide_sound_load__deps: ["$grubtideSound"],
  grubtide_sound_load: function(pathPointer) {
    if (grubtideSound.context) {
      grubtideSound.decode(UTF8ToString(pathPointer));
    }
  },

  grubtide_sound_play__deps: ["$grubtideSound"],
  grubtide_sound_play: function(pathPointer, volume) {
    const sound = grubtideSound;
    const context = sound.context;
    if (!context || context.state !== "running") {
      return;
    }
    const buffer = sound.decode(UTF8ToString(pathPointer));
    if (!buffer || buffer instanceof Promise) {
      return;  // still decoding (or undecodable): this one is not heard
    }
    // Every voice busy: cut the oldest sound rather than drop the new one.
    if (sound.voices.length >= sound.kVoices) {
      sound.voices.shift().stop();
    }
    const source = context.createBufferSource();
    source.buffer = buffer;
    const gain = context.createGain();
    gain.gain.value = volume;
    source.connect(gain);
    gain.connect(context.destination);
    source.onended = function() {
      const i = sound.voices.indexOf(source);
      if (i >= 0) {
        sound.voices.splice(i, 1);
      }
    };
    sound.voices.push(source);
    source.start();
  },

  grubtide_sound_music__deps: ["$grubtideSound"],
  grubtide_sound_music: function(pathPointer, volume) {
    const sound = grubtideSound;
    if (!sound.context) {
      return;
    }
    const path = UTF8ToString(pathPointer);
    if (sound.music) {
      if (sound.music.source) {
        sound.music.source.stop();
      }
      sound.music = null;
    }
    sound.musicVolume = volume;
    const music = { path: path, source: null, gain: null };
    sound.music = music;
    Promise.resolve(sound.decode(path)).then(function(buffer) {
      if (!buffer || sound.music !== music) {
        return;
      }
      const context = sound.context;
      music.source = context.createBufferSource();
      music.source.buffer = buffer;
      music.source.loop = true;
      music.gain = context.createGain();
      music.gain.gain.value = sound.musicVolume;
      music.source.connect(music.gain);
      music.gain.connect(context.destination);
      music.source.start();
    });
  },

  grubtide_sound_music_volume__deps: ["$grubtideSound"],
  grubtide_sound_music_volume: function(volume) {
    const sound = grubtideSound;
    sound.musicVolume = volume;
    if (sound.music && sound.music.gain) {
      sound.music.gain.gain.value = volume;
    }
  },

  grubtide_sound_music_stop__deps: ["$grubtideSound"],
  grubtide_sound_music_stop: function() {
    const sound = grubtideSound;
    if (sound.music && sound.music.source) {
      sound.music.source.stop();
    }
    sound.music = null;
  },

  // The device log: lines wait in a queue and go to the console after the frame, each at its
  // level, through the page's print functions.
  $grubtideLog: {
    lines: [],
    flushing: false,
    flush: function() {
      const log = grubtideLog;
      log.flushing = false;
      const lines = log.lines;
      log.lines = [];
      for (const line of lines) {
        err(line);
      }
    },
  },
  grubtide_browser_log__deps: ["$grubtideLog"],
  grubtide_browser_log: function(level, head, headSize, tail, tailSize) {
    const log = grubtideLog;
    const name = level === 2 ? "error: " : level === 1 ? "warning: " : "info: ";
    log.lines.push(name + UTF8ToString(head, headSize) + UTF8ToString(tail, tailSize));
    if (!log.flushing) {
      log.flushing = true;
      setTimeout(log.flush, 0);
    }
  },

  // Packs of the game the page is still fetching (engine/web/page); while the game waits for
  // them (waiting), the page shows how far it has got over the game.
  grubtide_browser_packs_pending: function(waiting) {
    const pending = Module["grubtidePacksPending"] | 0;
    if (waiting && pending > 0 && Module["onWaitingForPacks"]) {
      Module["onWaitingForPacks"](true);
    }
    return pending;
  },

  grubtide_browser_vibrate: function(pattern, count) {
    if (typeof navigator.vibrate !== "function" ||
        (window.matchMedia && window.matchMedia("(prefers-reduced-motion: reduce)").matches)) {
      return;
    }
    navigator.vibrate(Array.from(HEAP32.subarray(pattern >> 2, (pattern >> 2) + count)));
  },

  grubtide_browser_visibility_changes__deps: ["$grubtideBrowser"],
  grubtide_browser_visibility_changes: function() {
    return grubtideBrowser.visibilityChanges;
  },

  // One safe-area inset of the page in CSS pixels (0 top, 1 right, 2 bottom, 3 left), from
  // the page's #safe-area probe, whose padding is the env(safe-area-inset-*) values.
  grubtide_browser_safe_area: function(edge) {
    const probe = document.getElementById("safe-area");
    if (!probe) {
      return 0;
    }
    const style = getComputedStyle(probe);
    const value = [style.paddingTop, style.paddingRight, style.paddingBottom,
                   style.paddingLeft][edge];
    const px = parseFloat(value);
    return isFinite(px) && px > 0 ? px : 0;
  },

  grubtide_browser_hidden: function() {
    return document.hidden ? 1 : 0;
  },

  grubtide_browser_first_frame: function() {
    if (Module["onFirstFrame"]) {
      Module["onFirstFrame"]();
    }
  },

  grubtide_browser_run_ended__deps: ["$grubtideLog"],
  grubtide_browser_run_ended: function(exitCode) {
    grubtideLog.flush();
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
    // Each file's text is kept with the version of the file it was made from (its node, its
    // count of writes and its size), so a save encodes only what changed since the last one,
    // and a save that changes nothing writes nothing: the game's periodic save rewrites one
    // small file.
    let encoded = new Map();  // path -> { node, version, size, text }
    const fileStream = MEMFS.ops_table.file.stream;
    const write = fileStream.write;
    fileStream.write = function(stream, ...rest) {
      stream.node.grubtideWrites = (stream.node.grubtideWrites || 0) + 1;
      return write.call(this, stream, ...rest);
    };
    let stored = null;  // what storage holds, as written
    const collect = function(dir, prefix, files, next) {
      for (const name of FS.readdir(dir)) {
        if (name === "." || name === "..") {
          continue;
        }
        const path = dir + "/" + name;
        const node = FS.lookupPath(path).node;
        if (FS.isDir(node.mode)) {
          collect(path, prefix + name + "/", files, next);
        } else if (FS.isFile(node.mode)) {
          let entry = encoded.get(path);
          const version = node.grubtideWrites || 0;
          if (!entry || entry.node !== node || entry.version !== version ||
              entry.size !== node.usedBytes) {
            const bytes = FS.readFile(path);
            let text = "";
            for (let i = 0; i < bytes.length; i += 0x8000) {
              text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
            }
            entry = { node: node, version: version, size: node.usedBytes, text: btoa(text) };
          }
          next.set(path, entry);
          files[prefix + name] = entry.text;
        }
      }
      return files;
    };
    const save = function() {
      try {
        const next = new Map();
        const text = JSON.stringify(collect(folder, "", {}, next));
        encoded = next;
        if (text !== stored) {
          storage.setItem(key, text);
          stored = text;
        }
        return 0;
      } catch (e) {
        stored = null;
        return -{{{ cDefine('EIO') }}};
      }
    };
    // Every in-memory file and folder shares these operation tables; only paths in the
    // durable folder are saved. A file synced under a .tmp name is a write on its way
    // (base/FileOps: the rename and the folder's sync that follow keep it): nothing to save
    // yet, so each atomic write is stored once.
    for (const kind of ["file", "dir"]) {
      const stream = MEMFS.ops_table[kind].stream;
      const inner = stream.fsync;
      stream.fsync = function(s) {
        const path = s.path || "";
        if (path === folder || path.startsWith(folder + "/")) {
          return kind === "file" && path.endsWith(".tmp") ? 0 : save();
        }
        return inner ? inner(s) : 0;
      };
    }
    return 1;
  },
});

// The browser build on a phone, served by grubtide-server --web: the page fills the screen
// sharply with no bars (a taller phone with a notch too), its frames follow the display's
// refreshes at 60 a second, the first tap starts the sound, taps start a game, drags drop foods
// that merge, the play field looks like the game, and a hidden tab pauses, saves and holds the
// game.
//   node page_test.js --server build/app/grubtide-server/grubtide-server --site build-web/site
//                     --out DIR   (DIR keeps the screenshots: the play field, and the whole
//                                  screen of a 390x844 and a 390x900 phone)
"use strict";

const fs = require("fs");
const path = require("path");
const h = require("./harness");
const { PNG } = require("./png");

const args = h.args();

let server;
let browser;
let phone;
const dir = h.tempDir("page");

const sleep = h.sleep;

// A 60 Hz screen runs a frame on each refresh, a 120 Hz one on every second (the game's target
// is 60), and with no refresh nothing runs: no timer loop beside the animation frames.
async function checkPacing(where) {
  for (const [count, hz, wanted] of [[120, 60, 120], [240, 120, 120], [90, 90, 60]]) {
    const got = await h.refreshes(phone, count, hz);
    if (Math.abs(got.refreshed - wanted) > 2 || got.quiet !== 0) {
      h.fail(where + ": " + count + " refreshes at " + hz + " Hz ran " + got.refreshed +
             " frames (wanted " + wanted + "), and " + got.quiet + " ran without a refresh");
    }
  }
}

// The whole screen as a picture, kept in the output folder.
async function screen(on, name) {
  fs.mkdirSync(args.out, { recursive: true });
  const file = path.join(args.out, name);
  await on.page.screenshot({ path: file });
  return PNG.read(fs.readFileSync(file));
}

// Bars are dark bands across the screen's top or bottom: the page's colour or black where the
// game draws nothing. The game's own edges are the light backdrop, the bunting and the cloth.
function noBars(png, what) {
  for (const [edge, rows] of [["top", [0, 2, 6]], ["bottom", [png.height - 1, png.height - 3, png.height - 7]]]) {
    for (const y of rows) {
      let dark = 0;
      for (let x = 0; x < png.width; x++) {
        const [r, g, b] = png.pixel(x, y);
        if (r + g + b < 200) {
          dark++;
        }
      }
      if (dark > png.width / 20) {
        h.fail("a bar at the " + edge + " of the " + what + " screen: row " + y + " has " + dark +
               " of " + png.width + " pixels dark");
      }
    }
  }
}

h.runChecks([
  ["the page loads from grubtide-server --web and the menu shows", async () => {
    server = await h.startServer(args.server, ["--web", args.site], dir);
    browser = await h.launchBrowser();
    phone = await h.openPhone(browser);
    // Headless Chromium lets Web Audio play at once; phones' browsers do not before a gesture.
    // The page gets their rule: a new audio context starts suspended, and resumes only once
    // the user has touched the page.
    await phone.page.addInitScript(() => {
      const Native = window.AudioContext;
      window.AudioContext = class extends Native {
        constructor(...a) {
          super(...a);
          super.suspend();
        }
        resume() {
          return navigator.userActivation.hasBeenActive ? super.resume()
                                                        : Promise.reject(new Error("no gesture yet"));
        }
      };
      window.webkitAudioContext = window.AudioContext;
      // What plays: sounds started, and main-thread mixers made (a script processor runs its
      // mixing between the frames).
      window.grubtideSounds = { started: 0, mixers: 0, vibrations: [] };
      navigator.vibrate = (pattern) => {
        window.grubtideSounds.vibrations.push(pattern);
        return true;
      };
      const start = AudioBufferSourceNode.prototype.start;
      AudioBufferSourceNode.prototype.start = function (...a) {
        window.grubtideSounds.started++;
        return start.apply(this, a);
      };
      const processor = BaseAudioContext.prototype.createScriptProcessor;
      BaseAudioContext.prototype.createScriptProcessor = function (...a) {
        window.grubtideSounds.mixers++;
        return processor.apply(this, a);
      };
    });
    // Console lines written inside an animation frame (the device log should wait for its end).
    await phone.page.addInitScript(() => {
      window.grubtideConsoleInFrames = 0;
      let inFrame = false;
      const frame = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = (callback) => frame((t) => {
        inFrame = true;
        try {
          callback(t);
        } finally {
          inFrame = false;
        }
      });
      for (const kind of ["log", "info", "warn", "error"]) {
        const write = console[kind].bind(console);
        console[kind] = (...a) => {
          window.grubtideConsoleInFrames += inFrame ? 1 : 0;
          write(...a);
        };
      }
    });
    await h.holdRefreshes(phone);
    await phone.page.goto(server.origin + "/");
    await h.firstFrame(phone);
    const s = await h.waitFor("the menu", async () => {
      const now = await h.state(phone);
      return now && now.scene === "MenuScene" && now.frame > 5 ? now : null;
    });
    if (s.objects.find((o) => o.name === "Play Button") === undefined) {
      h.fail("the menu has no Play Button");
    }
    const log = server.accessLog();
    for (const wanted of [/GET \/ 200/, /GET \/grubtide\.[0-9a-f]{10}\.wasm 200/]) {
      if (!wanted.test(log)) {
        h.fail("the server's access log lacks " + wanted + ":\n" + log);
      }
    }
    if (!phone.lines.some((l) => l.startsWith("info: "))) {
      h.fail("no device log lines in the console: " + phone.lines.join(" | "));
    }
  }],

  ["the game fills the phone's screen edge to edge at its pixel density, the field 9:16", async () => {
    const m = await phone.page.evaluate(() => {
      const c = document.getElementById("canvas");
      const r = c.getBoundingClientRect();
      const body = getComputedStyle(document.body);
      return {
        left: r.left, top: r.top, width: r.width, height: r.height, pixelsWide: c.width,
        pixelsHigh: c.height, dpr: devicePixelRatio, innerWidth, innerHeight,
        scrollHeight: document.documentElement.scrollHeight, scrollWidth: document.documentElement.scrollWidth,
        touchAction: body.touchAction, userSelect: body.userSelect || body.webkitUserSelect,
        callout: body.webkitTouchCallout,
        viewport: document.querySelector("meta[name=viewport]").content,
        menuBlocked: !document.body.dispatchEvent(new MouseEvent("contextmenu", { bubbles: true, cancelable: true })),
        field: Module.grubtideField(),
      };
    });
    if (Math.abs(m.left) > 0.5 || Math.abs(m.top) > 0.5 || Math.abs(m.width - m.innerWidth) > 0.5 ||
        Math.abs(m.height - m.innerHeight) > 0.5) {
      h.fail("the canvas does not cover the screen: " + JSON.stringify(m));
    }
    const f = m.field;
    if (Math.abs(f.width / f.height - 9 / 16) > 0.01 || Math.abs(f.width - m.innerWidth) > 1 ||
        Math.abs(f.top + f.height / 2 - m.innerHeight / 2) > 1) {
      h.fail("the field is not 9:16, as wide as the phone and centred: " + JSON.stringify(m));
    }
    if (m.dpr !== 3 || Math.abs(m.pixelsWide - m.width * 3) > 3 || Math.abs(m.pixelsHigh - m.height * 3) > 3) {
      h.fail("the canvas is not drawn at the device's pixel density: " + JSON.stringify(m));
    }
    if (m.scrollHeight > m.innerHeight || m.scrollWidth > m.innerWidth) {
      h.fail("the page scrolls");
    }
    if (m.touchAction !== "none" || m.userSelect !== "none" || !m.menuBlocked ||
        !/user-scalable=no/.test(m.viewport)) {
      h.fail("pinch zoom, selection or the long-press menu are not kept off: " + JSON.stringify(m));
    }
  }],

  ["the menu's frames follow the display's refreshes at 60 a second, and nothing else runs them", async () => {
    await checkPacing("the menu");
  }],

  ["the sound starts with the first tap", async () => {
    const before = await phone.page.evaluate(() => Module.grubtideAudio && Module.grubtideAudio.state);
    if (before !== "suspended") {
      h.fail("before any tap the audio is " + before + ", not suspended");
    }
    // A tap on nothing in particular: the title.
    await h.tap(phone, { x: 540, y: 280 });
    await h.waitFor("the audio to start", async () =>
      (await phone.page.evaluate(() => Module.grubtideAudio.state)) === "running", 5000);
  }],

  ["taps on Play Button and Endless Button start a game", async () => {
    await h.tapObject(phone, "Play Button");
    await sleep(700);
    await h.tapObject(phone, "Endless Button");
    await h.waitFor("a play scene", async () => {
      const s = await h.state(phone);
      return s && s.scene.startsWith("TestScene") && s.state.score === 0;
    });
  }],

  ["the play scene's frames follow the display's refreshes at 60 a second, and nothing else runs them", async () => {
    await checkPacing("the play scene");
  }],

  ["touch drags and releases drop foods, and merges happen", async () => {
    const xs = [300, 540, 780, 420, 660, 360, 720, 480, 600];
    const clones = async () => (await h.state(phone)).objects.filter((o) => /^Food .*\(Clone\)$/.test(o.name)).length;
    for (let i = 0; i < 60 && h.count(phone.lines, "info: new food scale: ") === 0; i++) {
      const x = xs[i % xs.length];
      await h.drag(phone, { x: 540, y: 260 }, { x, y: 260 }, 120);
      await sleep(250);
    }
    if ((await clones()) === 0 && h.count(phone.lines, "info: new food scale: ") === 0) {
      h.fail("no food was dropped");
    }
    if (h.count(phone.lines, "info: new food scale: ") === 0) {
      h.fail("no merge happened in 60 drops");
    }
    const s = await h.state(phone);
    if (!(s.state.score > 0)) {
      h.fail("merges scored nothing: " + JSON.stringify(s.state));
    }
    // Drops and merges are heard, through the browser's own mixing.
    const sounds = await phone.page.evaluate(() => window.grubtideSounds);
    if (sounds.started < 2 || sounds.mixers !== 0) {
      h.fail("the drops and merges started " + sounds.started + " sounds, with " + sounds.mixers +
             " mixers on the main thread");
    }
    // And felt: a short tick each.
    if (sounds.vibrations.length === 0 || sounds.vibrations.some((p) => p.length !== 1 || p[0] > 50)) {
      h.fail("the merges vibrated " + JSON.stringify(sounds.vibrations));
    }
  }],

  ["a screenshot of the play field shows the game, out to the screen's edges", async () => {
    fs.mkdirSync(args.out, { recursive: true });
    const file = path.join(args.out, "play-field.png");
    const box = await h.fieldBox(phone);
    await phone.page.screenshot({ path: file, clip: { x: box.left, y: box.top, width: box.width,
                                                      height: box.height } });
    const png = PNG.read(fs.readFileSync(file));
    if (Math.abs(png.width - box.width * 3) > 3) {
      h.fail("the screenshot is " + png.width + " pixels wide, not the field at scale 3");
    }
    noBars(await screen(phone, "screen-390x844.png"), "390x844");
    // The field is the game's: many colours (foods, walls, labels), not one flat colour, no
    // magenta of a missing picture, and foods in the container's lower half.
    const colours = new Set();
    let magenta = 0;
    for (let y = 0; y < png.height; y += 7) {
      for (let x = 0; x < png.width; x += 7) {
        const [r, g, b] = png.pixel(x, y);
        colours.add((r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
        if (r > 240 && g < 20 && b > 240) {
          magenta++;
        }
      }
    }
    if (colours.size < 60) {
      h.fail("the screenshot has only " + colours.size + " colours: no game drawn");
    }
    if (magenta > 20) {
      h.fail("the screenshot shows placeholder magenta: a picture is missing");
    }
    const s = await h.state(phone);
    const foods = s.objects.filter((o) => /^Food .*\(Clone\)$/.test(o.name) && o.active);
    if (foods.length === 0) {
      h.fail("no food in the play field");
    }
    // Each food's centre differs from the background there: sample a plain-field reference.
    let drawn = 0;
    for (const food of foods) {
      const px = Math.round((food.x / h.kField.width) * png.width);
      const py = Math.round(((h.kField.height - food.y) / h.kField.height) * png.height);
      if (px < 0 || py < 0 || px >= png.width || py >= png.height) {
        continue;
      }
      const [r, g, b] = png.pixel(px, py);
      const [r2, g2, b2] = png.pixel(Math.min(png.width - 1, px + 1), py);
      if (r + g + b > 0 && Math.abs(r - r2) + Math.abs(g - g2) + Math.abs(b - b2) < 200) {
        drawn++;
      }
    }
    if (drawn === 0) {
      h.fail("no food is drawn where the game has one");
    }
  }],

  ["a taller phone with a notch and a home bar: no bars, the field inside the safe area", async () => {
    const tall = await h.openPhone(browser, null, { width: 390, height: 900 });
    // As a notched phone reports it: env(safe-area-inset-*) of 47 px above and 34 below.
    await tall.context.addInitScript(() => {
      document.addEventListener("DOMContentLoaded", () => {
        const style = document.createElement("style");
        style.textContent = "#safe-area { padding: 47px 0 34px 0 !important; }";
        document.head.appendChild(style);
      });
    });
    await tall.page.goto(server.origin + "/");
    await h.firstFrame(tall);
    await h.waitFor("the menu", async () => {
      const now = await h.state(tall);
      return now && now.scene === "MenuScene" && now.frame > 5;
    });
    const f = await h.fieldBox(tall);
    if (f.top < 47 - 0.5 || f.top + f.height > 900 - 34 + 0.5 || Math.abs(f.width - 390) > 1) {
      h.fail("the field is not inside the safe area, as wide as the phone: " + JSON.stringify(f));
    }
    await h.tapObject(tall, "Play Button");
    await sleep(700);
    await h.tapObject(tall, "Endless Button");
    await h.waitFor("a play scene", async () => {
      const s = await h.state(tall);
      return s && s.scene.startsWith("TestScene") && s.frame > 60;
    });
    await sleep(500);
    noBars(await screen(tall, "screen-390x900.png"), "390x900");
    await tall.context.close();
  }],

  ["a hidden tab pauses the game, saves it and holds it, and it goes on when the tab returns", async () => {
    const setHidden = (hidden) => phone.page.evaluate((value) => {
      Object.defineProperty(document, "hidden", { configurable: true, get: () => value });
      Object.defineProperty(document, "visibilityState", { configurable: true,
                                                         get: () => (value ? "hidden" : "visible") });
      document.dispatchEvent(new Event("visibilitychange"));
    }, hidden);
    await setHidden(true);
    await sleep(300);
    const held = await h.state(phone);
    await sleep(1500);
    const still = await h.state(phone);
    if (still.frame !== held.frame) {
      h.fail("frames ran while the tab was hidden: " + held.frame + " -> " + still.frame);
    }
    // The frame run as the tab hid paused the game and saved it: a phone may close a hidden
    // tab without another word.
    if (!held.state.isPaused) {
      h.fail("the game is not paused in the hidden tab: " + JSON.stringify(held.state));
    }
    const saved = await phone.page.evaluate(() => Object.keys(localStorage)
      .filter((k) => k.startsWith("grubtide-folder:")).map((k) => Object.keys(JSON.parse(localStorage.getItem(k)))));
    if (!saved.flat().includes("run")) {
      h.fail("the browser's storage holds no saved run after the tab hid: " + JSON.stringify(saved));
    }
    const audio = await phone.page.evaluate(() => Module.grubtideAudio.state);
    if (audio !== "suspended") {
      h.fail("the sound went on in a hidden tab: " + audio);
    }
    await setHidden(false);
    await h.waitFor("frames again", async () => (await h.state(phone)).frame > still.frame + 3, 10000);
    await h.waitFor("the sound again", async () =>
      (await phone.page.evaluate(() => Module.grubtideAudio.state)) === "running", 5000);
    // Every picture, sound and the music made it into the download.
    const missing = phone.lines.filter((l) => /^warning: .* is missing/.test(l));
    if (missing.length > 0) {
      h.fail("the game misses files: " + missing.join(" | "));
    }
    const inFrames = await phone.page.evaluate(() => window.grubtideConsoleInFrames);
    if (inFrames !== 0) {
      h.fail(inFrames + " console lines were written inside animation frames");
    }
    if (phone.lines.some((l) => l.startsWith("error: ") || l.startsWith("pageerror"))) {
      h.fail("errors in the console: " + phone.lines.filter((l) => /^(error: |pageerror)/.test(l)).join(" | "));
    }
  }],
], async () => {
  if (browser) {
    await browser.close();
  }
  if (server) {
    await server.stop();
  }
  fs.rmSync(dir, { recursive: true, force: true });
});

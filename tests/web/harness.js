// Shared helpers of the browser build's tests and benchmarks: a grubtide-server serving the site,
// Debian's Chromium (headless, through playwright-core) as a phone, and the game's own state
// (Module.grubtideState(): the --dump format) to find controls and watch the game.
"use strict";

const childProcess = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { chromium } = require("playwright-core");

const kField = { width: 1080, height: 1920 };
// The phone the tests play on: 390 x 844 CSS pixels at device scale 3, touch.
const kPhone = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true,
                 hasTouch: true };

function fail(message) {
  throw new Error(message);
}

// Chromium: $GRUBTIDE_CHROMIUM, else the first chromium on PATH.
function findChromium() {
  if (process.env.GRUBTIDE_CHROMIUM) {
    return process.env.GRUBTIDE_CHROMIUM;
  }
  for (const dir of (process.env.PATH || "").split(":")) {
    for (const name of ["chromium", "chromium-browser"]) {
      const candidate = path.join(dir, name);
      if (fs.existsSync(candidate)) {
        return candidate;
      }
    }
  }
  fail("no chromium on PATH (install Debian's chromium, or set GRUBTIDE_CHROMIUM)");
}

// Headless, drawing WebGL in software; no background traffic (this machine has no network).
function browserOptions(extraArgs) {
  return {
    executablePath: findChromium(),
    // Playwright lets every page play sound at once; a phone's browser waits for a gesture.
    ignoreDefaultArgs: ["--autoplay-policy=no-user-gesture-required"],
    args: ["--use-gl=swiftshader", "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist",
           "--disable-background-networking", "--disable-component-update", "--disable-sync",
           "--no-first-run", "--disable-renderer-backgrounding",
           "--disable-background-timer-throttling", ...extraArgs],
  };
}

async function launchBrowser(extraArgs = []) {
  return chromium.launch(browserOptions(extraArgs));
}

// A phone whose browser keeps a profile in userDataDir, as a real one does (an install needs
// one: a throwaway context counts as incognito). { browser, context, page, lines, touch }.
async function openPersistentPhone(userDataDir, url) {
  const context = await chromium.launchPersistentContext(userDataDir,
                                                         { ...browserOptions([]), ...kPhone });
  const page = context.pages()[0] || await context.newPage();
  const lines = [];
  page.on("console", (m) => lines.push(m.text()));
  page.on("pageerror", (e) => lines.push("pageerror: " + e));
  const phone = { browser: context, context, page, lines, touch: await context.newCDPSession(page) };
  if (url) {
    await page.goto(url);
  }
  return phone;
}

function tempDir(tag) {
  return fs.mkdtempSync(path.join(os.tmpdir(), "grubtide-web-" + tag + "-"));
}

// grubtide-server on a free loopback port with a fresh database (or `options.db`, with
// `options.env` added to the environment); resolves to { origin, port, accessLog(), stop(),
// kill() } once it listens. `options.name` tells apart the logs of servers sharing `dir`.
function startServer(serverBinary, args, dir, options = {}) {
  return new Promise((resolve, reject) => {
    const name = options.name || "server";
    const accessLog = path.join(dir, name + "-access.log");
    const child = childProcess.spawn(serverBinary,
        ["--port", "0", "--db", options.db || path.join(dir, name + ".db"), "--access-log", accessLog,
         ...args],
        { stdio: ["ignore", "pipe", "pipe"], env: { ...process.env, ...(options.env || {}) } });
    let out = "";
    const onData = (chunk) => {
      out += chunk;
      const m = out.match(/listening on (http:\/\/[0-9.]+:[0-9]+)/);
      if (m) {
        child.stdout.off("data", onData);
        child.removeAllListeners("exit");
        const exited = new Promise((done) => child.once("exit", done));
        const end = (signal) => {
          if (child.exitCode === null && child.signalCode === null) {
            child.kill(signal);
          }
          return exited;
        };
        resolve({
          origin: m[1],
          port: Number(m[1].split(":").pop()),
          accessLog: () => (fs.existsSync(accessLog) ? fs.readFileSync(accessLog, "utf8") : ""),
          stop: () => end("SIGTERM"),
          kill: () => end("SIGKILL"),
        });
      }
    };
    child.stdout.on("data", onData);
    child.stderr.on("data", (chunk) => { out += chunk; });
    child.once("exit", (code) => reject(new Error("grubtide-server exited (" + code + "): " + out)));
  });
}

// A plain static file server (no API), as any web host is: Node's own http module.
function startStaticServer(root) {
  const http = require("http");
  const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(request.url.split("?")[0]);
    const file = path.join(root, name === "/" ? "index.html" : name);
    if (!file.startsWith(root) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404, { "Content-Type": "text/html" });
      response.end("<h1>Not Found</h1>");
      return;
    }
    response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () => {
      resolve({ origin: "http://127.0.0.1:" + server.address().port,
                stop: () => new Promise((done) => server.close(done)) });
    });
  });
}

// A page on a phone, its console lines kept (text of every message, in order); `viewport`
// changes the screen's size in CSS pixels.
async function openPhone(browser, url, viewport) {
  const context = await browser.newContext(viewport ? { ...kPhone, viewport } : kPhone);
  const page = await context.newPage();
  const lines = [];
  page.on("console", (m) => lines.push(m.text()));
  page.on("pageerror", (e) => lines.push("pageerror: " + e));
  const touch = await context.newCDPSession(page);
  const phone = { context, page, lines, touch };
  if (url) {
    await page.goto(url);
  }
  return phone;
}

async function waitFor(what, check, timeoutMs = 30000, everyMs = 100) {
  const until = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) {
      return value;
    }
    if (Date.now() > until) {
      fail("timed out waiting for " + what);
    }
    await new Promise((r) => setTimeout(r, everyMs));
  }
}

async function firstFrame(phone, timeoutMs = 60000) {
  await phone.page.waitForFunction(() => window.grubtideFirstFrameMs !== undefined, null,
                                   { timeout: timeoutMs });
  return phone.page.evaluate(() => window.grubtideFirstFrameMs);
}

function state(phone) {
  return phone.page.evaluate(() => (window.Module && Module.grubtideState ? Module.grubtideState() : null));
}

// Where the game has put the play field on the page, in CSS pixels: { left, top, width, height }.
function fieldBox(phone) {
  return phone.page.evaluate(() => Module.grubtideField());
}

// CSS pixels of a point of the play field (x right, y down from the top left, 1080 x 1920).
async function fieldToPage(phone, x, y) {
  const r = await fieldBox(phone);
  return { x: r.left + (x / kField.width) * r.width, y: r.top + (y / kField.height) * r.height };
}

// Where an object's control is, in play-field coordinates from the top left (controls are
// placed y up from the bottom left).
async function objectPoint(phone, name) {
  const s = await state(phone);
  const o = s && s.objects.find((candidate) => candidate.name === name);
  if (!o) {
    fail("no object \"" + name + "\" in scene " + (s ? s.scene : "(none)"));
  }
  return { x: o.x, y: kField.height - o.y };
}

async function touchAt(phone, type, point) {
  const p = await fieldToPage(phone, point.x, point.y);
  await phone.touch.send("Input.dispatchTouchEvent", {
    type,
    touchPoints: type === "touchEnd" ? [] : [{ x: p.x, y: p.y, id: 0 }],
  });
}

async function tap(phone, point) {
  await touchAt(phone, "touchStart", point);
  await new Promise((r) => setTimeout(r, 60));
  await touchAt(phone, "touchEnd", point);
}

async function tapObject(phone, name) {
  await tap(phone, await objectPoint(phone, name));
}

// A finger down at `from`, moved to `to`, held there, lifted.
async function drag(phone, from, to, holdMs) {
  await touchAt(phone, "touchStart", from);
  const steps = 6;
  for (let i = 1; i <= steps; i++) {
    await new Promise((r) => setTimeout(r, 30));
    await touchAt(phone, "touchMove", { x: from.x + ((to.x - from.x) * i) / steps,
                                        y: from.y + ((to.y - from.y) * i) / steps });
  }
  await new Promise((r) => setTimeout(r, holdMs));
  await touchAt(phone, "touchEnd", to);
}

// Lets a test play the display's refreshes itself: the page's animation frames and clock are
// held by it while `refreshes` runs (and given back after), so pacing is checked without any
// dependence on the machine's speed. Call before the page loads.
async function holdRefreshes(phone) {
  await phone.page.addInitScript(() => {
    const realFrame = window.requestAnimationFrame.bind(window);
    const realNow = performance.now.bind(performance);
    let pending = [];
    let asked = false;
    let manual = null;
    // The page's clock runs on from wherever the test's refreshes left it: never backwards.
    let ahead = 0;
    const flush = (t) => {
      const due = pending;
      pending = [];
      for (const callback of due) {
        callback(t);
      }
    };
    const ask = () => {
      if (!asked) {
        asked = true;
        realFrame((t) => {
          asked = false;
          if (!manual) {
            flush(t + ahead);
          }
        });
      }
    };
    window.requestAnimationFrame = (callback) => {
      pending.push(callback);
      if (!manual) {
        ask();
      }
      return pending.length;
    };
    performance.now = () => (manual ? manual.clock : realNow() + ahead);
    // `count` refreshes of a `hz` screen, one after another; then `quietMs` of real time in
    // which nothing refreshes. Resolves to the game frames run by each part.
    window.grubtideRefreshes = async (count, hz, quietMs) => {
      const frame = () => Module.grubtideState().frame;
      manual = { clock: realNow() + ahead };
      const before = frame();
      for (let i = 0; i < count; i++) {
        manual.clock += 1000 / hz;
        flush(manual.clock);
      }
      const refreshed = frame() - before;
      await new Promise((r) => setTimeout(r, quietMs));
      const quiet = frame() - before - refreshed;
      ahead = Math.max(ahead, manual.clock - realNow());
      manual = null;
      if (pending.length > 0) {
        ask();
      }
      return { refreshed, quiet };
    };
  });
}

function refreshes(phone, count, hz, quietMs = 500) {
  return phone.page.evaluate(([c, r, q]) => window.grubtideRefreshes(c, r, q), [count, hz, quietMs]);
}

function count(lines, prefix) {
  return lines.filter((line) => line.startsWith(prefix)).length;
}

// The script's "--name value" pairs as { name: value }.
function args() {
  return Object.fromEntries(process.argv.slice(2).reduce((pairs, value, i, all) =>
    (i % 2 === 0 ? pairs.concat([[value.replace(/^--/, ""), all[i + 1]]]) : pairs), []));
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// From the menu into an endless game: Play Button, then Endless Button once its panel has
// stopped sliding in; a tap lost to a busy machine is tapped again. Resolves to the state.
async function playEndless(phone) {
  const steady = async () => {
    const at = async () => {
      const s = await state(phone);
      const o = s && s.objects.find((c) => c.name === "Endless Button" && c.active);
      return o ? o.x + "," + o.y : null;
    };
    const first = await at();
    await sleep(100);
    return first !== null && first === (await at());
  };
  await tapObject(phone, "Play Button");
  await waitFor("the mode panel", steady, 30000, 100);
  for (let tries = 0; ; tries++) {
    await tapObject(phone, "Endless Button");
    try {
      return await waitFor("a play scene", async () => {
        const s = await state(phone);
        return s && s.scene.startsWith("TestScene") ? s : null;
      }, tries < 2 ? 20000 : 60000);
    } catch (e) {
      if (tries >= 2) {
        throw e;
      }
    }
  }
}

// The menu's account button opens the account panel; its tabs show the sign-up or the login
// form ("SignUp", "Login").
async function openAccountPanel(phone, tab) {
  const open = async () => (await state(phone)).objects.some((o) => o.name === "Account Panel" && o.active);
  if (!(await open())) {
    await tapObject(phone, "Account Button");
    await waitFor("the account panel", open, 10000);
    await sleep(700);
  }
  await tapObject(phone, tab + " Tab Button");
  await waitFor("the " + tab + " form", async () => {
    const now = await state(phone);
    return now.objects.some((o) => o.name === tab + " Form" && o.active);
  }, 10000);
  await sleep(500);
}

// A tap on a field, then typing on the phone's keyboard (the page's hidden text field).
async function typeInto(phone, field, text) {
  await tapObject(phone, field);
  await waitFor("the keyboard for " + field, () =>
    phone.page.evaluate(() => document.activeElement && document.activeElement.id === "typing"), 5000);
  await phone.page.keyboard.type(text, { delay: 15 });
  await sleep(200);
}

// Runs the named checks in order; reports each, and exits non-zero after the first failure.
async function runChecks(checks, cleanup) {
  let failed = false;
  for (const [name, check] of checks) {
    const started = Date.now();
    try {
      await check();
      console.log("ok   " + name + " (" + (Date.now() - started) + " ms)");
    } catch (e) {
      console.log("FAIL " + name + ": " + (e && e.stack ? e.stack : e));
      failed = true;
      break;
    }
  }
  if (cleanup) {
    await cleanup();
  }
  process.exit(failed ? 1 : 0);
}

module.exports = {
  kField, kPhone, fail, launchBrowser, openPersistentPhone, tempDir, startServer,
  startStaticServer, openPhone, waitFor, firstFrame, state, fieldBox, fieldToPage, objectPoint,
  touchAt, tap, tapObject, drag, count, runChecks, args, sleep, openAccountPanel, typeInto,
  holdRefreshes, refreshes, playEndless,
};

// The browser build's figures, printed as one table with the site of an earlier build beside
// this one's (--before-site), each measured the same way in the same run:
//   - the game's frame callback (the animation frame or timer that runs an engine frame) over a
//     bot game of --minutes (default 5) with the CPU throttled 4x (DevTools
//     Emulation.setCPUThrottlingRate, a mid-range phone), at device scale 1 (software WebGL
//     would dominate a headless run at scale 3): median, p99 and max, the frames a second, and
//     the sound mixed on the main thread (a script processor's callbacks) meanwhile;
//   - pacing: frames a second of the menu and of the play scene, unthrottled, against the
//     display's refreshes (headless Chromium refreshes at 60 Hz); the tab's memory after it;
//   - the first visit over a phone's link (DevTools Network.emulateNetworkConditions: 4 Mbit/s
//     each way, 150 ms round trips), fresh browser context: bytes the server sent (compressed,
//     from its access log, the service worker's fetches included), the largest file, and the
//     times from navigation to the first frame, to the menu answering a tap on Play Button and
//     to the first game's first frames after a tap on Endless Button;
//   - the second visit over the same link and on loopback: navigation to the first frame;
//   - optionally (--native-bench and --node-bench), the WebAssembly frame cost against the
//     desktop's on the PlayPile benchmark's pile, the same program compiled for both.
//
//   node bench/web/web_bench.js --server build/app/grubtide-server/grubtide-server
//        --site build-web/site [--before-site DIR] [--minutes 5] [--json FILE]
//        [--only visits,pacing,frames] [--native-bench build/bench/game/game_bench
//         --node-bench build-web-bench/bench/game/game_bench.js]
// The earlier site is any build's build-web/site copied aside (README "Browser build").
"use strict";

const childProcess = require("child_process");
const fs = require("fs");
const path = require("path");
const h = require("../../tests/web/harness");

const args = h.args();
const sleep = h.sleep;
const minutes = Number(args.minutes || 5);
const kLink = { offline: false, latency: 150, downloadThroughput: 500000, uploadThroughput: 500000 };

function quantile(values, q) {
  if (values.length === 0) {
    return NaN;
  }
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
}

// Times each call of emscripten's main-loop runner (the frame callback, whether an animation
// frame or a timer runs it) and each main-thread sound mixing callback; lets the bench start
// the game with extra arguments. Installed before the page's own script runs.
function instrument(extra) {
  {
    const timing = { frames: [], audioCalls: 0, audioMs: 0 };
    window.grubtideTiming = timing;
    const timed = (callback) => function (...a) {
      const start = performance.now();
      try {
        return callback.apply(this, a);
      } finally {
        timing.frames.push(performance.now() - start);
      }
    };
    const isRunner = (f) => typeof f === "function" && f.name === "Browser_mainLoop_runner";
    const frame = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (f) => frame(isRunner(f) ? timed(f) : f);
    const timer = window.setTimeout.bind(window);
    window.setTimeout = (f, ms, ...rest) => timer(isRunner(f) ? timed(f) : f, ms, ...rest);
    const makeProcessor = BaseAudioContext.prototype.createScriptProcessor;
    const handler = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, "onaudioprocess");
    BaseAudioContext.prototype.createScriptProcessor = function (...a) {
      const node = makeProcessor.apply(this, a);
      Object.defineProperty(node, "onaudioprocess", {
        set(f) {
          handler.set.call(node, function (...e) {
            const start = performance.now();
            try {
              return f.apply(this, e);
            } finally {
              timing.audioCalls++;
              timing.audioMs += performance.now() - start;
            }
          });
        },
        get() { return handler.get.call(node); },
      });
      return node;
    };
    if (extra.length > 0) {
      let module;
      Object.defineProperty(window, "Module", {
        configurable: true,
        get: () => module,
        set: (m) => {
          // The game's script assigns the page's Module to itself again: add them once.
          if (m !== module) {
            m.arguments = (m.arguments || []).concat(extra);
          }
          module = m;
        },
      });
    }
  }
}

async function newPhone(browser, scale, extraArguments = []) {
  const context = await browser.newContext({ ...h.kPhone, deviceScaleFactor: scale });
  const page = await context.newPage();
  const phone = { context, page, lines: [], touch: await context.newCDPSession(page) };
  page.on("console", (m) => phone.lines.push(m.text()));
  await page.addInitScript(instrument, extraArguments);
  return phone;
}

const now = (phone) => phone.page.evaluate(() => performance.now());

async function menuReady(phone) {
  await h.firstFrame(phone, 120000);
  await h.waitFor("the menu", async () => {
    const s = await h.state(phone);
    return s && s.scene === "MenuScene" && s.frame > 2;
  }, 120000, 20);
}

// An object that is active and has stopped moving (panels slide in), or null.
async function steady(phone, name) {
  const at = async () => {
    const s = await h.state(phone);
    const o = s && s.objects.find((c) => c.name === name && c.active);
    return o ? o.x + "," + o.y : null;
  };
  const first = await at();
  await sleep(40);
  return first !== null && first === (await at());
}

async function frameCallbacks(server, browser) {
  const phone = await newPhone(browser, 1, ["--bot", "--seed", "7"]);
  await phone.touch.send("Emulation.setCPUThrottlingRate", { rate: 4 });
  await phone.page.goto(server.origin + "/");
  await menuReady(phone);
  await phone.page.evaluate(() => {
    window.grubtideTiming.frames.length = 0;
    window.grubtideTiming.audioCalls = 0;
    window.grubtideTiming.audioMs = 0;
  });
  const f0 = (await h.state(phone)).frame;
  const t0 = Date.now();
  const scenes = new Set();
  const until = t0 + minutes * 60000;
  while (Date.now() < until) {
    await sleep(5000);
    const s = await h.state(phone);
    if (s) {
      scenes.add(s.scene);
    }
  }
  const frames = (await h.state(phone)).frame - f0;
  const seconds = (Date.now() - t0) / 1000;
  const timing = await phone.page.evaluate(() => window.grubtideTiming);
  await phone.context.close();
  return {
    callbacks: timing.frames.length,
    medianMs: quantile(timing.frames, 0.5),
    p99Ms: quantile(timing.frames, 0.99),
    maxMs: Math.max(...timing.frames),
    over16Ms: timing.frames.filter((ms) => ms > 16).length,
    fps: frames / seconds,
    audioCallsPerSecond: timing.audioCalls / seconds,
    audioMsPerSecond: timing.audioMs / seconds,
    scenes: [...scenes].sort(),
  };
}

// Frames a second over a few seconds, and the animation-frame callbacks that ran frames.
async function rate(phone, seconds) {
  const f0 = (await h.state(phone)).frame;
  const t0 = await now(phone);
  await sleep(seconds * 1000);
  return ((await h.state(phone)).frame - f0) / (((await now(phone)) - t0) / 1000);
}

async function pacing(server, browser) {
  const phone = await newPhone(browser, 1);
  await phone.page.goto(server.origin + "/");
  await menuReady(phone);
  const menu = await rate(phone, 4);
  await h.tapObject(phone, "Play Button");
  await h.waitFor("the mode panel", () => steady(phone, "Endless Button"), 10000, 50);
  await h.tapObject(phone, "Endless Button");
  await h.waitFor("a play scene", async () => (await h.state(phone)).scene.startsWith("TestScene"), 60000);
  for (const x of [300, 540, 780]) {
    await h.drag(phone, { x, y: 260 }, { x, y: 260 }, 40);
    await sleep(1600);
  }
  const play = await rate(phone, 5);
  await phone.touch.send("HeapProfiler.collectGarbage");
  const heap = await phone.touch.send("Runtime.getHeapUsage");
  const wasmBytes = await phone.page.evaluate(() => Module.grubtideMemoryBytes());
  await phone.context.close();
  return { menuFps: menu, playFps: play, jsHeapBytes: heap.usedSize, wasmBytes };
}

// Bytes sent since the access log had `from` characters, and the largest response.
function served(server, from) {
  let total = 0;
  let largest = { bytes: 0, path: "" };
  for (const line of server.accessLog().slice(from).split("\n")) {
    const m = line.match(/ GET (\S+) (\d{3}) \S+ (\d+)$/);
    if (m) {
      total += Number(m[3]);
      if (Number(m[3]) > largest.bytes) {
        largest = { bytes: Number(m[3]), path: m[1] };
      }
    }
  }
  return { total, largest };
}

async function visits(server, browser) {
  const phone = await newPhone(browser, 1);
  await phone.touch.send("Network.enable");
  await phone.touch.send("Network.emulateNetworkConditions", kLink);
  const from = server.accessLog().length;
  const started = Date.now();
  await phone.page.goto(server.origin + "/", { waitUntil: "commit" });
  const firstFrameMs = await h.firstFrame(phone, 120000);
  await menuReady(phone);
  await h.tapObject(phone, "Play Button");
  await h.waitFor("the mode panel", () => steady(phone, "Endless Button"), 60000, 20);
  const menuTapMs = await now(phone);
  await h.tapObject(phone, "Endless Button");
  let gameFrame = 0;
  await h.waitFor("the first game", async () => {
    const s = await h.state(phone);
    if (!s || !s.scene.startsWith("TestScene")) {
      return false;
    }
    gameFrame = gameFrame || s.frame;
    return s.frame > gameFrame + 2;
  }, 120000, 20);
  const firstGameMs = await now(phone);
  // Whatever the page or its service worker still fetches (the rest of the game, a cache of
  // it) belongs to the first visit too: wait until the server has been quiet for 3 s.
  let length = -1;
  for (;;) {
    const log = server.accessLog().length;
    if (log === length || Date.now() - started > 180000) {
      break;
    }
    length = log;
    await sleep(3000);
  }
  const bytes = served(server, from);
  await phone.page.goto(server.origin + "/", { waitUntil: "commit" });
  const secondSlowMs = await h.firstFrame(phone, 120000);
  await phone.touch.send("Network.emulateNetworkConditions",
                         { offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
  await phone.page.goto(server.origin + "/", { waitUntil: "commit" });
  const secondLoopbackMs = await h.firstFrame(phone, 120000);
  await phone.context.close();
  return { firstVisitBytes: bytes.total, largestFile: bytes.largest, firstFrameMs, menuTapMs,
           firstGameMs, secondSlowMs, secondLoopbackMs };
}

// engine_med_us of each PlayPile case, from one run of a benchmark program.
function playPile(command, commandArgs) {
  const result = childProcess.spawnSync(command, [...commandArgs,
    "--benchmark_filter=PlayPile", "--benchmark_format=json"], { encoding: "utf8",
    cwd: path.join(__dirname, "../..") });
  if (result.status !== 0) {
    h.fail(command + " failed: " + result.stderr);
  }
  const json = JSON.parse(result.stdout.slice(result.stdout.indexOf("{")));
  const out = {};
  for (const b of json.benchmarks) {
    out[/asleep:1/.test(b.name) ? "asleep" : "awake"] = { us: b.engine_med_us, foods: b.foods };
  }
  return out;
}

// The best median of five turns each (the machine's other work only ever adds time).
function frameCost() {
  const best = { native: {}, wasm: {} };
  for (let round = 0; round < 5; round++) {
    for (const [build, run] of [["native", () => playPile(args["native-bench"], [])],
                                ["wasm", () => playPile(process.execPath,
                                  ["--no-experimental-fetch", args["node-bench"]])]]) {
      const got = run();
      for (const kind of Object.keys(got)) {
        const was = best[build][kind];
        best[build][kind] = was && was.us <= got[kind].us ? was : got[kind];
      }
    }
  }
  const out = {};
  for (const kind of ["asleep", "awake"]) {
    out[kind] = { nativeUs: best.native[kind].us, wasmUs: best.wasm[kind].us,
                  ratio: best.wasm[kind].us / best.native[kind].us, foods: best.native[kind].foods };
  }
  return out;
}

async function measure(site, browser) {
  const dir = h.tempDir("bench");
  const server = await h.startServer(args.server, ["--web", site], dir);
  try {
    const out = {};
    const parts = { visits, pacing, frames: frameCallbacks };
    for (const part of (args.only || "visits,pacing,frames").split(",")) {
      out[part] = await parts[part](server, browser);
    }
    return out;
  } finally {
    await server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function print(figures) {
  const sites = Object.keys(figures.sites);
  const mb = (n) => (n / 1e6).toFixed(2) + " MB";
  const ms = (n) => n.toFixed(n < 10 ? 1 : 0) + " ms";
  const rows = [["", ...sites]];
  const row = (what, f) => {
    try {
      rows.push([what, ...sites.map((s) => f(figures.sites[s]))]);
    } catch (e) {
      // a part left out with --only
    }
  };
  row("frame callback, 4x CPU, bot game: median", (s) => ms(s.frames.medianMs));
  row("  p99 (target 8 ms)", (s) => ms(s.frames.p99Ms));
  row("  max (target 16 ms)", (s) => ms(s.frames.maxMs));
  row("  callbacks over 16 ms", (s) => s.frames.over16Ms + " of " + s.frames.callbacks);
  row("  frames a second", (s) => s.frames.fps.toFixed(1));
  row("  main-thread sound mixing", (s) => s.frames.audioMsPerSecond.toFixed(1) + " ms/s (" +
      s.frames.audioCallsPerSecond.toFixed(0) + " calls/s)");
  row("pacing, 60 Hz display: menu", (s) => s.pacing.menuFps.toFixed(1) + " fps");
  row("  play scene", (s) => s.pacing.playFps.toFixed(1) + " fps");
  row("tab memory: JavaScript heap, WebAssembly", (s) => mb(s.pacing.jsHeapBytes) + ", " +
      mb(s.pacing.wasmBytes));
  row("first visit, 4 Mbit/s, 150 ms: bytes", (s) => mb(s.visits.firstVisitBytes) + " (target 3 MB)");
  row("  largest file (target 1 MB)", (s) => mb(s.visits.largestFile.bytes) + " " +
      s.visits.largestFile.path.replace(/^\//, "").replace(/^(.{28}).+$/, "$1..."));
  row("  first frame", (s) => ms(s.visits.firstFrameMs));
  row("  menu answers a tap (target 3 s)", (s) => ms(s.visits.menuTapMs));
  row("  first game (target 5 s)", (s) => ms(s.visits.firstGameMs));
  row("second visit, first frame: same link", (s) => ms(s.visits.secondSlowMs));
  row("  loopback (target 400 ms)", (s) => ms(s.visits.secondLoopbackMs));
  if (figures.frameCost) {
    for (const kind of ["asleep", "awake"]) {
      const c = figures.frameCost[kind];
      rows.push(["PlayPile frame, " + c.foods + " foods " + kind, c.nativeUs.toFixed(1) +
                 " us desktop, " + c.wasmUs.toFixed(1) + " us WebAssembly: " + c.ratio.toFixed(2) + "x"]);
    }
  }
  const widths = rows[0].map((_, i) => Math.max(...rows.map((r) => (r[i] || "").length)));
  for (const r of rows) {
    console.log(r.map((cell, i) => (cell || "").padEnd(widths[i])).join("  ").trimEnd());
  }
  if (args.json) {
    fs.writeFileSync(args.json, JSON.stringify(figures, null, 2));
  }
}

(async () => {
  const figures = { minutes, sites: {} };
  const browser = await h.launchBrowser();
  try {
    const sites = [];
    if (args["before-site"]) {
      sites.push(["before", args["before-site"]]);
    }
    sites.push([args["before-site"] ? "after" : "this build", args.site]);
    for (const [name, site] of sites) {
      process.stderr.write("web_bench: measuring " + name + " (" + site + ")\n");
      figures.sites[name] = await measure(site, browser);
    }
    if (args["native-bench"] && args["node-bench"]) {
      figures.frameCost = frameCost();
    }
    print(figures);
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});

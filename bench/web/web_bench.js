// The browser build's figures, printed as one table:
//   - the WebAssembly frame cost against the desktop's on the same pile of 80 foods: the game's
//     own PlayPile benchmark (bench/game/PlayPile_bench.cpp) compiled for both builds and run
//     in turns, the best median of each kept (the machine's other work only ever adds time);
//   - the first visit on loopback from grubtide-server --web: bytes over the wire (compressed)
//     by file, and the time from navigation to the first drawn frame (fresh browser contexts,
//     so nothing is cached), median of five;
//   - frames per second of the play scene in headless Chromium as a game fills the container,
//     at device scale 1 and 3 (software WebGL: a phone's GPU draws far faster);
//   - the tab's memory then: the JavaScript heap and the game's WebAssembly memory.
//
//   node bench/web/web_bench.js --server build/app/grubtide-server/grubtide-server
//        --site build-web/site --native-bench build/bench/game/game_bench
//        --node-bench build-web-bench/bench/game/game_bench.js [--json FILE]
// (the Node.js benchmark program: emcmake cmake -S . -B build-web-bench -DGRUBTIDE_WEB_BENCH=ON,
// then cmake --build build-web-bench --target game_bench; README "Browser build").
"use strict";

const childProcess = require("child_process");
const fs = require("fs");
const path = require("path");
const h = require("../../tests/web/harness");

const args = h.args();
const sleep = h.sleep;
const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};
const figures = {};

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

async function frameCost() {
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
  figures.frameCost = {};
  for (const kind of ["asleep", "awake"]) {
    figures.frameCost[kind] = { nativeUs: best.native[kind].us, wasmUs: best.wasm[kind].us,
                                ratio: best.wasm[kind].us / best.native[kind].us,
                                foods: best.native[kind].foods };
  }
}

async function firstVisit(server, browser) {
  const times = [];
  for (let i = 0; i < 5; i++) {
    const phone = await h.openPhone(browser);
    const bytes = new Map();
    const urls = new Map();
    await phone.touch.send("Network.enable");
    phone.touch.on("Network.responseReceived", (e) => urls.set(e.requestId, e.response.url));
    phone.touch.on("Network.loadingFinished", (e) => bytes.set(e.requestId, e.encodedDataLength));
    await phone.page.goto(server.origin + "/");
    times.push(await h.firstFrame(phone));
    await sleep(500);
    if (i === 0) {
      figures.firstVisitBytes = {};
      for (const [id, n] of bytes) {
        const name = (urls.get(id) || "?").replace(server.origin + "/", "") || "index.html";
        figures.firstVisitBytes[name] = n;
      }
    }
    await phone.context.close();
  }
  figures.navigationToFirstFrameMs = { median: median(times), all: times };
}

// Frames per second over a few seconds of the running game.
async function framesPerSecond(phone, seconds) {
  const f0 = (await h.state(phone)).frame;
  const t0 = Date.now();
  await sleep(seconds * 1000);
  return ((await h.state(phone)).frame - f0) / ((Date.now() - t0) / 1000);
}

async function playScene(server, browser) {
  const context = await browser.newContext({ ...h.kPhone, deviceScaleFactor: 1 });
  const page = await context.newPage();
  const phone = { context, page, lines: [], touch: await context.newCDPSession(page) };
  await page.goto(server.origin + "/");
  await h.firstFrame(phone);
  await h.waitFor("the menu", async () => ((await h.state(phone)) || {}).frame > 5);
  figures.menuFps = { scale1: await framesPerSecond(phone, 4) };
  await h.tapObject(phone, "Play Button");
  await sleep(700);
  await h.tapObject(phone, "Endless Button");
  await h.waitFor("a play scene", async () => (await h.state(phone)).scene.startsWith("TestScene"));
  // Careless drops as fast as the game allows, until the container holds 40 foods (it holds
  // some 45 of today's foods before it overflows, so a pile of 80 is the PlayPile benchmark's
  // alone) or four minutes have passed (a game lasts some three and a half).
  const xs = [300, 540, 780, 420, 660, 360, 720];
  const foods = (s) => s.objects.filter((o) => /^Food .*\(Clone\)$/.test(o.name) && o.active).length;
  const until = Date.now() + 240000;
  let drops = 0;
  for (;;) {
    const s = await h.state(phone);
    if (s.state.ended || foods(s) >= 40 || Date.now() > until) {
      break;
    }
    if (s.state.canDrop && s.state.canClick) {
      const x = xs[drops++ % xs.length];
      await h.drag(phone, { x, y: 260 }, { x, y: 260 }, 40);
    }
    await sleep(50);
  }
  await sleep(1500);
  const s = await h.state(phone);
  figures.playScene = { foods: foods(s), ended: s.state.ended, scale1Fps: await framesPerSecond(phone, 5) };
  await phone.touch.send("Emulation.setDeviceMetricsOverride", {
    width: h.kPhone.viewport.width, height: h.kPhone.viewport.height, deviceScaleFactor: 3, mobile: true });
  await sleep(1500);
  figures.playScene.scale3Fps = await framesPerSecond(phone, 5);
  await phone.touch.send("HeapProfiler.collectGarbage");
  const heap = await phone.touch.send("Runtime.getHeapUsage");
  figures.memory = { jsHeapBytes: heap.usedSize,
                     wasmBytes: await page.evaluate(() => Module.grubtideMemoryBytes()) };
  await context.close();
}

function print() {
  const mb = (n) => (n / 1e6).toFixed(2) + " MB";
  const rows = [];
  for (const kind of ["asleep", "awake"]) {
    const c = figures.frameCost[kind];
    rows.push(["frame, " + c.foods + " foods " + kind + " (PlayPile median)",
               c.nativeUs.toFixed(1) + " us desktop, " + c.wasmUs.toFixed(1) + " us WebAssembly: " +
               c.ratio.toFixed(2) + "x"]);
  }
  let total = 0;
  for (const [name, n] of Object.entries(figures.firstVisitBytes)) {
    rows.push(["first visit: " + name, n + " bytes"]);
    total += n;
  }
  rows.push(["first visit, all (compressed, headers included)", total + " bytes (" + mb(total) + ")"]);
  figures.firstVisitTotalBytes = total;
  rows.push(["navigation to first frame, loopback (median of 5)",
             figures.navigationToFirstFrameMs.median.toFixed(0) + " ms"]);
  rows.push(["menu, headless Chromium, scale 1", figures.menuFps.scale1.toFixed(1) + " fps"]);
  rows.push(["play scene, " + figures.playScene.foods + " foods, scale 1",
             figures.playScene.scale1Fps.toFixed(1) + " fps"]);
  rows.push(["play scene, " + figures.playScene.foods + " foods, scale 3",
             figures.playScene.scale3Fps.toFixed(1) + " fps"]);
  rows.push(["tab memory: JavaScript heap", mb(figures.memory.jsHeapBytes)]);
  rows.push(["tab memory: WebAssembly memory", mb(figures.memory.wasmBytes)]);
  const width = Math.max(...rows.map((r) => r[0].length));
  for (const [what, value] of rows) {
    console.log(what.padEnd(width) + "  " + value);
  }
  if (args.json) {
    fs.writeFileSync(args.json, JSON.stringify(figures, null, 2));
  }
}

(async () => {
  const dir = h.tempDir("bench");
  const server = await h.startServer(args.server, ["--web", args.site], dir);
  const browser = await h.launchBrowser();
  try {
    await frameCost();
    await firstVisit(server, browser);
    await playScene(server, browser);
    print();
  } finally {
    await browser.close();
    await server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});

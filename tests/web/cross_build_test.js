// The same run in both builds: a seed and an input (a script, the bot) run headless in the
// browser build under Node.js and in the desktop build end in the same --dump, byte for byte.
// Replays checked on the server depend on it. When two dumps differ, the test finds the first
// frame where they part (dumps of shorter runs) and names the objects that differ there.
//   node cross_build_test.js --native build/app/grubtide/grubtide
//        --node build-web/app/grubtide/grubtide-node.js --source . --assets build/assets
"use strict";

const childProcess = require("child_process");
const fs = require("fs");
const path = require("path");
const h = require("./harness");

const args = h.args();
const dir = h.tempDir("cross");
// Neither build reaches a backend: both see the same network failures at the same frames.
const noBackend = ["--backend", "http://127.0.0.1:9"];

// Runs one build headless; the dump's text.
function run(build, tag, runArgs, frames) {
  const out = path.join(dir, tag + "-" + build + "-" + frames);
  fs.mkdirSync(out, { recursive: true });
  const common = ["--headless", "--frames", String(frames), "--pref-dir", path.join(out, "prefs"),
                  "--dump", path.join(out, "dump.json"), "--log", path.join(out, "log.txt"),
                  "--assets", args.assets, ...noBackend, ...runArgs];
  const [command, commandArgs] = build === "native" ? [args.native, common]
    : [process.execPath, ["--no-experimental-fetch", args.node, ...common]];
  const result = childProcess.spawnSync(command, commandArgs, { encoding: "utf8" });
  if (result.status !== 0) {
    h.fail(build + " run failed (" + result.status + "): " + result.stderr);
  }
  return fs.readFileSync(path.join(out, "dump.json"), "utf8");
}

// The first frame whose dumps differ, by halving [agree, differ].
function firstPartingFrame(tag, runArgs, frames) {
  let agree = 0;
  let differ = frames;
  while (differ - agree > 1) {
    const mid = Math.floor((agree + differ) / 2);
    if (run("native", tag, runArgs, mid) === run("node", tag, runArgs, mid)) {
      agree = mid;
    } else {
      differ = mid;
    }
  }
  const a = run("native", tag, runArgs, differ).split("\n");
  const b = run("node", tag, runArgs, differ).split("\n");
  const lines = a.map((line, i) => [line, b[i]]).filter(([x, y]) => x !== y).slice(0, 6)
    .map(([x, y]) => "  desktop " + x.trim() + "\n  browser " + (y || "").trim());
  return "they first part at frame " + differ + ":\n" + lines.join("\n");
}

function sameRun(tag, runArgs, frames) {
  const native = run("native", tag, runArgs, frames);
  const node = run("node", tag, runArgs, frames);
  if (native !== node) {
    h.fail("the dumps differ; " + firstPartingFrame(tag, runArgs, frames));
  }
  if (native.length < 100) {
    h.fail("the dump is too short to mean anything: " + native);
  }
  return JSON.parse(native);
}

// A scripted game: the menu, endless mode and two hundred drops across the box.
function playScript() {
  const lines = ["5 click Play Button", "10 click Endless Button"];
  const xs = [300, 540, 780, 420, 660, 360, 720, 480, 600];
  let frame = 60;
  for (let i = 0; i < 200; i++, frame += 55) {
    lines.push(frame + " down " + xs[i % xs.length] + " 300");
    lines.push((frame + 10) + " move " + xs[(i * 5) % xs.length] + " 300");
    lines.push((frame + 25) + " up");
  }
  const file = path.join(dir, "play.txt");
  fs.writeFileSync(file, lines.join("\n") + "\n");
  return { file, frames: frame + 200 };
}

h.runChecks([
  ["tumbling boxes and balls (the sandbox) land in the same places", async () => {
    sameRun("sandbox", ["--content", path.join(args.source, "samples/sandbox"), "--scene", "Sandbox",
                        "--seed", "7"], 3000);
  }],
  ["a scripted game in endless mode ends in the same state", async () => {
    const script = playScript();
    const dump = sameRun("script", ["--content", path.join(args.source, "content"), "--seed", "3",
                                    "--script", script.file], script.frames);
    if (!dump.scene.startsWith("TestScene") || !(dump.state.score > 0)) {
      h.fail("the scripted game did not play: " + JSON.stringify(dump.state));
    }
  }],
  ["the bot's menus, drops, abilities and games end in the same state", async () => {
    sameRun("bot", ["--content", path.join(args.source, "content"), "--seed", "5", "--bot"], 30000);
  }],
], async () => {
  fs.rmSync(dir, { recursive: true, force: true });
});

// A lost game's high score survives a reload of the page (the durable preference folder).
//   node highscore_test.js --server build/app/grubtide-server/grubtide-server --site build-web/site
//
// The game is played until the box overflows (some 130 drops). Headless Chromium draws WebGL in
// software, and at device scale 3 (2.4 million pixels a frame) that is a handful of frames a
// second, which would make this game take many minutes; this phone has the same screen at
// scale 1. The page's behaviour at scale 3 is checked in page_test.js.
"use strict";

const fs = require("fs");
const h = require("./harness");

const args = h.args();

let server;
let browser;
let phone;
let lost;
let best;
const dir = h.tempDir("highscore");

async function startEndless() {
  await h.firstFrame(phone);
  await h.waitFor("the menu", async () => {
    const s = await h.state(phone);
    return s && s.scene === "MenuScene" && s.frame > 5;
  });
  return h.playEndless(phone);
}

h.runChecks([
  ["a game played until the box overflows ends with a new high score", async () => {
    server = await h.startServer(args.server, ["--web", args.site], dir);
    browser = await h.launchBrowser();
    const context = await browser.newContext({ ...h.kPhone, deviceScaleFactor: 1 });
    const page = await context.newPage();
    phone = { context, page, lines: [], touch: await context.newCDPSession(page) };
    page.on("console", (m) => phone.lines.push(m.text()));
    await page.goto(server.origin + "/");
    const start = await startEndless();
    if (start.state.highscore !== 0) {
      h.fail("a fresh page already has a high score: " + JSON.stringify(start.state));
    }
    // Careless drops across the box, as soon as each is allowed.
    const xs = [300, 540, 780, 420, 660, 360, 720];
    let drops = 0;
    lost = await h.waitFor("the game to end", async () => {
      const s = await h.state(phone);
      if (s.state.ended) {
        return s;
      }
      if (s.state.canDrop && s.state.canClick) {
        const x = xs[drops++ % xs.length];
        await h.drag(phone, { x, y: 260 }, { x, y: 260 }, 40);
      }
      return null;
    }, 400000, 50);
    best = await phone.page.evaluate(() => Module.grubtideLabel("Ingame High Score"));
    if (!(lost.state.score > 0) || best !== String(lost.state.score)) {
      h.fail("the game ended without a new high score (its label shows \"" + best + "\"): " +
             JSON.stringify(lost.state));
    }
    // The preference folder kept it in the browser's storage.
    const stored = await phone.page.evaluate(() => Object.keys(localStorage)
      .filter((k) => k.startsWith("grubtide-folder:")).map((k) => localStorage.getItem(k)).join(""));
    const settings = Object.entries(JSON.parse(stored || "{}")).find(([name]) => name === "settings");
    if (!settings || !Buffer.from(settings[1], "base64").toString().includes("=" + lost.state.score + "\n")) {
      h.fail("the browser's storage holds no settings with the high score");
    }
  }],

  ["after a reload the high score is still shown", async () => {
    phone.lines.length = 0;
    await phone.page.reload();
    await startEndless();
    const shown = await h.waitFor("the high-score label", () =>
      phone.page.evaluate(() => Module.grubtideLabel("Ingame High Score")), 10000);
    if (shown !== best) {
      h.fail("after the reload the high score shows \"" + shown + "\", not \"" + best + "\"");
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

// The browser build as a phone's web app: its manifest and service worker meet the browser's
// install criteria; after one visit it starts with the network off, the account panel and the
// board say the device is offline, and a game plays; a new version of the site replaces the old
// on the visit after the browser found it, as a whole: never a file of each.
//   node install_test.js --server build/app/grubtide-server/grubtide-server --site build-web/site
//        --python python3 --made build-web/app/grubtide --data build-web/data
//        --page engine/web/page --icons build/assets/icons/hicolor
//        --make-site tools/web/make_site.py
"use strict";

const childProcess = require("child_process");
const fs = require("fs");
const path = require("path");
const h = require("./harness");

const args = h.args();
const sleep = h.sleep;
const dir = h.tempDir("install");
const served = path.join(dir, "site");

let server;
let browser;
let phone;
let first;

// The site's files that the page and the worker load (everything but the gzip twins).
function siteFiles(site) {
  return fs.readdirSync(site).filter((n) => !n.endsWith(".gz")).sort();
}

// Puts `from`'s files in place of the served ones, as a deployment does.
function deploy(from) {
  for (const name of fs.readdirSync(served)) {
    fs.rmSync(path.join(served, name));
  }
  for (const name of fs.readdirSync(from)) {
    fs.copyFileSync(path.join(from, name), path.join(served, name));
  }
}

async function startGame(p) {
  await h.firstFrame(p, 60000);
  await h.waitFor("the menu", async () => {
    const s = await h.state(p);
    return s && s.scene === "MenuScene" && s.frame > 5;
  });
}

async function workerReady(p) {
  await h.waitFor("the service worker", () => p.page.evaluate(async () => {
    const r = await navigator.serviceWorker.getRegistration();
    return Boolean(r && r.active && r.active.state === "activated" &&
                   navigator.serviceWorker.controller);
  }), 60000, 200);
}

function pngSize(bytes) {
  const b = Buffer.from(bytes);
  if (b.toString("latin1", 1, 4) !== "PNG") {
    return null;
  }
  return { width: b.readUInt32BE(16), height: b.readUInt32BE(20) };
}

h.runChecks([
  ["the manifest and the service worker make the game installable", async () => {
    fs.mkdirSync(served);
    deploy(args.site);
    server = await h.startServer(args.server, ["--web", served], dir);
    phone = await h.openPersistentPhone(path.join(dir, "profile"));
    await phone.page.goto(server.origin + "/");
    browser = phone.browser;
    await startGame(phone);
    await workerReady(phone);
    first = await phone.page.evaluate(() => window.grubtideVersion);
    // The browser judges once it has read the manifest and fetched its icons.
    let errors = [];
    await h.waitFor("the install criteria", async () => {
      errors = (await phone.touch.send("Page.getInstallabilityErrors")).installabilityErrors;
      return errors.length === 0;
    }, 30000, 500).catch(() => h.fail("not installable: " + JSON.stringify(errors)));
    const got = await phone.touch.send("Page.getAppManifest");
    const manifest = JSON.parse(got.data);
    for (const [key, want] of [["display", "standalone"], ["orientation", "portrait"],
                               ["name", "Grubtide"], ["theme_color", "#1c1f29"]]) {
      if (manifest[key] !== want) {
        h.fail("the manifest's " + key + " is " + manifest[key] + ", not " + want);
      }
    }
    const sizes = [];
    for (const icon of manifest.icons) {
      const bytes = await phone.page.evaluate(async (src) =>
        Array.from(new Uint8Array(await (await fetch(src)).arrayBuffer())), icon.src);
      const size = pngSize(bytes);
      if (!size || icon.sizes !== size.width + "x" + size.height || size.width !== size.height) {
        h.fail("icon " + icon.src + " is " + JSON.stringify(size) + ", not " + icon.sizes);
      }
      sizes.push(size.width);
    }
    if (!sizes.includes(192) || !sizes.includes(512)) {
      h.fail("the icons are " + sizes.join(", ") + " px, not 192 and 512");
    }
  }],

  ["after one visit the game starts with the network off", async () => {
    // A session of its own for the network's state: leaving it gives the network back whole.
    phone.network = await phone.context.newCDPSession(phone.page);
    await phone.network.send("Network.enable");
    await phone.network.send("Network.emulateNetworkConditions",
                             { offline: true, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    const before = server.accessLog().length;
    phone.lines.length = 0;
    await phone.page.reload();
    await startGame(phone);
    if (await phone.page.evaluate(() => navigator.onLine)) {
      h.fail("the page believes it is online");
    }
    if (server.accessLog().length !== before) {
      h.fail("the offline start reached the server:\n" + server.accessLog().slice(before));
    }
  }],

  ["offline, the account panel and the board say so", async () => {
    await h.openAccountPanel(phone, "SignUp");
    await h.typeInto(phone, "Email Input", "train@example.com");
    await h.typeInto(phone, "Username Input", "Train");
    await h.typeInto(phone, "Password Input", "correct horse battery");
    await h.typeInto(phone, "CPassword Input", "correct horse battery");
    await h.tapObject(phone, "SignUp Button");
    await h.waitFor("the sign-up's answer", async () =>
      (await phone.page.evaluate(() => Module.grubtideLabel("SignUp Error"))) ===
        "You are offline. Accounts work again once you are online.", 20000)
      .catch((e) => h.fail(e.message + "; the console:\n" + phone.lines.join("\n")));
    await h.tapObject(phone, "Close Account Button");
    await h.waitFor("the account panel to close", async () =>
      !(await h.state(phone)).objects.some((o) => o.name === "Account Panel" && o.active), 10000);
    await sleep(500);
    await h.tapObject(phone, "Leaderboard Button");
    await h.waitFor("the board's answer", async () =>
      (await phone.page.evaluate(() => Module.grubtideLabel("Leaderboard Message"))) ===
        "You are offline. The best scores show once you are online.", 20000);
    await h.tapObject(phone, "Close Leaderboard Button");
    await sleep(700);
  }],

  ["offline, a game plays with the pictures the worker kept", async () => {
    await h.tapObject(phone, "Play Button");
    await sleep(700);
    await h.tapObject(phone, "Endless Button");
    await h.waitFor("a play scene", async () => (await h.state(phone)).scene.startsWith("TestScene"));
    await h.drag(phone, { x: 540, y: 260 }, { x: 400, y: 260 }, 120);
    await h.waitFor("a dropped food", async () =>
      (await h.state(phone)).objects.some((o) => /^Food .*\(Clone\)$/.test(o.name)), 15000);
    const missing = phone.lines.filter((l) => /is missing|pageerror/.test(l));
    if (missing.length > 0) {
      h.fail("offline the game misses files: " + missing.join(" | "));
    }
    await phone.network.detach();
  }],

  ["a new version replaces the old on the next visit, never a mix of the two", async () => {
    // The same game with another page: a new version of every file list and of the worker.
    const page2 = path.join(dir, "page2");
    fs.mkdirSync(page2);
    for (const name of fs.readdirSync(args.page)) {
      fs.copyFileSync(path.join(args.page, name), path.join(page2, name));
    }
    fs.appendFileSync(path.join(page2, "index.html"), "<!-- the next version -->\n");
    const site2 = path.join(dir, "site2");
    const made = childProcess.spawnSync(args.python, [args["make-site"],
      "--js", path.join(args.made, "grubtide.js"), "--wasm", path.join(args.made, "grubtide.wasm"),
      "--data", args.data, "--page", page2, "--icons", args.icons, "--out", site2],
      { encoding: "utf8" });
    if (made.status !== 0) {
      h.fail("make_site.py failed: " + made.stderr);
    }
    const newFiles = siteFiles(site2);
    deploy(site2);
    // This visit still starts the version the worker keeps; meanwhile the browser finds the
    // new worker and it takes the new version in.
    await phone.page.reload();
    await startGame(phone);
    if ((await phone.page.evaluate(() => window.grubtideVersion)) !== first) {
      h.fail("the first visit after the update did not start from the kept version");
    }
    await h.waitFor("the new version in the worker's cache", () => phone.page.evaluate(async (old) => {
      const names = await caches.keys();
      return names.length === 1 && names[0] !== "grubtide-" + old;
    }, first), 150000, 250).catch((e) => h.fail(e.message + "; the console:\n" +
                                               phone.lines.filter((l) => !/^info: /.test(l)).join("\n")));
    // The next visit is the new version, every file of it.
    await phone.page.reload();
    await startGame(phone);
    const second = await phone.page.evaluate(() => window.grubtideVersion);
    if (second === first) {
      h.fail("the next visit still runs version " + first);
    }
    const loaded = await phone.page.evaluate(() => performance.getEntriesByType("resource")
      .map((e) => new URL(e.name).pathname.replace(/^\//, ""))
      .filter((n) => /^grubtide\.[0-9a-f]{10}\./.test(n)));
    const strays = loaded.filter((n) => !newFiles.includes(n));
    if (loaded.length === 0 || strays.length > 0) {
      h.fail("the new version loaded files that are not its own: " + strays.join(", "));
    }
    const kept = await phone.page.evaluate(async () => {
      const cache = await caches.open((await caches.keys())[0]);
      return (await cache.keys()).map((r) => new URL(r.url).pathname.replace(/^\//, "") || "index.html");
    });
    const old = kept.filter((n) => n !== "index.html" && !newFiles.includes(n));
    if (old.length > 0) {
      h.fail("the kept game holds files of the old version: " + old.join(", "));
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

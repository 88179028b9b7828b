// The site served as plain static files by a host that knows nothing of the game: the game
// still plays, and the account panel logs the network failure, as the desktop game does with no
// server; on a desktop browser the mouse plays as a finger does. A browser without WebAssembly
// or WebGL gets a plain message instead of the game.
//   node offline_test.js --site build-web/site
"use strict";

const h = require("./harness");

const args = h.args();

let host;
let browser;
let phone;
const sleep = h.sleep;

// The page in a browser that lacks what `withhold` takes away before the page runs.
async function messageWith(withhold) {
  const plain = await h.launchBrowser();
  try {
    const page = await (await plain.newContext(h.kPhone)).newPage();
    await page.addInitScript(withhold);
    await page.goto(host.origin + "/");
    await page.waitForSelector("#message:not([hidden])", { timeout: 15000 });
    return await page.evaluate(() => ({
      text: document.getElementById("text").textContent,
      loading: !document.getElementById("loading").hidden,
      module: typeof window.Module,
    }));
  } finally {
    await plain.close();
  }
}

h.runChecks([
  ["a plain static host serves a game that plays", async () => {
    host = await h.startStaticServer(args.site);
    browser = await h.launchBrowser();
    phone = await h.openPhone(browser, host.origin + "/");
    await h.firstFrame(phone);
    await h.waitFor("the menu", async () => {
      const s = await h.state(phone);
      return s && s.scene === "MenuScene" && s.frame > 5;
    });
  }],

  ["the account panel logs the network failure", async () => {
    await h.openAccountPanel(phone, "SignUp");
    await h.typeInto(phone, "Email Input", "offline@example.com");
    await h.typeInto(phone, "Username Input", "Offline");
    await h.typeInto(phone, "Password Input", "correct horse battery");
    await h.typeInto(phone, "CPassword Input", "correct horse battery");
    await h.tapObject(phone, "SignUp Button");
    await h.waitFor("a network failure in the console", () =>
      phone.lines.some((l) => /^(warning|error): .*Network error: no grubtide-server answers at http:\/\/127\.0\.0\.1:[0-9]+ \(HTTP 404\)/.test(l)),
      20000).catch((e) => h.fail(e.message + "; the console:\n" + phone.lines.join("\n")));
  }],

  ["the game plays on without a server", async () => {
    await h.tapObject(phone, "Close Account Button");
    await h.waitFor("the account panel to close", async () =>
      !(await h.state(phone)).objects.some((o) => o.name === "Account Panel" && o.active), 10000);
    await sleep(500);
    await h.tapObject(phone, "Play Button");
    await sleep(700);
    await h.tapObject(phone, "Endless Button");
    await h.waitFor("a play scene", async () => {
      const s = await h.state(phone);
      return s && s.scene.startsWith("TestScene");
    });
    await h.drag(phone, { x: 540, y: 260 }, { x: 400, y: 260 }, 120);
    await h.waitFor("a dropped food", async () =>
      (await h.state(phone)).objects.some((o) => /^Food .*\(Clone\)$/.test(o.name)), 15000);
    if (phone.lines.some((l) => l.startsWith("pageerror"))) {
      h.fail("page errors: " + phone.lines.filter((l) => l.startsWith("pageerror")).join(" | "));
    }
  }],

  ["on a desktop browser the mouse taps and drops as a finger does", async () => {
    // A landscape window: the field is letterboxed between wide bars, and the mouse is touch 0.
    const context = await browser.newContext({ viewport: { width: 1280, height: 800 } });
    const desk = { context, page: await context.newPage(), lines: [] };
    desk.page.on("console", (m) => desk.lines.push(m.text()));
    await desk.page.goto(host.origin + "/");
    await h.firstFrame(desk);
    await h.waitFor("the menu", async () => {
      const s = await h.state(desk);
      return s && s.scene === "MenuScene" && s.frame > 5;
    });
    const at = async (x, y) => h.fieldToPage(desk, x, y);
    const click = async (name) => {
      const p = await h.objectPoint(desk, name);
      const q = await at(p.x, p.y);
      await desk.page.mouse.click(q.x, q.y);
    };
    await click("Play Button");
    await sleep(700);
    await click("Endless Button");
    await h.waitFor("a play scene", async () => {
      const s = await h.state(desk);
      return s && s.scene.startsWith("TestScene") && s.frame > 5;
    });
    await sleep(500);
    const from = await at(540, 260);
    const to = await at(400, 260);
    await desk.page.mouse.move(from.x, from.y);
    await desk.page.mouse.down();
    await desk.page.mouse.move(to.x, to.y, { steps: 6 });
    await sleep(150);
    await desk.page.mouse.up();
    const food = await h.waitFor("a food dropped by the mouse", async () =>
      (await h.state(desk)).objects.find((o) => /^Food .*\(Clone\)$/.test(o.name)), 15000);
    if (Math.abs(food.x - 400) > 60) {
      h.fail("the food fell at x " + food.x + ", not under the mouse at 400");
    }
    await context.close();
  }],

  ["without WebAssembly the page says so", async () => {
    const m = await messageWith(() => { delete window.WebAssembly; });
    if (!/needs a browser that runs WebAssembly/.test(m.text) || m.loading || m.module !== "undefined") {
      h.fail("the page showed " + JSON.stringify(m));
    }
  }],

  ["without WebGL the page says so", async () => {
    const m = await messageWith(() => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return /webgl/.test(kind) ? null : getContext.call(this, kind, ...rest);
      };
    });
    if (!/needs a browser with WebGL/.test(m.text) || m.loading || m.module !== "undefined") {
      h.fail("the page showed " + JSON.stringify(m));
    }
  }],
], async () => {
  if (browser) {
    await browser.close();
  }
  if (host) {
    await host.stop();
  }
});

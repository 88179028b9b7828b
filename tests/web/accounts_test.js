// Accounts from the browser build: a sign-up, a log-out and a login typed into the menu on a
// phone reach the grubtide-server that served the page.
//   node accounts_test.js --server build/app/grubtide-server/grubtide-server --site build-web/site
"use strict";

const fs = require("fs");
const h = require("./harness");

const args = h.args();

let server;
let browser;
let phone;
const dir = h.tempDir("accounts");
const email = "ada" + process.pid + "@example.com";
const password = "correct horse battery";

// Lines of the server's access log for a method and path, with their status.
function requests(method, path) {
  return server.accessLog().split("\n").filter((line) =>
    path.endsWith("/") ? line.includes(" " + method + " " + path) : line.includes(" " + method + " " + path + " "));
}

h.runChecks([
  ["the menu shows on a phone", async () => {
    server = await h.startServer(args.server, ["--web", args.site], dir);
    browser = await h.launchBrowser();
    phone = await h.openPhone(browser, server.origin + "/");
    await h.firstFrame(phone);
    await h.waitFor("the menu", async () => {
      const s = await h.state(phone);
      return s && s.scene === "MenuScene" && s.frame > 5;
    });
  }],

  ["a sign-up typed into the menu reaches the server", async () => {
    await h.openAccountPanel(phone, "SignUp");
    await h.typeInto(phone, "Email Input", email);
    await h.typeInto(phone, "Username Input", "Ada");
    await h.typeInto(phone, "Password Input", password);
    await h.typeInto(phone, "CPassword Input", password);
    await h.tapObject(phone, "SignUp Button");
    await h.waitFor("the sign-up request", () => requests("POST", "/v1/accounts").length > 0, 20000);
    const line = requests("POST", "/v1/accounts")[0];
    if (!/ 20[01] /.test(line)) {
      h.fail("the sign-up was refused: " + line + "\n" + phone.lines.join("\n"));
    }
    // The new account's player record is written right after.
    await h.waitFor("the new account's record", () =>
      phone.lines.includes("info: Default data allocated for new user.") &&
      requests("PUT", "/v1/db/users/").length > 0, 20000);
  }],

  ["a log-out and a login typed into the menu reach the server", async () => {
    await h.tapObject(phone, "LogOut Button");
    await h.waitFor("the sign-out", () => requests("POST", "/v1/accounts/signout").length > 0, 20000);
    const signedInBefore = requests("POST", "/v1/accounts/signin").length;
    await h.openAccountPanel(phone, "Login");
    await h.typeInto(phone, "Email Login Input", email);
    await h.typeInto(phone, "Password Login Input", password);
    await h.tapObject(phone, "Login Button");
    await h.waitFor("the login request", () => requests("POST", "/v1/accounts/signin").length > signedInBefore, 20000);
    const line = requests("POST", "/v1/accounts/signin").slice(-1)[0];
    if (!/ 200 /.test(line)) {
      h.fail("the login was refused: " + line + "\n" + phone.lines.join("\n"));
    }
    // The game reads the account's player record back: the name given at sign-up.
    await h.waitFor("the game to read the account's record", () =>
      phone.lines.includes("info: username: Ada"), 20000).catch((e) => {
      h.fail(e.message + "; the console:\n" + phone.lines.join("\n"));
    });
    const errors = phone.lines.filter((l) => l.startsWith("error: ") || l.startsWith("pageerror"));
    if (errors.length > 0) {
      h.fail("errors in the console: " + errors.join(" | "));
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

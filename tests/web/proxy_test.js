// The deployment in front of the game: Debian's nginx with the shipped configuration
// (packaging/nginx/grubtide.conf), run unprivileged on free ports with a throwaway certificate,
// in front of two grubtide-server processes on one PostgreSQL database. Chromium plays the
// browser build through it as a phone over HTTP/2; clients writing records through it keep
// going while one server is killed with SIGKILL, and no acknowledged write is lost.
//   node proxy_test.js --server grubtide-server --site build-web/site --nginx nginx
//                      --config packaging/nginx/grubtide.conf
// with GRUBTIDE_TEST_POSTGRES_FILE naming the tests' PostgreSQL folder (tests/server's fixture).
"use strict";

const childProcess = require("child_process");
const fs = require("fs");
const http = require("http");
const http2 = require("http2");
const net = require("net");
const path = require("path");
const h = require("./harness");

const args = h.args();
const dir = h.tempDir("proxy");
const secret = "one secret for every server of the proxy test";
// Where the load comes from: another address than the browser's, so the servers' logs show
// whose address the proxy passed on.
const kLoadAddress = "127.0.0.2";
const kClients = 8;
const kLoadMs = 9000;
const kKillAtMs = 3000;

let servers = [];
let nginx;
let browser;
let phone;
let origin;
let plainOrigin;
const database = "grubtide_proxy_" + process.pid;

function run(command, commandArgs) {
  return childProcess.execFileSync(command, commandArgs, { encoding: "utf8", stdio: "pipe" });
}

function freePort() {
  return new Promise((resolve) => {
    const probe = net.createServer();
    probe.listen(0, "127.0.0.1", () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// The shipped site file with this machine's values on the lines its comments mark "site:", and
// its listening ports on loopback. Every replaced line must be there: the test follows the file.
function siteConfig(ports, site) {
  let text = fs.readFileSync(args.config, "utf8");
  const replace = (pattern, value) => {
    if (!pattern.test(text)) {
      h.fail("the nginx configuration no longer has " + pattern);
    }
    text = text.replace(pattern, value);
  };
  replace(/ *server 127\.0\.0\.1:8081 [^\n]*\n *server 127\.0\.0\.1:8082 ([^\n]*)\n/,
          servers.map((s) => "    server 127.0.0.1:" + s.port + " $1\n").join(""));
  replace(/listen 443 ssl http2;/, "listen 127.0.0.1:" + ports.tls + " ssl http2;");
  replace(/listen 80;/, "listen 127.0.0.1:" + ports.plain + ";");
  replace(/ *listen \[::\]:443 ssl http2;\n/, "");
  replace(/ *listen \[::\]:80;\n/, "");
  replace(/\/etc\/ssl\/certs\/grubtide\.pem/, path.join(dir, "nginx", "cert.pem"));
  replace(/\/etc\/ssl\/private\/grubtide\.key/, path.join(dir, "nginx", "key.pem"));
  replace(/root \/var\/www\/grubtide;/, "root " + site + ";");
  return text;
}

// nginx as an unprivileged user (nobody when the tests run as root), in its own folder.
async function startNginx() {
  const folder = path.join(dir, "nginx");
  fs.mkdirSync(path.join(folder, "temp"), { recursive: true });
  const site = path.join(folder, "site");
  fs.cpSync(args.site, site, { recursive: true });
  run("openssl", ["req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                  "-nodes", "-days", "1", "-subj", "/CN=localhost",
                  "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
                  "-keyout", path.join(folder, "key.pem"), "-out", path.join(folder, "cert.pem")]);
  const ports = { tls: await freePort(), plain: await freePort() };
  fs.writeFileSync(path.join(folder, "grubtide.conf"), siteConfig(ports, site));
  const temp = (name) => path.join(folder, "temp", name);
  fs.writeFileSync(path.join(folder, "nginx.conf"), [
    "worker_processes 2;",
    "pid " + path.join(folder, "nginx.pid") + ";",
    "error_log " + path.join(folder, "error.log") + " warn;",
    "events { worker_connections 1024; }",
    "http {",
    "  include /etc/nginx/mime.types;",
    "  default_type application/octet-stream;",
    "  access_log " + path.join(folder, "access.log") + ";",
    "  client_body_temp_path " + temp("body") + "; proxy_temp_path " + temp("proxy") + ";",
    "  fastcgi_temp_path " + temp("fastcgi") + "; uwsgi_temp_path " + temp("uwsgi") + ";",
    "  scgi_temp_path " + temp("scgi") + ";",
    "  include " + path.join(folder, "grubtide.conf") + ";",
    "}", ""].join("\n"));
  let command = [args.nginx, "-p", folder, "-c", path.join(folder, "nginx.conf"),
                 "-g", "daemon off;"];
  if (process.getuid() === 0) {
    run("chown", ["-R", "nobody:nogroup", folder]);
    fs.chmodSync(dir, 0o755);
    command = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", ...command];
  }
  const child = childProcess.spawn(command[0], command.slice(1), { stdio: ["ignore", "pipe", "pipe"] });
  let output = "";
  child.stdout.on("data", (c) => { output += c; });
  child.stderr.on("data", (c) => { output += c; });
  const exited = new Promise((done) => child.once("exit", done));
  await h.waitFor("nginx to listen", () => new Promise((resolve) => {
    if (child.exitCode !== null) {
      h.fail("nginx exited: " + output + (fs.existsSync(path.join(folder, "error.log"))
        ? fs.readFileSync(path.join(folder, "error.log"), "utf8") : ""));
    }
    const socket = net.connect(ports.tls, "127.0.0.1", () => { socket.destroy(); resolve(true); });
    socket.on("error", () => resolve(false));
  }), 10000);
  return {
    ports,
    errorLog: () => fs.readFileSync(path.join(folder, "error.log"), "utf8"),
    stop: () => {
      if (child.exitCode === null) {
        child.kill("SIGTERM");
      }
      return exited;
    },
  };
}

// HTTP/2 to the proxy from `localAddress`, with a request helper resolving to
// { status, headers, body } (status 0: no answer). A session the proxy ends (nginx closes one
// after keepalive_requests) is opened again, as a browser does.
function connect(localAddress) {
  let session = null;
  const current = () => {
    if (!session || session.closed || session.destroyed) {
      session = http2.connect(origin, { rejectUnauthorized: false, localAddress });
      session.on("error", () => {});
    }
    return session;
  };
  const request = (method, target, headers = {}, body = null) => new Promise((resolve) => {
    let stream;
    try {
      stream = current().request({ ":method": method, ":path": target, ...headers });
    } catch (e) {
      resolve({ status: 0, headers: {}, body: Buffer.from(String(e)) });
      return;
    }
    let status = 0;
    let answer = {};
    const chunks = [];
    stream.setTimeout(15000, () => stream.close(http2.constants.NGHTTP2_CANCEL));
    stream.on("response", (head) => { status = head[":status"]; answer = head; });
    stream.on("data", (c) => chunks.push(c));
    stream.on("end", () => resolve({ status, headers: answer, body: Buffer.concat(chunks) }));
    stream.on("error", () => resolve({ status: 0, headers: {}, body: Buffer.alloc(0) }));
    stream.end(body);
  });
  return { session: { close: () => session && session.close() }, request };
}

const json = { "content-type": "application/json" };

// The clients: each writes numbered children of its own device record, one after another,
// retrying a write until the proxy acknowledges it, as the game's outbox does. Every
// acknowledged write must be there afterwards.
async function load(kill) {
  const started = Date.now();
  const acknowledged = [];
  const failures = {};
  const perSecond = [];
  let killedAt = null;
  const client = async (index) => {
    const { session, request } = connect(kLoadAddress);
    const id = "proxy-device-" + index;
    const made = await request("POST", "/v1/devices/session",
                               { ...json, "x-forwarded-for": "203.0.113.9" },
                               JSON.stringify({ deviceId: id, secret: "s".repeat(40) }));
    if (made.status !== 201) {
      h.fail("device session through the proxy: " + made.status + " " + made.body);
    }
    const token = JSON.parse(made.body).token;
    const done = [];
    for (let i = 0; Date.now() - started < kLoadMs; i++) {
      for (let attempt = 0; ; attempt++) {
        const reply = await request("PUT", "/v1/db/users/" + id + "/k" + i,
                                    { ...json, authorization: "Bearer " + token },
                                    JSON.stringify({ value: i }));
        if (reply.status === 200) {
          done.push(i);
          const second = Math.floor((Date.now() - started) / 1000);
          perSecond[second] = (perSecond[second] || 0) + 1;
          break;
        }
        failures[reply.status] = (failures[reply.status] || 0) + 1;
        if (attempt > 50) {
          h.fail("a write was never acknowledged: last " + reply.status + " " + reply.body);
        }
        await h.sleep(50);
      }
    }
    acknowledged[index] = { id, token, done };
    session.close();
  };
  const killer = (async () => {
    await h.sleep(kKillAtMs);
    killedAt = Date.now() - started;
    await kill();
  })();
  await Promise.all([...Array(kClients).keys()].map(client).concat([killer]));
  return { acknowledged, failures, perSecond, killedAt, elapsedMs: Date.now() - started };
}

h.runChecks([
  ["nginx with the shipped configuration starts unprivileged in front of two servers", async () => {
    const folder = fs.readFileSync(process.env.GRUBTIDE_TEST_POSTGRES_FILE, "utf8").trim();
    run("psql", ["-h", folder, "-U", "postgres", "-d", "postgres", "-q", "-c",
                 "CREATE DATABASE " + database]);
    const uri = "postgresql:///" + database + "?host=" + encodeURIComponent(folder) + "&user=postgres";
    // The load comes from one address at some thousands of writes a second: the per-address
    // and per-identity rates are the proxy test's to leave aside.
    const serverArgs = ["--web", args.site, "--trusted-proxies", "127.0.0.1", "--verifier", "off",
                        "--metrics-port", "off", "--address-rate", "0", "--identity-rate", "0"];
    for (const name of ["first", "second"]) {
      servers.push(await h.startServer(args.server, serverArgs, dir,
                                       { db: uri, name, env: { GRUBTIDE_SERVER_SECRET: secret } }));
    }
    nginx = await startNginx();
    origin = "https://127.0.0.1:" + nginx.ports.tls;
    plainOrigin = "http://127.0.0.1:" + nginx.ports.plain;
  }],

  ["plain HTTP is sent to HTTPS", async () => {
    const reply = await new Promise((resolve, reject) => {
      http.get(plainOrigin + "/leaderboard", resolve).on("error", reject);
    });
    reply.resume();
    if (reply.statusCode !== 301 || !String(reply.headers.location).startsWith("https://")) {
      h.fail("plain HTTP got " + reply.statusCode + " " + reply.headers.location);
    }
  }],

  ["nginx serves the browser build's files itself, precompressed and cached as the server would", async () => {
    const { session, request } = connect();
    const page = await request("GET", "/", { "accept-encoding": "gzip" });
    const html = page.body.toString("utf8");
    const wasm = (html.match(/grubtide\.[0-9a-f]{8,}\.wasm/) || [])[0] ||
        fs.readdirSync(args.site).find((f) => /^grubtide\.[0-9a-f]{8,}\.wasm$/.test(f));
    const file = await request("GET", "/" + wasm, { "accept-encoding": "gzip, br" });
    const plain = await request("GET", "/" + wasm, {});
    const served = fs.readFileSync(path.join(args.site, wasm));
    session.close();
    const problems = [];
    if (page.status !== 200 || page.headers["cache-control"] !== "no-cache") {
      problems.push("the page: " + page.status + " " + page.headers["cache-control"]);
    }
    if (file.status !== 200 || file.headers["content-encoding"] !== "gzip" ||
        file.headers["content-type"] !== "application/wasm" ||
        !/max-age=31536000/.test(file.headers["cache-control"]) ||
        !/immutable/.test(file.headers["cache-control"]) || file.headers.vary !== "Accept-Encoding") {
      problems.push("the hashed file: " + JSON.stringify(file.headers));
    }
    if (!file.body.equals(fs.readFileSync(path.join(args.site, wasm + ".gz")))) {
      problems.push("the gzip twin was not sent as it is");
    }
    if (plain.headers["content-encoding"] !== undefined || !plain.body.equals(served)) {
      problems.push("without gzip the file came " + plain.headers["content-encoding"]);
    }
    // The servers never saw them.
    if (servers.some((s) => s.accessLog().includes(" GET /" + wasm))) {
      problems.push("a server served the site's files, not nginx");
    }
    if (problems.length > 0) {
      h.fail(problems.join("; "));
    }
  }],

  ["Chromium plays the browser build through the proxy over HTTP/2, and its sign-up reaches a server", async () => {
    browser = await h.launchBrowser(["--ignore-certificate-errors"]);
    phone = await h.openPhone(browser);
    const protocols = new Set();
    await phone.touch.send("Network.enable");
    // What came over the network (blob: and data: URLs are the page's own).
    phone.touch.on("Network.responseReceived", (e) => {
      if (/^https?:/.test(e.response.url)) {
        protocols.add(e.response.protocol);
      }
    });
    await phone.page.goto(origin + "/");
    await h.firstFrame(phone);
    await h.waitFor("the menu", async () => {
      const s = await h.state(phone);
      return s && s.scene === "MenuScene" && s.frame > 5;
    });
    if (protocols.size !== 1 || !protocols.has("h2")) {
      h.fail("the page came over " + [...protocols].join(", ") + ", not only h2");
    }
    await h.openAccountPanel(phone, "SignUp");
    await h.typeInto(phone, "Email Input", "proxy" + process.pid + "@example.com");
    await h.typeInto(phone, "Username Input", "Pru");
    await h.typeInto(phone, "Password Input", "correct horse battery");
    await h.typeInto(phone, "CPassword Input", "correct horse battery");
    await h.tapObject(phone, "SignUp Button");
    await h.waitFor("the new account's record", () =>
      phone.lines.includes("info: Default data allocated for new user."), 30000).catch((e) => {
      h.fail(e.message + "; the console:\n" + phone.lines.join("\n"));
    });
    const signUps = servers.map((s) => s.accessLog()).join("").split("\n")
      .filter((l) => l.includes(" POST /v1/accounts "));
    if (signUps.length !== 1 || !/ 127\.0\.0\.1 POST \/v1\/accounts 201 /.test(signUps[0])) {
      h.fail("the sign-up reached the servers as " + JSON.stringify(signUps));
    }
    await h.tapObject(phone, "Close Account Button");
    await h.sleep(700);
    await h.tapObject(phone, "Play Button");
    await h.sleep(700);
    await h.tapObject(phone, "Endless Button");
    await h.waitFor("a play scene", async () => {
      const s = await h.state(phone);
      return s && s.scene === "TestScene";
    });
    for (const x of [300, 540, 780]) {
      await h.drag(phone, { x: 540, y: 260 }, { x, y: 260 }, 120);
      await h.sleep(300);
    }
    const foods = (await h.state(phone)).objects.filter((o) => /^Food .*\(Clone\)$/.test(o.name));
    if (foods.length === 0) {
      h.fail("no food was dropped");
    }
  }],

  ["one server killed under load loses no acknowledged write, and the other takes over", async () => {
    const result = await load(() => servers[0].kill());
    const { request, session } = connect(kLoadAddress);
    let missing = 0;
    let total = 0;
    for (const client of result.acknowledged) {
      const reply = await request("GET", "/v1/db/users/" + client.id, { authorization: "Bearer " + client.token });
      const value = JSON.parse(reply.body).value || {};
      for (const i of client.done) {
        total += 1;
        missing += value["k" + i] === i ? 0 : 1;
      }
    }
    session.close();
    const killSecond = Math.floor(result.killedAt / 1000);
    const before = result.perSecond.slice(0, killSecond).reduce((a, b) => a + (b || 0), 0) / killSecond;
    const afterSeconds = result.perSecond.slice(killSecond + 1);
    const after = afterSeconds.reduce((a, b) => a + (b || 0), 0) / Math.max(1, afterSeconds.length);
    console.log("load: " + kClients + " clients over HTTP/2, " + total + " writes acknowledged in " +
                (result.elapsedMs / 1000).toFixed(1) + " s; " + before.toFixed(0) + " writes/s before the kill at " +
                (result.killedAt / 1000).toFixed(1) + " s, " + after.toFixed(0) + " writes/s after; per second: " +
                result.perSecond.map((n) => n || 0).join(" ") + "; failed answers (retried): " +
                JSON.stringify(result.failures) + "; missing: " + missing);
    if (missing !== 0) {
      h.fail(missing + " acknowledged writes are missing");
    }
    if (!(after > 0) || result.perSecond.length <= killSecond + 1) {
      h.fail("nothing was acknowledged after the kill");
    }
    // The proxy passed on the load's own address, not the one it claimed.
    const survivor = servers[1].accessLog();
    if (!survivor.includes(" " + kLoadAddress + " PUT /v1/db/users/") || survivor.includes("203.0.113.9")) {
      h.fail("the servers did not see the load's address " + kLoadAddress);
    }
  }],

  ["after the kill the game's sign-in goes through the proxy to the surviving server", async () => {
    const signIns = () => servers[1].accessLog().split("\n")
      .filter((l) => / POST \/v1\/accounts\/signin 200 /.test(l)).length;
    const before = signIns();
    await phone.page.goto(origin + "/");
    await h.firstFrame(phone);
    await h.waitFor("the menu", async () => {
      const s = await h.state(phone);
      return s && s.scene === "MenuScene" && s.frame > 5;
    });
    await h.tapObject(phone, "Account Button");
    await h.sleep(700);
    const signedIn = (await h.state(phone)).objects.some((o) => o.name === "LogOut Button" && o.active);
    if (signedIn) {
      await h.tapObject(phone, "LogOut Button");
      await h.sleep(700);
    }
    await h.openAccountPanel(phone, "Login");
    await h.typeInto(phone, "Email Login Input", "proxy" + process.pid + "@example.com");
    await h.typeInto(phone, "Password Login Input", "correct horse battery");
    await h.tapObject(phone, "Login Button");
    await h.waitFor("the sign-in on the surviving server", () => signIns() > before, 20000).catch((e) => {
      h.fail(e.message + "; the console:\n" + phone.lines.join("\n"));
    });
  }],
], async () => {
  if (browser) {
    await browser.close();
  }
  if (nginx) {
    await nginx.stop();
  }
  for (const server of servers) {
    await server.stop();
  }
  if (process.env.GRUBTIDE_TEST_POSTGRES_FILE) {
    const folder = fs.readFileSync(process.env.GRUBTIDE_TEST_POSTGRES_FILE, "utf8").trim();
    try {
      run("psql", ["-h", folder, "-U", "postgres", "-d", "postgres", "-q", "-c",
                   "DROP DATABASE IF EXISTS " + database]);
    } catch (e) {
      // The fixture removes the whole server at the end anyway.
    }
  }
  fs.rmSync(dir, { recursive: true, force: true });
});

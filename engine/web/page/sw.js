// The browser build's service worker (tools/web/make_site.py fills in the version and the
// files): after one visit the game starts with no network, at once, from this version's cache.
//
// - Install: the version's every file (its pages, the manifest, the hashed JavaScript,
//   WebAssembly, data packs and icons) goes into a cache of its own, "grubtide-<version>"; the
//   hashed files come from the browser's HTTP cache when the visit just fetched them, the page
//   is asked of the server and must be this version's, or the install fails (and is tried on a
//   later visit): a cache is never a mix of two versions.
// - Activate: the new version takes over at once and the caches of other versions go. A page
//   already running keeps what it loaded (it fetches every pack as it starts).
// - Fetch: a page is answered from this version's cache, other files of the site from any cache
//   that holds them (hashed names: the same bytes wherever they are), else from the network;
//   the API (/v1/) always goes to the network, so accounts and boards find out they are
//   offline for themselves. The browser looks for a new sw.js on every visit; a new version
//   found during a visit is what the next visit starts.
"use strict";

const kVersion = @GRUBTIDE_VERSION@;
const kFiles = @GRUBTIDE_CACHED@;
const kPrefix = "grubtide-";
const kCache = kPrefix + kVersion;
const kScope = new URL(self.registration.scope);

function isPage(url) {
  return url.pathname === kScope.pathname || url.pathname.endsWith(".html");
}

// Says in the pages' device log why this version could not be kept.
async function tellPages(error) {
  for (const client of await self.clients.matchAll({ includeUncontrolled: true })) {
    client.postMessage({ grubtideWorker: "warning: Version " + kVersion + " could not be kept " +
                                         "for offline play: " + error });
  }
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(kCache);
    for (const file of kFiles) {
      const url = new URL(file, kScope);
      // Pages and the manifest are revalidated; hashed files never change.
      const response = await fetch(url, { cache: isPage(url) || file.endsWith(".webmanifest")
                                                 ? "no-cache" : "default" });
      if (!response.ok) {
        throw new Error(file + " answered HTTP " + response.status);
      }
      if (isPage(url) && !(await response.clone().text()).includes(JSON.stringify(kVersion))) {
        throw new Error(file + " is not of version " + kVersion);
      }
      await cache.put(url, response);
    }
    await self.skipWaiting();
  })().catch(async (error) => {
    await caches.delete(kCache);
    await tellPages(error);
    throw error;
  }));
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith(kPrefix) && name !== kCache) {
        await caches.delete(name);
      }
    }
    await self.clients.claim();
  })());
});

self.addEventListener("fetch", (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== "GET" || url.origin !== kScope.origin ||
      !url.pathname.startsWith(kScope.pathname) ||
      url.pathname.startsWith(kScope.pathname + "v1/") || url.pathname === kScope.pathname + "v1") {
    return;
  }
  event.respondWith((async () => {
    if (request.mode === "navigate" || isPage(url)) {
      const cache = await caches.open(kCache);
      const folder = url.pathname.endsWith("/index.html") ? new URL("./", url) : url;
      const page = await cache.match(folder, { ignoreSearch: true });
      if (page) {
        return page;
      }
    } else {
      const kept = await caches.match(url, { ignoreSearch: true });
      if (kept) {
        return kept;
      }
    }
    return fetch(request);
  })());
});

// The page's service worker: it gives every file of the page's own site the two headers that make the
// page cross-origin isolated (Cross-Origin-Opener-Policy and Cross-Origin-Embedder-Policy), which a
// static host cannot be asked to send. Only such a page has SharedArrayBuffer, and so the mixer thread.
// page.js registers it and reloads once, so that the page itself comes through it; a host that sends
// the headers itself never needs it. Files from other sites pass untouched (the page loads none).
"use strict";

self.addEventListener("install", () => self.skipWaiting());
self.addEventListener("activate", event => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", event => {
  const request = event.request;
  if (new URL(request.url).origin !== self.location.origin) return;
  // Chromium refuses to fetch such a request on behalf of a page (it comes from its developer tools).
  if (request.cache === "only-if-cached" && request.mode !== "same-origin") return;
  event.respondWith(fetch(request).then(response => {
    // An opaque or error response has no headers to add to.
    if (response.status === 0) return response;
    const headers = new Headers(response.headers);
    headers.set("Cross-Origin-Opener-Policy", "same-origin");
    headers.set("Cross-Origin-Embedder-Policy", "require-corp");
    return new Response(response.body, { status: response.status, statusText: response.statusText, headers });
  }));
});

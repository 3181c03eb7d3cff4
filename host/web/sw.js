// The page's service worker: after one visit the page works offline, where
// the origin may have one (https, or localhost). SITE_VERSION is a hash of
// the site's files, written in when the site is built, so every build has
// a worker of its own that keeps its files in a cache of its own and drops
// the caches of the builds before it.
//
// The network first: a page that can reach its server gets the files the
// server has now, so an update is never served from an old copy; the copy
// answers only when the server cannot be reached.
'use strict';

const kVersion = '@SITE_VERSION@';
const kCache = 'sammalkuu-' + kVersion;
const kFiles = ['./', 'index.html', 'sammalkuu.js', 'sammalkuu.wasm', 'sammalkuu.webmanifest', 'icon.svg'];

function fresh(url) {
  return fetch(new Request(url, { cache: 'no-cache', credentials: 'same-origin' }));
}

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(kCache).then(function (cache) {
    return Promise.all(kFiles.map(function (file) {
      return fresh(new URL(file, self.registration.scope).href).then(function (response) {
        if (!response.ok) throw new Error(file + ': ' + response.status);
        return cache.put(file === './' ? self.registration.scope : new URL(file, self.registration.scope).href, response);
      });
    }));
  }).then(function () { return self.skipWaiting(); }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (keys) {
    return Promise.all(keys.filter(function (key) { return key.indexOf('sammalkuu-') === 0 && key !== kCache; })
      .map(function (key) { return caches.delete(key); }));
  }).then(function () { return self.clients.claim(); }));
});

self.addEventListener('fetch', function (event) {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  url.search = '';
  url.hash = '';
  event.respondWith(fresh(request.url).then(function (response) {
    if (response.ok) {
      const copy = response.clone();
      caches.open(kCache).then(function (cache) { return cache.put(url.href, copy); });
    }
    return response;
  }).catch(function () {
    return caches.match(url.href, { cacheName: kCache }).then(function (copy) { return copy || Response.error(); });
  }));
});

// Keeps the site in the browser's cache, so that a later visit starts without the
// network. The build fills in the cache's name (from the files' contents) and the
// files; a new build is a new cache, and the old one goes once the new is in place.
const cacheName = 'tivelka-@CACHE_HASH@';
const siteFiles = @SITE_FILES@;

self.addEventListener('install', event => {
  event.waitUntil(caches.open(cacheName)
    .then(cache => cache.addAll(siteFiles.map(file => new Request(file, { cache: 'reload' }))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', event => {
  event.waitUntil(caches.keys()
    .then(names => Promise.all(names
      .filter(name => name.startsWith('tivelka-') && name !== cacheName)
      .map(name => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The site's own files come from the cache, anything else from the network.
self.addEventListener('fetch', event => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(caches.open(cacheName)
    .then(cache => cache.match(request, { ignoreSearch: true }))
    .then(cached => cached || fetch(request)));
});

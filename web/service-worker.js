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

// Where a class server (tivelka class serve) serves the site, its own routes: the
// pupils' requests and the teachers' pages. They never come from the cache nor go
// into it, and pass this worker by, so that a page gets what the server says now.
const classRoutes = /^\/(api\/class|teacher)(\/|$)/;

// The site's own files come from the cache, anything else from the network.
self.addEventListener('fetch', event => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  if (classRoutes.test(url.pathname)) return;
  event.respondWith(caches.open(cacheName)
    .then(cache => cache.match(request, { ignoreSearch: true }))
    .then(cached => cached || fetch(request)));
});

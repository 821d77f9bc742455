// Writes the site's service worker from its template: the cache is named by a hash
// of every file of the site, and holds them all.
//   node stamp_service_worker.mjs TEMPLATE SITE_FOLDER
//   node stamp_service_worker.mjs --help      print this
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { scriptArguments } from './script_arguments.mjs';

export const serviceWorkerName = 'service-worker.js';
// Precompressed twins of the site's files are the server's business.
const isTwin = name => /\.(gz|br)$/.test(name);

export function siteFiles(site) {
  return fs.readdirSync(site)
    .filter(name => name !== serviceWorkerName && !isTwin(name) &&
                    fs.statSync(path.join(site, name)).isFile())
    .sort();
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [template, site] = scriptArguments(import.meta.url, 2, 2);
  const files = siteFiles(site);
  const hash = crypto.createHash('sha256');
  for (const name of files) hash.update(name + '\0').update(fs.readFileSync(path.join(site, name)));
  const cached = ['./', ...files];
  const text = fs.readFileSync(template, 'utf8')
    .replace('@CACHE_HASH@', hash.digest('hex').slice(0, 16))
    .replace('@SITE_FILES@', JSON.stringify(cached));
  fs.writeFileSync(path.join(site, serviceWorkerName), text);
}

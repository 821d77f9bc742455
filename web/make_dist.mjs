// Writes the files a static web server needs for the web version into a folder: the
// site's files, and beside each large one its precompressed twins NAME.gz and
// NAME.br (each only when it is smaller), for servers that send them to browsers
// that take them.
//   node make_dist.mjs SITE_FOLDER DIST_FOLDER
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';
import { serviceWorkerName, siteFiles } from './stamp_service_worker.mjs';

// Smaller files gain nothing worth a second request path.
const smallestCompressed = 1024;

export function makeDist(site, dist) {
  fs.rmSync(dist, { recursive: true, force: true });
  fs.mkdirSync(dist, { recursive: true });
  const written = [];
  for (const name of [...siteFiles(site), serviceWorkerName]) {
    const bytes = fs.readFileSync(path.join(site, name));
    fs.writeFileSync(path.join(dist, name), bytes);
    written.push({ name, size: bytes.length });
    if (bytes.length < smallestCompressed) continue;
    const twins = {
      '.gz': zlib.gzipSync(bytes, { level: 9 }),
      '.br': zlib.brotliCompressSync(bytes, {
        params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
                  [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length } }),
    };
    for (const [suffix, twin] of Object.entries(twins)) {
      if (twin.length >= bytes.length) continue;
      fs.writeFileSync(path.join(dist, name + suffix), twin);
      written.push({ name: name + suffix, size: twin.length });
    }
  }
  return written;
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [site, dist] = process.argv.slice(2);
  if (!site || !dist) {
    console.error('usage: node make_dist.mjs SITE_FOLDER DIST_FOLDER');
    process.exit(2);
  }
  for (const { name, size } of makeDist(site, dist)) console.log(`${String(size).padStart(9)}  ${name}`);
}

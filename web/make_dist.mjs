// Writes the files a static web server needs for the web version into a folder: the
// site's files, and beside each large one its precompressed twins NAME.gz and
// NAME.br (each only when it is smaller), for servers that send them to browsers
// that take them. Prints each file written with its size, then what a browser loads:
// the page's files, and where the server sends the twins, with gzip or with brotli.
//   node make_dist.mjs SITE_FOLDER DIST_FOLDER
//   node make_dist.mjs --help     print this
import fs from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import zlib from 'node:zlib';
import { scriptArguments } from './script_arguments.mjs';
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

// The bytes a browser loads for the whole page from what makeDist wrote: the files
// themselves, and each file's gzip or brotli twin where it has one.
export function loadedSizes(written) {
  const sizes = new Map(written.map(({ name, size }) => [name, size]));
  const total = suffix => written.filter(({ name }) => !/\.(gz|br)$/.test(name))
    .reduce((sum, { name, size }) => sum + (sizes.get(name + suffix) ?? size), 0);
  return { plain: total(''), gzip: total('.gz'), brotli: total('.br') };
}

const megabytes = bytes => (bytes / 1e6).toFixed(2) + ' MB';

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [site, dist] = scriptArguments(import.meta.url, 2, 2);
  const written = makeDist(site, dist);
  for (const { name, size } of written) console.log(`${String(size).padStart(9)}  ${name}`);
  const { plain, gzip, brotli } = loadedSizes(written);
  console.log(`The page: ${megabytes(plain)}, ${megabytes(gzip)} with gzip, ` +
              `${megabytes(brotli)} with brotli.`);
}

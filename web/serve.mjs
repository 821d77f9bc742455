// Serves a folder of static files on 127.0.0.1 (the built page, for a browser on
// this machine). A file's precompressed twin (NAME.br, NAME.gz) goes out instead of
// it when the browser takes that encoding. A request that names no file of the
// folder is answered 400 or 404, and the server goes on.
//   node serve.mjs FOLDER [PORT]     at http://127.0.0.1:PORT/ (default 8080)
//   node serve.mjs --help            print this
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { scriptArguments, wholeNumber } from './script_arguments.mjs';

export const contentTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.wasm': 'application/wasm',
};

// The twins in the order preferred, with the encoding each stands for.
const twins = [['br', '.br'], ['gzip', '.gz']];

// The file of the folder that a request's path names, or a status to answer: 400
// for a path that is no path, 404 for one outside the folder.
export function fileOfRequest(root, requestUrl) {
  let name;
  try {
    if (!requestUrl.startsWith('/')) return { status: 400 };
    // Only the path: "//" and the like are paths here, never an address of another host.
    const pathPart = requestUrl.split(/[?#]/)[0];
    name = decodeURIComponent(pathPart);
  } catch {
    return { status: 400 };
  }
  if (name.includes('\0') || name.includes('\\')) return { status: 400 };
  const parts = name.split('/').filter(part => part !== '' && part !== '.');
  if (parts.includes('..')) return { status: 404 };
  if (name.endsWith('/')) parts.push('index.html');
  const file = path.join(root, ...parts);
  if (!file.startsWith(root + path.sep)) return { status: 404 };
  return { file };
}

function acceptedEncodings(request) {
  const accepted = new Set();
  for (const part of String(request.headers['accept-encoding'] || '').split(',')) {
    const [coding, ...parameters] = part.split(';').map(text => text.trim().toLowerCase());
    const refused = parameters.some(parameter => /^q=0(\.0*)?$/.test(parameter));
    if (coding && !refused) accepted.add(coding);
  }
  return accepted;
}

// The file to send: a precompressed twin the browser takes, else the file itself.
function chooseVariant(file, request) {
  const accepted = acceptedEncodings(request);
  for (const [encoding, suffix] of twins) {
    if (!accepted.has(encoding)) continue;
    try {
      if (fs.statSync(file + suffix).isFile()) return { sent: file + suffix, encoding };
    } catch {
      // no such twin
    }
  }
  return { sent: file, encoding: null };
}

function answer(request, response) {
  if (request.method !== 'GET' && request.method !== 'HEAD') {
    response.writeHead(405, { Allow: 'GET, HEAD' }).end();
    return;
  }
  const { file, status } = fileOfRequest(this.root, request.url);
  if (!file) {
    response.writeHead(status).end();
    return;
  }
  fs.stat(file, (error, stats) => {
    if (error || !stats.isFile()) {
      response.writeHead(404).end();
      return;
    }
    const { sent, encoding } = chooseVariant(file, request);
    fs.readFile(sent, (readError, bytes) => {
      if (readError) {
        response.writeHead(404).end();
        return;
      }
      const headers = {
        'Content-Type': contentTypes[path.extname(file)] || 'application/octet-stream',
        'Content-Length': bytes.length,
        'Cache-Control': 'no-cache',
        Vary: 'Accept-Encoding',
      };
      if (encoding) headers['Content-Encoding'] = encoding;
      response.writeHead(200, headers);
      response.end(request.method === 'HEAD' ? undefined : bytes);
    });
  });
}

// Answers the listening server; port 0 takes a free one (server.address().port).
export function serve(folder, port = 0) {
  const root = path.resolve(folder);
  const server = http.createServer((request, response) => {
    try {
      answer.call({ root }, request, response);
    } catch {
      if (!response.headersSent) response.writeHead(500);
      response.end();
    }
  });
  // A connection that sends no HTTP is dropped, never the server.
  server.on('clientError', (error, socket) => {
    if (socket.writable) socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
    else socket.destroy();
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [folder, port = '8080'] = scriptArguments(import.meta.url, 1, 2);
  const server = await serve(folder, wholeNumber(import.meta.url, port, 'PORT', 1, 65535));
  console.log(`Serving ${folder} at http://127.0.0.1:${server.address().port}/ (Ctrl-C ends)`);
}

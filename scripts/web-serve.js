#!/usr/bin/env node
// Serves a folder (the web build's page) on 127.0.0.1 only: GET and HEAD of the files in it,
// nothing outside it. `node scripts/web-serve.js DIR [PORT]` prints the address and serves
// until interrupted; the browser test uses serve() on a free port.
'use strict';
const fs = require('fs');
const http = require('http');
const path = require('path');

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.json': 'application/json',
};

// The file a request path names inside root, or null when it names none there.
function fileOf(root, urlPath) {
  let p;
  try {
    p = decodeURIComponent(urlPath.split('?')[0]);
  } catch (e) {
    return null;
  }
  if (p.includes('\0')) return null;
  if (p.endsWith('/')) p += 'index.html';
  const file = path.resolve(root, '.' + path.posix.normalize('/' + p));
  const rel = path.relative(root, file);
  if (rel.startsWith('..') || path.isAbsolute(rel)) return null;
  return file;
}

function serve(dir, port = 0) {
  const root = fs.realpathSync(dir);
  const server = http.createServer((req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    const file = fileOf(root, req.url);
    let real = null;
    try {
      real = file && fs.realpathSync(file);
    } catch (e) {
      real = null;
    }
    // A link out of the folder serves nothing either.
    if (!real || path.relative(root, real).startsWith('..') || !fs.statSync(real).isFile()) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
      return;
    }
    const type = kTypes[path.extname(real).toLowerCase()] || 'application/octet-stream';
    res.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-cache' });
    if (req.method === 'HEAD') {
      res.end();
      return;
    }
    fs.createReadStream(real).pipe(res);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

module.exports = { serve, fileOf };

if (require.main === module) {
  const dir = process.argv[2];
  const port = Number(process.argv[3] || 8023);
  if (!dir || !fs.existsSync(path.join(dir, 'index.html'))) {
    console.error(`web-serve: no page in ${dir || '(no folder given)'}; build it with make web`);
    process.exit(2);
  }
  serve(dir, port).then(
    (server) => {
      const { port: p } = server.address();
      console.log(`The book picker: http://127.0.0.1:${p}/  (add ?adapter=herc and other host options)`);
      console.log(`The single file, to open from disk: ${path.resolve(dir, 'bookpick.html')}`);
    },
    (err) => {
      console.error(`web-serve: ${err.message}`);
      process.exit(2);
    });
}

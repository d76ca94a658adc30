// The page's server answers only for files inside its folder: encoded dots, doubled slashes,
// backslashes, NUL bytes and links out of the folder name nothing.
'use strict';
const assert = require('assert');
const fs = require('fs');
const http = require('http');
const path = require('path');
const { describe, it } = require('node:test');
const { serve, fileOf } = require('../../scripts/web-serve.js');
const { tempDir } = require('./runners.js');

function get(port, p) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: p, method: 'GET' }, (res) => {
      let body = '';
      res.on('data', (d) => (body += d));
      res.on('end', () => resolve({ status: res.statusCode, type: res.headers['content-type'], body }));
    });
    req.on('error', reject);
    req.end();
  });
}

describe('web-serve', () => {
  it('maps request paths into the folder or to nothing', () => {
    const root = '/srv/page';
    const cases = [
      ['/', '/srv/page/index.html'],
      ['/index.js?x=1', '/srv/page/index.js'],
      ['/sub/', '/srv/page/sub/index.html'],
      ['/../etc/passwd', '/srv/page/etc/passwd'],
      ['/%2e%2e/%2e%2e/etc/passwd', '/srv/page/etc/passwd'],
      ['//etc/passwd', '/srv/page/etc/passwd'],
      ['/a%00b', null],
      ['/%E0%A4%A', null],
    ];
    for (const [url, want] of cases) assert.strictEqual(fileOf(root, url), want, url);
  });

  it('serves the files with their types and refuses the rest', async () => {
    const t = tempDir('serve');
    const outside = tempDir('outside');
    let server;
    try {
      fs.writeFileSync(path.join(t.dir, 'index.html'), '<p>page</p>');
      fs.writeFileSync(path.join(t.dir, 'index.wasm'), 'wasm');
      fs.writeFileSync(path.join(outside.dir, 'secret'), 'secret');
      fs.symlinkSync(path.join(outside.dir, 'secret'), path.join(t.dir, 'link'));
      server = await serve(t.dir, 0);
      const port = server.address().port;
      assert.deepStrictEqual(await get(port, '/'), { status: 200, type: 'text/html; charset=utf-8', body: '<p>page</p>' });
      assert.strictEqual((await get(port, '/index.wasm')).type, 'application/wasm');
      for (const p of ['/link', '/missing', `/..${outside.dir}/secret`, '/%2e%2e/secret'])
        assert.strictEqual((await get(port, p)).status, 404, p);
      assert.strictEqual(server.address().address, '127.0.0.1');
    } finally {
      if (server) server.close();
      t.remove();
      outside.remove();
    }
  });
});

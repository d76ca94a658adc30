// The book picker's headless runner built to WebAssembly, under node, against the native one
// on the same scripts: the same exit status and console text and the same screenshots pixel
// for pixel, on every adapter, with little memory (the swap file on the memory drive C:),
// with no store at all, and on the README's script; the screens the native tests keep as
// picture fixtures hash to the same values.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const { describe, it } = require('node:test');
const { readPng, difference, fixtureHash } = require('./png.js');
const { root, run, tempDir } = require('./runners.js');

const adapters = {
  vga: { maxx: 639, maxy: 479 },
  ega: { maxx: 639, maxy: 349 },
  cga: { maxx: 639, maxy: 199 },
  herc: { maxx: 719, maxy: 347 },
};
const exitButton = (a) => `${a.maxx - 65} ${a.maxy - 13}`;
const row = (k) => `60 ${55 + (k - 1) * 20}`;

const fixtures = Object.fromEntries(
    fs.readFileSync(path.join(root, 'tests/data/bookpick_screens.txt'), 'utf8')
        .split('\n').filter(Boolean).map((l) => l.split(/\s+/)));

// Runs the script under both runners in folders of their own; every PNG the native run wrote
// must be written by node too and be the same picture. Returns node's pictures by name.
function sameAsNative(script, options = [], expectStatus = 0) {
  const nat = tempDir('native'), wasm = tempDir('node');
  try {
    const a = run('native', nat.dir, script, options);
    const b = run('node', wasm.dir, script, options);
    assert.strictEqual(a.status, expectStatus, `native status ${a.status}: ${a.stdout}${a.stderr}`);
    assert.strictEqual(b.status, a.status, `node status ${b.status}: ${b.stdout}${b.stderr}`);
    assert.strictEqual(b.stdout, a.stdout);
    const shots = fs.readdirSync(nat.dir).filter((f) => f.endsWith('.png')).sort();
    assert.deepStrictEqual(fs.readdirSync(wasm.dir).filter((f) => f.endsWith('.png')).sort(), shots);
    const pictures = {};
    for (const shot of shots) {
      const mine = readPng(path.join(wasm.dir, shot));
      const diff = difference(mine, readPng(path.join(nat.dir, shot)));
      assert.strictEqual(diff, null, `${shot}: ${diff}`);
      pictures[shot] = mine;
    }
    return { pictures, stdout: b.stdout };
  } finally {
    nat.remove();
    wasm.remove();
  }
}

describe('node runner against the native one', { concurrency: 2 }, () => {
  for (const [name, a] of Object.entries(adapters)) {
    it(`${name}: Down, Enter and the exit button`, () => {
      const { pictures, stdout } = sameAsNative(
          'idle\nscreenshot first.png\nkey Down\nidle\nscreenshot down.png\nkey Enter\nidle\n' +
          `screenshot picked.png\nclick ${exitButton(a)}\nidle\nidle\n`,
          [`--adapter=${name}`, '--screenshot=bye.png']);
      assert.match(stdout, /BYE\.\.\./);
      assert.strictEqual(fixtureHash(pictures['first.png']), fixtures[`${name}-first`]);
      assert.strictEqual(fixtureHash(pictures['picked.png']), fixtures[`${name}-picked`]);
    });
    it(`${name}: Page Down to Revelation, a click on a row`, () => {
      const { pictures } = sameAsNative(
          'idle\n' + 'key PgDn\n'.repeat(10) + `mouse ${a.maxx - 100} ${a.maxy >> 1}\nidle\n` +
          `screenshot end.png\nclick ${row(7)}\nidle\nscreenshot picked.png\nkey Break\nidle\n`,
          [`--adapter=${name}`]);
      assert.strictEqual(fixtureHash(pictures['picked.png']), fixtures[`${name}-revelation`]);
    });
  }
  const little = 'idle\nscreenshot first.png\nkey Down\nkey PgDn\nkey Enter\nidle\n' +
                 'screenshot picked.png\nkey Break\nidle\n';
  for (const options of [['--conventional=128', '--xms=0'], ['--conventional=112', '--xms=0'],
                         ['--conventional=96', '--ems=64'], ['--conventional=128']]) {
    it(`little memory: ${options.join(' ')}`, () => {
      const { stdout } = sameAsNative(little, options);
      assert.match(stdout, /BYE\.\.\./);
    });
  }
  it('no store for the images: the same abort', () => {
    const { stdout } = sameAsNative('idle\nkey Enter\nidle\n', ['--xms=0', '--disk-free=0'], 196);
    assert.match(stdout, /VIRTUAL DISK MEMORY ERROR/);
  });
  it("the README's script gives the README's pictures", () => {
    const t = tempDir('readme');
    try {
      fs.mkdirSync(path.join(t.dir, 'docs'));
      const r = run('node', t.dir, fs.readFileSync(path.join(root, 'docs/bookpick.script'), 'utf8'));
      assert.strictEqual(r.status, 0, r.stdout + r.stderr);
      for (const shot of ['bookpick.png', 'bookpick-picked.png']) {
        const diff = difference(readPng(path.join(t.dir, 'docs', shot)),
                                readPng(path.join(root, 'docs', shot)));
        assert.strictEqual(diff, null, `${shot}: ${diff}`);
      }
    } finally {
      t.remove();
    }
  });
});

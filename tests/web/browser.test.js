// The page in headless Chromium, as a person uses it: it loads and shows the picker, real key
// presses (Down three times) and a real mouse motion give the README's first picture, Enter
// picks the book (the README's second), a click on "Easy Out" ends the program with "BYE..."
// on the text screen and the page offers to start again; started again, a click on a row
// picks that book, and the page's Ctrl+Break button ends it. Every canvas is compared pixel
// for pixel with what the native runner shows at the same point. The single file opens from
// file:// and the URL query chooses the adapter and the clock; a bad option is said on the page;
// a key held when the page loses the focus is let go. Prints the time from load to first frame.
'use strict';
const assert = require('assert');
const fs = require('fs');
const path = require('path');
const { spawnSync } = require('child_process');
const { after, before, describe, it } = require('node:test');
const { readPng, fromRgba, difference } = require('./png.js');
const { root, webBuild, run, tempDir } = require('./runners.js');
const { serve } = require('../../scripts/web-serve.js');
const { chromium } = require('playwright-core');

function findChromium() {
  if (process.env.PANE_CHROMIUM) return process.env.PANE_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    const p = spawnSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' });
    if (p.status === 0 && p.stdout.trim()) return p.stdout.trim();
  }
  throw new Error('no chromium on PATH (install it with scripts/install-deps web, or set PANE_CHROMIUM)');
}

// What the native runner shows after each script, by name (its final screenshot: at the end
// of the program, or, status 3, where the script ended before it).
function nativeScreens(cases) {
  const t = tempDir('ref');
  try {
    const out = {};
    for (const [name, { script, options = [] }] of Object.entries(cases)) {
      const r = run('native', t.dir, script, [...options, `--screenshot=${name}.png`]);
      assert.ok(r.status === 0 || r.status === 3, `${name}: status ${r.status}: ${r.stdout}${r.stderr}`);
      out[name] = readPng(path.join(t.dir, `${name}.png`));
    }
    return out;
  } finally {
    t.remove();
  }
}

const exitButton = '574 466', row3 = '60 95';
const ref = nativeScreens({
  first: { script: 'idle\n' },
  bye: { script: `idle\nkey Down\nkey Down\nkey Down\nmouse 230 120\nidle\nkey Enter\nidle\nclick ${exitButton}\nidle\nidle\n` },
  clicked: { script: `idle\nclick ${row3}\nidle\n` },
  herc: { script: 'idle\n', options: ['--adapter=herc'] },
  down: { script: 'idle\nkey Down\nidle\n' },
});
ref.numbers = readPng(path.join(root, 'docs/bookpick.png'));
ref.picked = readPng(path.join(root, 'docs/bookpick-picked.png'));

let server, context, profile, base;

before(async () => {
  server = await serve(path.join(webBuild, 'web'), 0);
  base = `http://127.0.0.1:${server.address().port}/`;
  profile = tempDir('profile');
  context = await chromium.launchPersistentContext(profile.dir, {
    executablePath: findChromium(),
    headless: true,
    viewport: { width: 1400, height: 1100 },
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
});

after(async () => {
  if (context) await context.close();
  if (server) server.close();
  if (profile) profile.remove();
});

async function canvas(page) {
  const { w, h, data } = await page.evaluate(() => {
    const c = document.getElementById('screen');
    const px = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < px.length; i += 0x8000) s += String.fromCharCode.apply(null, px.subarray(i, i + 0x8000));
    return { w: c.width, h: c.height, data: btoa(s) };
  });
  return fromRgba(w, h, Buffer.from(data, 'base64'));
}

// Waits until the canvas shows the picture (the program runs on the real clock).
async function shows(page, want, what) {
  let diff = 'not compared';
  for (const end = Date.now() + 20000; Date.now() < end;) {
    diff = difference(await canvas(page), want);
    if (diff === null) return;
    await page.waitForTimeout(100);
  }
  assert.fail(`the canvas is not ${what}: ${diff}`);
}

// The client point of a screen pixel's centre.
async function point(page, xy) {
  const [sx, sy] = xy.split(' ').map(Number);
  return page.evaluate(([x, y]) => {
    const c = document.getElementById('screen'), r = c.getBoundingClientRect();
    return { x: r.left + (x + 0.5) * r.width / c.width, y: r.top + (y + 0.5) * r.height / c.height };
  }, [sx, sy]);
}

async function ended(page) {
  await page.waitForFunction(() => window.paneState && window.paneState.ended, null, { timeout: 20000 });
  return page.evaluate(() => window.paneState);
}

async function open(url) {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url);
  return { page, errors };
}

describe('the page in headless Chromium', () => {
  it('keys and the mouse pick a book, Easy Out ends it, a click on a row picks one', async () => {
    const { page, errors } = await open(base);
    await shows(page, ref.first, 'the first screen');
    const firstFrame = await page.evaluate(() => window.paneState.firstFrameMs);
    console.log(`first frame ${Math.round(firstFrame)} ms after the page began to load`);
    // Waiting for input, the page must not spin: its main thread is busy a small part of the
    // time (a spinning wait keeps it busy all the time; the bound is loose for loaded machines).
    const cdp = await context.newCDPSession(page);
    await cdp.send('Performance.enable');
    const busy = async () => (await cdp.send('Performance.getMetrics')).metrics
        .find((m) => m.name === 'TaskDuration').value;
    const [b0, t0] = [await busy(), Date.now()];
    await page.waitForTimeout(2000);
    const share = (await busy() - b0) / ((Date.now() - t0) / 1000);
    console.log(`waiting for input, the page's main thread was busy ${(100 * share).toFixed(1)}% of the time`);
    assert.ok(share < 0.5, `the waiting page keeps its main thread busy ${(100 * share).toFixed(0)}% of the time`);
    await cdp.detach();
    for (let i = 0; i < 3; ++i) await page.keyboard.press('ArrowDown');
    const at = await point(page, '230 120');
    await page.mouse.move(at.x, at.y);
    await shows(page, ref.numbers, 'docs/bookpick.png');
    await page.keyboard.press('Enter');
    await shows(page, ref.picked, 'docs/bookpick-picked.png');
    const exit = await point(page, exitButton);
    await page.mouse.click(exit.x, exit.y);
    const state = await ended(page);
    assert.strictEqual(state.status, 0);
    assert.match(state.output, /BYE\.\.\./);
    await shows(page, ref.bye, 'the text screen with BYE...');
    assert.ok(await page.isVisible('#restart'), 'no offer to start again');

    await Promise.all([page.waitForNavigation(), page.click('#restart')]);
    await shows(page, ref.first, 'the first screen, started again');
    const r3 = await point(page, row3);
    await page.mouse.click(r3.x, r3.y);
    await shows(page, ref.clicked, 'the screen after a click on the third row');
    await page.click('#break');
    const again = await ended(page);
    assert.strictEqual(again.status, 0);
    assert.match(again.output, /BYE\.\.\./);
    assert.deepStrictEqual(errors, []);
    await page.close();
  });

  it('a key held when the page loses the focus is let go', async () => {
    const { page, errors } = await open(base);
    await shows(page, ref.first, 'the first screen');
    await page.keyboard.down('ArrowDown');
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    // Held, Down would repeat after half a second; let go at the blur, it moved once.
    await page.waitForTimeout(1500);
    await shows(page, ref.down, 'one step down');
    await page.keyboard.up('ArrowDown');
    assert.deepStrictEqual(errors, []);
    await page.close();
  });

  it('the single file opens from file://, the query chooses the adapter and the clock', async () => {
    const single = await open('file://' + path.join(webBuild, 'web', 'bookpick.html'));
    await shows(single.page, ref.first, 'the first screen of the single file');
    await single.page.close();
    const herc = await open(base + '?adapter=herc');
    await shows(herc.page, ref.herc, 'the Hercules screen');
    await herc.page.close();
    // On the virtual clock the page lets the ticks pass itself, paced by real time.
    const virt = await open(base + '?clock=virtual&nearest');
    await shows(virt.page, ref.first, 'the first screen on the virtual clock');
    // A held key repeats only as the machine's time passes: held for a second and a half,
    // Down has moved the selection further than one press does.
    await virt.page.keyboard.down('ArrowDown');
    await virt.page.waitForTimeout(1500);
    await virt.page.keyboard.up('ArrowDown');
    await virt.page.waitForTimeout(500);
    const held = await canvas(virt.page);
    assert.notStrictEqual(difference(held, ref.down), null, 'the held key did not repeat');
    assert.notStrictEqual(difference(held, ref.first), null, 'the held key did nothing');
    await virt.page.close();
    // A bad option is said on the page, and the program does not start.
    const bad = await open(base + '?adapter=nonsense');
    const state = await ended(bad.page);
    assert.strictEqual(state.status, 2);
    assert.match(state.output, /adapter/);
    assert.ok(await bad.page.isVisible('#output'));
    await bad.page.close();
    assert.deepStrictEqual([...single.errors, ...herc.errors, ...virt.errors, ...bad.errors], []);
  });
});

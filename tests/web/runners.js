// The two runners of the web tests: the native headless program of the native build and the
// same program built to WebAssembly under node, each run on a script in a folder of its own.
'use strict';
const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const root = path.resolve(__dirname, '..', '..');
const nativeBuild = path.resolve(root, process.env.PANE_BUILD || 'build');
const webBuild = path.resolve(root, process.env.PANE_WEB_BUILD || 'build-web');

const runners = {
  native: { command: path.join(nativeBuild, 'bookpick'), prefix: [] },
  node: {
    command: process.execPath,
    prefix: ['--no-experimental-fetch', path.join(webBuild, 'bookpick-node.js')],
  },
};

// A fresh temporary folder, removed by the returned function.
function tempDir(tag) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `pane-web-${tag}-`));
  return { dir, remove: () => fs.rmSync(dir, { recursive: true, force: true }) };
}

// Runs the book picker headless on the script in dir (the script's screenshots land there);
// the status, standard output and standard error.
function run(which, dir, script, options = []) {
  fs.writeFileSync(path.join(dir, 'case.script'), script);
  const r = runners[which];
  const p = spawnSync(r.command, [...r.prefix, '--headless', '--script=case.script', ...options],
                      { cwd: dir, encoding: 'utf8', timeout: 120000 });
  if (p.error) throw p.error;
  return { status: p.status, stdout: p.stdout, stderr: p.stderr };
}

module.exports = { root, nativeBuild, webBuild, runners, tempDir, run };

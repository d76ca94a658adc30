// The node runner sees the host's directories at their own paths (each top-level directory
// mounted as it is), so a script, a screenshot or a --drive names the same file as natively;
// the working directory is the host's. The memory drive C: lives beside them in /memory.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  var fs = require('fs');
  var skip = { dev: 1, proc: 1, sys: 1, memory: 1 };
  fs.readdirSync('/').forEach(function (name) {
    if (skip[name]) return;
    var st;
    try { st = fs.statSync('/' + name); } catch (e) { return; }
    if (!st.isDirectory()) return;
    try { FS.mkdir('/' + name); } catch (e) { /* there already (/tmp, /home) */ }
    FS.mount(NODEFS, { root: '/' + name }, '/' + name);
  });
  FS.chdir(process.cwd());
});

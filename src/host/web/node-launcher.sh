#!/bin/sh
# The book picker's headless runner built to WebAssembly, under node: the same options,
# scripts and exit statuses as the native program. Node 20 would fetch the .wasm beside the
# .js over its experimental fetch, which cannot read files; the flag makes it read the file.
here=$(dirname "$0")
exec "${NODE:-node}" --no-experimental-fetch "$here/bookpick-node.js" "$@"

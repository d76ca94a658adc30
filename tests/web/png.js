// PNG pictures for the web tests: reads the 8-bit RGB and RGBA files the runners write (any
// filter, not interlaced) into 0xRRGGBB pixels, compares pictures and hashes them as the
// picture fixtures of the native tests do.
'use strict';
const fs = require('fs');
const zlib = require('zlib');

function readPng(file) {
  const b = fs.readFileSync(file);
  const sig = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];
  if (b.length < 8 || sig.some((v, i) => b[i] !== v)) throw new Error(`${file}: not a PNG file`);
  let at = 8, width = 0, height = 0, depth = 0, type = 0, interlace = 0;
  const idat = [];
  while (at + 8 <= b.length) {
    const len = b.readUInt32BE(at);
    const kind = b.toString('latin1', at + 4, at + 8);
    const data = b.subarray(at + 8, at + 8 + len);
    if (kind === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      depth = data[8];
      type = data[9];
      interlace = data[12];
    } else if (kind === 'IDAT') {
      idat.push(data);
    } else if (kind === 'IEND') {
      break;
    }
    at += 12 + len;
  }
  if (depth !== 8 || (type !== 2 && type !== 6) || interlace)
    throw new Error(`${file}: not an 8-bit RGB or RGBA picture`);
  const bpp = type === 6 ? 4 : 3;
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * bpp;
  const pixels = new Uint32Array(width * height);
  let prev = Buffer.alloc(stride), row = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)];
    const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= bpp ? row[i - bpp] : 0, up = prev[i], c = i >= bpp ? prev[i - bpp] : 0;
      let v = src[i];
      if (f === 1) v += a;
      else if (f === 2) v += up;
      else if (f === 3) v += (a + up) >> 1;
      else if (f === 4) {
        const p = a + up - c, pa = Math.abs(p - a), pb = Math.abs(p - up), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? up : c;
      } else if (f !== 0) throw new Error(`${file}: bad filter ${f} in row ${y}`);
      row[i] = v & 0xff;
    }
    for (let x = 0; x < width; ++x)
      pixels[y * width + x] = (row[x * bpp] << 16) | (row[x * bpp + 1] << 8) | row[x * bpp + 2];
    [prev, row] = [row, prev];
  }
  return { width, height, pixels };
}

// RGBA bytes (a canvas's ImageData) as a picture.
function fromRgba(width, height, rgba) {
  const pixels = new Uint32Array(width * height);
  for (let i = 0; i < pixels.length; ++i)
    pixels[i] = (rgba[4 * i] << 16) | (rgba[4 * i + 1] << 8) | rgba[4 * i + 2];
  return { width, height, pixels };
}

// Null when the pictures are equal, else what differs (the size, or how many pixels and the
// first of them).
function difference(a, b) {
  if (a.width !== b.width || a.height !== b.height)
    return `${a.width}x${a.height} against ${b.width}x${b.height}`;
  let n = 0, first = -1;
  for (let i = 0; i < a.pixels.length; ++i)
    if (a.pixels[i] !== b.pixels[i]) {
      if (first < 0) first = i;
      ++n;
    }
  if (!n) return null;
  const x = first % a.width, y = Math.floor(first / a.width);
  const hex = (v) => v.toString(16).padStart(6, '0');
  return `${n} pixels differ, the first at (${x}, ${y}): ${hex(a.pixels[first])} against ${hex(b.pixels[first])}`;
}

// The 64-bit FNV-1a of the width, the height and the pixels, each as four bytes, low first:
// the hash of tests/data/bookpick_screens.txt.
function fixtureHash(img) {
  const mask = (1n << 64n) - 1n;
  let h = 1469598103934665603n;
  const mix = (v) => {
    for (let i = 0; i < 4; ++i) {
      h ^= BigInt((v >>> (8 * i)) & 0xff);
      h = (h * 1099511628211n) & mask;
    }
  };
  mix(img.width);
  mix(img.height);
  for (const p of img.pixels) mix(p);
  return h.toString(16);
}

module.exports = { readPng, fromRgba, difference, fixtureHash };

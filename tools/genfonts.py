#!/usr/bin/env python3
"""Generates the program's fixed data as C++ source:

  src/app/pgcwords.cpp     the Bible name tables and the GB2312 character of every glyph code
  src/app/pgcfont.cpp      the Chinese glyph font block (16 x 17) and the gbmap start-up
  src/text/PaneFontData.cpp  the built-in fonts FONT07CP, FONT14 and F8x8bold

Pixel sources (Debian packages, needed only to regenerate, never to build):
  unifont              /usr/share/unifont/unifont.hex  (CJK 16x16 and ASCII 8x16)
  console-setup-linux  /usr/share/consolefonts/Uni2-Fixed13.psf.gz    (FONT14)
                       /usr/share/consolefonts/Uni2-VGA8.psf.gz        (F8x8bold)
                       /usr/share/consolefonts/FullGreek-VGA8.psf.gz   (F8x8bold double-line boxes)
FONT07CP, the four symbols at 28..31 and a few code page 437 glyphs are drawn here by hand.

  python3 tools/genfonts.py            rewrite the three files in the source tree
  python3 tools/genfonts.py --check    compare instead; exit 1 when a file would change,
                                       exit 3 when the source fonts are not installed

The output depends only on the source font files, never on time or environment.
"""

import argparse
import gzip
import os
import struct
import subprocess
import sys

UNIFONT_HEX = "/usr/share/unifont/unifont.hex"
CONSOLE_FONTS = "/usr/share/consolefonts"
FIXED13 = CONSOLE_FONTS + "/Uni2-Fixed13.psf.gz"
VGA8 = CONSOLE_FONTS + "/Uni2-VGA8.psf.gz"
VGA8_BOXES = CONSOLE_FONTS + "/FullGreek-VGA8.psf.gz"
SOURCES = [UNIFONT_HEX, FIXED13, VGA8, VGA8_BOXES]
# The package versions the committed files were made from.
MADE_FROM = {"unifont": "1:15.0.01-2", "console-setup-linux": "1.221"}


class GenError(Exception):
    pass


def fail(msg):
    raise GenError(msg)


# --------------------------------------------------------------------------------------------
# Bible name tables

# Ordinal, Tbn name, English name, GB2312 bytes, the same characters.
BOOKS_TEXT = """\
1|GENESIS|GENESIS|B4 B4 CA C0 BC CD|创世纪
2|EXODUS|EXODUS|B3 F6 B0 A3 BC B0 BC C7|出埃及记
3|LEVITICUS|LEVITICUS|C0 FB CE B4 BC C7|利未记
4|NUMBERS|NUMBERS|C3 F1 CA FD BC C7|民数记
5|DEUTERONOMY|DEUTERONOMY|C9 EA C3 FC BC C7|申命记
6|JOSHUA|JOSHUA|D4 BC CA E9 D1 C7|约书亚
7|JUDGES|JUDGES|CA BF CA A6|士师
8|RUTH|RUTH|C2 B7 B5 C3 BC C7|路得记
9|ISAMUEL|1 SAMUEL|C8 F6 C4 B8 B6 FA BC C7 C9 CF|撒母耳记上
10|IISAMUEL|2 SAMUEL|C8 F6 C4 B8 B6 FA BC C7 CF C2|撒母耳记下
11|IKINGS|1 KINGS|C1 D0 CD F5 BC CD C9 CF|列王纪上
12|IIKINGS|2 KINGS|C1 D0 CD F5 BC CD CF C2|列王纪下
13|ICHRONICLES|1 CHRONICLES|C0 FA B4 FA D6 BE C9 CF|历代志上
14|IICHRONICLES|2 CHRONICLES|C0 FA B4 FA D6 BE CF C2|历代志下
15|EZRA|EZRA|D2 D4 CB B9 C0 AD BC C7|以斯拉记
16|NEHEMIAH|NEHEMIAH|C4 E1 CF A3 C3 D7 BC C7|尼希米记
17|ESTHER|ESTHER|D2 D4 CB B9 CC FB BC C7|以斯帖记
18|JOB|JOB|D4 BC B2 AE BC C7|约伯记
19|PSALMS|PSALMS|CA AB C6 AA BE ED|诗篇卷
20|PROVERBS|PROVERBS|F3 F0 D1 D4|箴言
21|ECCLESIASTES|ECCLESIASTES|B4 AB B5 C0 CA E9|传道书
22|SONGOFSOLOMON|SONGOFSOLOMON|D1 C5 B8 E8|雅歌
23|ISAIAH|ISAIAH|D2 D4 C8 FC D1 C7 CA E9|以赛亚书
24|JEREMIAH|JEREMIAH|D2 AE C0 FB C3 D7 CA E9|耶利米书
25|LAMENTATIONS|LAMENTATIONS|D2 AE C0 FB C3 D7 B0 A7|耶利米哀
26|EZEKIEL|EZEKIEL|D2 D4 CE F7 BD E1 CA E9|以西结书
27|DANIEL|DANIEL|B5 AB D2 D4 C0 ED CA E9|但以理书
28|HOSEA|HOSEA|BA CE CE F7 B0 A2 CA E9|何西阿书
29|JOEL|JOEL|D4 BC E7 ED CA E9|约珥书
30|AMOS|AMOS|B0 A2 C4 A6 CB BE CA E9|阿摩司书
31|OBADIAH|OBADIAH|B6 ED B0 CD B5 D7 D1 C7 CA E9|俄巴底亚书
32|JONAH|JONAH|D4 BC C4 C3 CA E9|约拿书
33|MICAH|MICAH|C3 D6 E5 C8 CA E9|弥迦书
34|NAHUM|NAHUM|C4 C7 BA E8 CA E9|那鸿书
35|HABAKKUK|HABAKKUK|B9 FE B0 CD B9 C8 CA E9|哈巴谷书
36|ZEPHANIAH|ZEPHANIAH|CE F7 B7 AC D1 C5 CA E9|西番雅书
37|HAGGAI|HAGGAI|B9 FE B8 C3 CA E9|哈该书
38|ZECHARIAH|ZECHARIAH|C8 F6 E5 C8 C0 FB D1 C7|撒迦利亚
39|MALACHI|MALACHI|C2 EA C0 AD BB F9 CA E9|玛拉基书
40|MATTHEW|MATTHEW|C2 ED CC AB B8 A3 D2 F4|马太福音
41|Mark|MARK|C2 ED BF C9 B8 A3 D2 F4|马可福音
42|LUKE|LUKE|C2 B7 BC D3 B8 A3 D2 F4|路加福音
43|JOHN|JOHN|D4 BC BA B2 B8 A3 D2 F4|约翰福音
44|ACTS|ACTS|CA B9 CD BD D0 D0 B4 AB|使徒行传
45|ROMANS|ROMANS|C2 DE C2 ED CA E9|罗马书
46|ICORINTHIANS|1 CORINTHIANS|B8 E7 C1 D6 B6 E0 C7 B0 CA E9|哥林多前书
47|IICORINTHIANS|2 CORINTHIANS|B8 E7 C1 D6 B6 E0 BA F3 CA E9|哥林多后书
48|GALATIANS|GALATIANS|BC D3 C0 AD CC AB CA E9|加拉太书
49|EPHESIANS|EPHESIANS|D2 D4 B8 A5 CB F9 CA E9|以弗所书
50|PHILIPPIANS|PHILIPPIANS|EB E8 C1 A2 B1 C8 CA E9|腓立比书
51|COLOSSIANS|COLOSSIANS|B8 E8 C2 DE CE F7 CA E9|歌罗西书
52|ITHESSALONIANS|1 THESSALONIANS|CC FB C2 DE C4 E1 E5 C8 C7 B0 CA E9|帖罗尼迦前书
53|IITHESSALONIANS|2 THESSALONIANS|CC FB C2 DE C4 E1 E5 C8 BA F3 CA E9|帖罗尼迦后书
54|ITIMOTHY|1 TIMOTHY|CC E1 C4 A6 CC AB C7 B0 CA E9|提摩太前书
55|IITIMOTHY|2 TIMOTHY|CC E1 C4 A6 CC AB BA F3 CA E9|提摩太后书
56|TITUS|TITUS|CC E1 B6 E0 CA E9|提多书
57|PHILEMON|PHILEMON|EB E8 C0 FB C3 C5 CA E9|腓利门书
58|HEBREWS|HEBREWS|CF A3 B2 AE C0 B4 CA E9|希伯来书
59|JAMES|JAMES|D1 C5 B8 F7 CA E9|雅各书
60|IPETER|1 PETER|B1 CB B5 C3 C7 B0 CA E9|彼得前书
61|IIPETER|2 PETER|B1 CB B5 C3 BA F3 CA E9|彼得后书
62|IJOHN|1 JOHN|D4 BC BA B2 D2 BB CA E9|约翰一书
63|IIJOHN|2 JOHN|D4 BC BA B2 B6 FE CA E9|约翰二书
64|IIIJOHN|3 JOHN|D4 BC BA B2 C8 FD CA E9|约翰三书
65|JUDE|JUDE|D3 CC B4 F3 CA E9|犹大书
66|REVELATION|REVELATION|C6 F4 CA BE C2 BC|启示录
"""

# The 23 interface words: English, Chinese.
CWORDS = [
    ("NO WORD", "无"),
    ("CANCEL", "取消"),
    ("OK", "确定"),
    ("NO", "否"),
    ("FILE", "文件"),
    ("SYSTEM", "系统"),
    ("HELP", "帮助"),
    ("CHOOSE", "选取"),
    ("BIBLE", "圣经"),
    ("JESUS CHRIST", "耶稣基督"),
    ("LORD", "主"),
    ("CHAPTER", "章"),
    ("PAGE", "页"),
    ("EXIT", "退出"),
    ("PRINT", "打印"),
    ("FIND", "找"),
    ("WORD", "字"),
    ("SENTENCE", "句"),
    ("ABOUT", "关于"),
    ("VERSE", "节"),
    ("2-SIDED", "双面"),
    ("PAPER", "纸"),
    ("PRINTER", "打印机"),
]
# The words' new characters take the codes from 201 in order of first appearance, the entries
# taken in this order: CANCEL and OK come before the "NO WORD" placeholder (entry 0 shows code
# 205, OK codes 203 and 204).
CWORD_ORDER = [1, 2, 0] + list(range(3, 23))

# Codes as stored that the tables must reproduce.
EXAMPLES_BOOKS = {1: [0x5E, 0x5F, 0x60], 2: [0x61, 0x62, 0x63, 0x64], 7: [0x6E, 0x6F],
                  66: [0xC6, 0xC7, 0xC8]}
EXAMPLES_CWORD = {0: [0xCD], 2: [0xCB, 0xCC], 22: [0xDE, 0xDF, 0xE9]}

CGLYPH_FIRST = 94
CGLYPH_LAST = 233


def parse_books():
    books = []
    for line in BOOKS_TEXT.splitlines():
        ordinal, ident, english, gbhex, chars = line.split("|")
        gb = bytes.fromhex(gbhex.replace(" ", ""))
        if gb.decode("gb2312") != chars:
            fail("book %s: GB2312 bytes %s do not spell %s" % (ident, gbhex, chars))
        if not english or len(english) > 15 or not 4 <= len(gb) <= 12:
            fail("book %s: name sizes out of range" % ident)
        books.append((int(ordinal), ident, english, gb, chars))
    if [b[0] for b in books] != list(range(1, 67)):
        fail("the book table must list ordinals 1..66 in order")
    return books


def gb_rowcol(ch):
    b = ch.encode("gb2312")
    if len(b) != 2:
        fail("%s is not a two-byte GB2312 character" % ch)
    return b[0] - 0xA0, b[1] - 0xA0


def assign_codes(books):
    """Gives every distinct Chinese character a glyph code from 94 up: first the book names in
    book order, then the interface words in CWORD_ORDER."""
    codes = {}
    for _, _, _, _, chars in books:
        for ch in chars:
            codes.setdefault(ch, CGLYPH_FIRST + len(codes))
    if CGLYPH_FIRST + len(codes) - 1 != 200:
        fail("the book names should use codes 94..200, not up to %d" % (93 + len(codes)))
    for i in CWORD_ORDER:
        for ch in CWORDS[i][1]:
            codes.setdefault(ch, CGLYPH_FIRST + len(codes))
    if CGLYPH_FIRST + len(codes) - 1 != CGLYPH_LAST:
        fail("the Chinese characters should take codes 94..233, not up to %d" %
             (93 + len(codes)))
    for ordinal, want in EXAMPLES_BOOKS.items():
        got = [codes[c] for c in books[ordinal - 1][4]]
        if got != want:
            fail("book %d has codes %s, wants %s" % (ordinal, got, want))
    for i, want in EXAMPLES_CWORD.items():
        got = [codes[c] for c in CWORDS[i][1]]
        if got != want:
            fail("CWord %d has codes %s, wants %s" % (i, got, want))
    for english, chinese in CWORDS:
        if not 1 <= len(chinese) <= 4 or len(english) > 15:
            fail("CWord %s: sizes out of range" % english)
    return codes


# --------------------------------------------------------------------------------------------
# Source font readers

def read_unifont(path):
    glyphs = {}
    with open(path, encoding="ascii") as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            cp, hexbits = line.split(":")
            glyphs[int(cp, 16)] = hexbits
    return glyphs


def unifont_rows(glyphs, cp):
    """Rows of a unifont glyph as lists of 0/1, 16 rows of 8 or 16 pixels."""
    if cp not in glyphs:
        fail("unifont has no glyph for U+%04X" % cp)
    h = glyphs[cp]
    digits = len(h) // 16
    width = digits * 4
    rows = []
    for y in range(16):
        v = int(h[y * digits:(y + 1) * digits], 16)
        rows.append([(v >> (width - 1 - x)) & 1 for x in range(width)])
    return rows


class Psf:
    """A PC console font (PSF 1 or 2) with its Unicode table. `primary` maps a code point to
    the glyph whose own character it is (the first entry of the glyph's list); other entries
    are stand-ins for characters the font lacks and are not used here."""

    def __init__(self, path):
        d = gzip.open(path).read()
        self.primary = {}
        if d[:2] == b"\x36\x04":
            mode, self.height = d[2], d[3]
            self.width = 8
            count = 512 if mode & 1 else 256
            if not mode & 2:
                fail("%s has no Unicode table" % path)
            self.bytes_per_glyph = self.height
            self.data = d[4:4 + count * self.height]
            p = 4 + count * self.height
            for i in range(count):
                first = True
                while True:
                    u = struct.unpack("<H", d[p:p + 2])[0]
                    p += 2
                    if u == 0xFFFF:
                        break
                    if u == 0xFFFE:  # sequences follow; none of them is a single character
                        first = False
                        continue
                    if first:
                        self.primary.setdefault(u, i)
                        first = False
        elif d[:4] == b"\x72\xb5\x4a\x86":
            _, hsize, flags, count, bpg, self.height, self.width = struct.unpack("<7I", d[4:32])
            if not flags & 1:
                fail("%s has no Unicode table" % path)
            self.bytes_per_glyph = bpg
            self.data = d[hsize:hsize + count * bpg]
            p = hsize + count * bpg
            for i in range(count):
                entry = bytearray()
                while d[p] != 0xFF:
                    entry.append(d[p])
                    p += 1
                p += 1
                singles = bytes(entry).split(b"\xfe")[0].decode("utf-8")
                if singles:
                    self.primary.setdefault(ord(singles[0]), i)
        else:
            fail("%s is not a console font" % path)

    def rows(self, cp):
        if cp not in self.primary:
            fail("console font has no glyph of its own for U+%04X" % cp)
        i = self.primary[cp]
        rb = (self.width + 7) // 8
        g = self.data[i * self.bytes_per_glyph:(i + 1) * self.bytes_per_glyph]
        return [[(g[y * rb + x // 8] >> (7 - x % 8)) & 1 for x in range(self.width)]
                for y in range(self.height)]


# --------------------------------------------------------------------------------------------
# Glyph helpers: a glyph is a list of rows, each a list of 0/1 pixels.

def art(rows, height, width, top=0):
    """A glyph drawn as strings of '#' and '.', placed from row `top` of a blank cell."""
    g = [[0] * width for _ in range(height)]
    for y, line in enumerate(rows):
        if top + y >= height or len(line) > width:
            fail("hand-drawn glyph %r does not fit %dx%d" % (rows, width, height))
        for x, c in enumerate(line):
            if c not in "#.":
                fail("bad pixel %r in %r" % (c, rows))
            g[top + y][x] = 1 if c == "#" else 0
    return g


def blank(height, width):
    return [[0] * width for _ in range(height)]


def ink_columns(g):
    cols = [x for row in g for x, b in enumerate(row) if b]
    return (min(cols), max(cols)) if cols else None


def ink_rows(g):
    rows = [y for y, row in enumerate(g) if any(row)]
    return (min(rows), max(rows)) if rows else None


def shift_left(g, n):
    return [row[n:] + [0] * n for row in g]


def place(src, height, width, dy, dx):
    """Copies src into a blank height x width cell at offset (dy, dx); ink must stay inside."""
    g = blank(height, width)
    for y, row in enumerate(src):
        for x, b in enumerate(row):
            if b:
                ty, tx = y + dy, x + dx
                if not (0 <= ty < height and 0 <= tx < width):
                    fail("glyph ink falls outside its %dx%d cell" % (width, height))
                g[ty][tx] = 1
    return g


def pack(g, bytewidth):
    out = []
    for row in g:
        for b in range(bytewidth):
            v = 0
            for x in range(8):
                px = b * 8 + x
                if px < len(row) and row[px]:
                    v |= 0x80 >> x
            out.append(v)
    return out


def make_block(name, height, fontwidth, first, last, top, base, bottom, bytewidth, widths,
               glyphs, size):
    """A font block: the 10-byte header (whose last byte, the byte width, is also the width of
    code 0), the widths of codes 1..255, then the glyphs first..last."""
    if widths[0] != bytewidth:
        fail("%s: width of code 0 must be the byte width" % name)
    header = [0x54, 0x52, height, fontwidth, first, last, top, base, bottom, bytewidth]
    block = header + list(widths[1:])
    for c in range(first, last + 1):
        g = glyphs[c]
        if len(g) != height or any(len(r) != bytewidth * 8 for r in g):
            fail("%s: glyph %d has the wrong shape" % (name, c))
        block += pack(g, bytewidth)
    if len(block) != size:
        fail("%s: block is %d bytes, wants %d" % (name, len(block), size))
    return block


# --------------------------------------------------------------------------------------------
# The Chinese glyph font

def build_pgcfnt(codes, unifont):
    height, width = 17, 16
    glyphs = {c: blank(height, width) for c in range(32, 256)}
    # ASCII "!".."]": unifont's 8x16 glyphs, centred in the 16-pixel cell.
    for c in range(33, 94):
        src = unifont_rows(unifont, c)
        if len(src[0]) != 8:
            fail("unifont U+%04X is not 8 pixels wide" % c)
        glyphs[c] = place(src, height, width, 0, 4)
    for ch, code in codes.items():
        src = unifont_rows(unifont, ord(ch))
        if len(src[0]) != 16:
            fail("unifont %s is not 16 pixels wide" % ch)
        # The cell keeps column 15 free; a glyph that uses it moves left when it can.
        cols = ink_columns(src)
        if cols is None:
            fail("unifont glyph of %s is empty" % ch)
        dx = -1 if cols[1] == 15 else 0
        if cols[1] == 15 and cols[0] == 0:
            fail("unifont glyph of %s spans all 16 columns and cannot keep column 15 free" % ch)
        glyphs[code] = place(src, height, width, 0, dx)
    for c, g in glyphs.items():
        r = ink_rows(g)
        k = ink_columns(g)
        if r is not None and (r[1] > 15 or k[1] > 14):
            fail("pgcfnt glyph %d has ink outside rows 0..15, columns 0..14" % c)
        has_ink = r is not None
        if has_ink != (33 <= c <= CGLYPH_LAST):
            fail("pgcfnt glyph %d should %s ink" % (c, "have" if not has_ink else "not have"))
    widths = [2] + [0] * 31 + [16] * 224
    return make_block("pgcfnt", height, 16, 32, 255, 0, 14, 17, 2, widths, glyphs, 7881)


# --------------------------------------------------------------------------------------------
# The built-in fonts

# FONT07CP: 6 x 7 cells, capitals on rows 1..5, x-height rows 2..5, ascenders from row 0,
# descenders on row 6. Each glyph is (top row, rows). The advance is the ink's right edge
# plus one column of space; a glyph that should keep space before it starts further right.
FONT07CP_ART = {
    28: (1, ["..#..", ".###.", "#####", ".###.", "..#.."]),
    29: (0, ["##", "##"]),
    30: (2, ["....#", "...#.", "#.#..", ".#..."]),
    31: (3, ["#.#"]),
    "!": (1, [".#", ".#", ".#", "..", ".#"]),
    '"': (1, ["#.#", "#.#"]),
    "#": (1, [".#.#.", "#####", ".#.#.", "#####", ".#.#."]),
    "$": (0, ["..#..", ".####", "#.#..", ".###.", "..#.#", "####.", "..#.."]),
    "%": (1, ["##..#", "##.#.", "..#..", ".#.##", "#..##"]),
    "&": (1, [".#...", "#.#..", ".#.#.", "#..#.", ".##.#"]),
    "'": (1, ["#", "#"]),
    "(": (1, [".#", "#.", "#.", "#.", ".#"]),
    ")": (1, ["#.", ".#", ".#", ".#", "#."]),
    "*": (1, ["#.#", ".#.", "#.#"]),
    "+": (2, [".#.", "###", ".#."]),
    ",": (5, [".#", "#."]),
    "-": (3, ["###"]),
    ".": (5, ["#"]),
    "/": (1, ["..#", "..#", ".#.", "#..", "#.."]),
    "0": (1, [".##.", "#..#", "#..#", "#..#", ".##."]),
    "1": (1, [".#.", "##.", ".#.", ".#.", "###"]),
    "2": (1, ["###.", "...#", ".##.", "#...", "####"]),
    "3": (1, ["###.", "...#", ".##.", "...#", "###."]),
    "4": (1, ["#..#", "#..#", "####", "...#", "...#"]),
    "5": (1, ["####", "#...", "###.", "...#", "###."]),
    "6": (1, [".##.", "#...", "###.", "#..#", ".##."]),
    "7": (1, ["####", "...#", "..#.", ".#..", ".#.."]),
    "8": (1, [".##.", "#..#", ".##.", "#..#", ".##."]),
    "9": (1, [".##.", "#..#", ".###", "...#", ".##."]),
    ":": (2, ["#", ".", ".", "#"]),
    ";": (2, [".#", "..", "..", ".#", "#."]),
    "<": (1, ["..#", ".#.", "#..", ".#.", "..#"]),
    "=": (2, ["###", "...", "###"]),
    ">": (1, ["#..", ".#.", "..#", ".#.", "#.."]),
    "?": (1, ["###.", "...#", ".##.", "....", ".#.."]),
    "@": (1, [".###.", "#.#.#", "#.###", "#....", ".###."]),
    "A": (1, [".##.", "#..#", "####", "#..#", "#..#"]),
    "B": (1, ["###.", "#..#", "###.", "#..#", "###."]),
    "C": (1, [".###", "#...", "#...", "#...", ".###"]),
    "D": (1, ["###.", "#..#", "#..#", "#..#", "###."]),
    "E": (1, ["####", "#...", "###.", "#...", "####"]),
    "F": (1, ["####", "#...", "###.", "#...", "#..."]),
    "G": (1, [".###", "#...", "#.##", "#..#", ".###"]),
    "H": (1, ["#..#", "#..#", "####", "#..#", "#..#"]),
    "I": (1, ["###", ".#.", ".#.", ".#.", "###"]),
    "J": (1, ["...#", "...#", "...#", "#..#", ".##."]),
    "K": (1, ["#..#", "#.#.", "##..", "#.#.", "#..#"]),
    "L": (1, ["#...", "#...", "#...", "#...", "####"]),
    "M": (1, ["#...#", "##.##", "#.#.#", "#...#", "#...#"]),
    "N": (1, ["#..#", "##.#", "#.##", "#..#", "#..#"]),
    "O": (1, [".###.", "#...#", "#...#", "#...#", ".###."]),
    "P": (1, ["###.", "#..#", "###.", "#...", "#..."]),
    "Q": (1, [".###.", "#...#", "#...#", "#..#.", ".##.#"]),
    "R": (1, ["###.", "#..#", "###.", "#.#.", "#..#"]),
    "S": (1, [".###", "#...", ".##.", "...#", "###."]),
    "T": (1, ["#####", "..#..", "..#..", "..#..", "..#.."]),
    "U": (1, ["#..#", "#..#", "#..#", "#..#", ".##."]),
    "V": (1, ["#...#", "#...#", "#...#", ".#.#.", "..#.."]),
    "W": (1, ["#...#", "#...#", "#.#.#", "##.##", "#...#"]),
    "X": (1, ["#...#", ".#.#.", "..#..", ".#.#.", "#...#"]),
    "Y": (1, ["#...#", ".#.#.", "..#..", "..#..", "..#.."]),
    "Z": (1, ["####", "..#.", ".#..", "#...", "####"]),
    "[": (1, ["##", "#.", "#.", "#.", "##"]),
    "\\": (1, ["#..", "#..", ".#.", "..#", "..#"]),
    "]": (1, ["##", ".#", ".#", ".#", "##"]),
    "^": (1, [".#.", "#.#"]),
    "_": (6, ["####"]),
    "`": (1, ["#.", ".#"]),
    "a": (2, [".###", "#..#", "#.##", ".#.#"]),
    "b": (0, ["#...", "#...", "###.", "#..#", "#..#", "###."]),
    "c": (2, [".###", "#...", "#...", ".###"]),
    "d": (0, ["...#", "...#", ".###", "#..#", "#..#", ".###"]),
    "e": (2, [".##.", "####", "#...", ".###"]),
    "f": (0, [".##", "#..", "###", "#..", "#..", "#.."]),
    "g": (2, [".###", "#..#", ".###", "...#", ".##."]),
    "h": (0, ["#...", "#...", "###.", "#..#", "#..#", "#..#"]),
    "i": (0, ["#", ".", "#", "#", "#", "#"]),
    "j": (0, ["..#", "...", "..#", "..#", "..#", "..#", "##."]),
    "k": (0, ["#...", "#...", "#.#.", "##..", "#.#.", "#..#"]),
    "l": (0, ["#.", "#.", "#.", "#.", "#.", ".#"]),
    "m": (2, ["##.#.", "#.#.#", "#.#.#", "#.#.#"]),
    "n": (2, ["###.", "#..#", "#..#", "#..#"]),
    "o": (2, [".##.", "#..#", "#..#", ".##."]),
    "p": (2, ["###.", "#..#", "#..#", "###.", "#..."]),
    "q": (2, [".###", "#..#", "#..#", ".###", "...#"]),
    "r": (2, ["#.##", "##..", "#...", "#..."]),
    "s": (2, [".###", "##..", "..##", "###."]),
    "t": (1, [".#.", "###", ".#.", ".#.", ".##"]),
    "u": (2, ["#..#", "#..#", "#..#", ".###"]),
    "v": (2, ["#.#", "#.#", "#.#", ".#."]),
    "w": (2, ["#...#", "#...#", "#.#.#", ".#.#."]),
    "x": (2, ["#..#", ".##.", ".##.", "#..#"]),
    "y": (2, ["#..#", "#..#", ".###", "...#", ".##."]),
    "z": (2, ["####", "..#.", ".#..", "####"]),
    "{": (1, [".##", ".#.", "#..", ".#.", ".##"]),
    "|": (0, ["#", "#", "#", "#", "#", "#", "#"]),
    "}": (1, ["##.", ".#.", "..#", ".#.", "##."]),
    "~": (2, [".#.#", "#.#."]),
}

# FONT14's symbols (capitals on rows 1..9).
FONT14_SYMBOLS = {
    28: (2, ["...#...", "..###..", ".#####.", "#######", ".#####.", "..###..", "...#..."]),
    29: (0, ["####", "####", "####", "####"]),
    30: (5, ["......#", ".....#.", "#...#..", ".#.#...", "..#...."]),
    31: (5, ["##.##"]),
}

# F8x8bold's symbols (capitals on rows 0..6), in the two-pixel strokes of the font.
F8X8_SYMBOLS = {
    28: (0, ["...#...", "..###..", ".#####.", "#######", ".#####.", "..###..", "...#..."]),
    29: (0, ["###", "###", "###"]),
    30: (1, [".....##", "....##.", "##.##..", ".###...", "..#...."]),
    31: (3, ["##.##"]),
}

# Code page 437 glyphs that the console fonts lack, hold scrambled (their Greek letters sit in
# the wrong glyph slots) or draw in thin strokes, drawn here in the font's style.
CP437_HAND = {
    0x9E: ["####....", "##.##.#.", "##.#####", "####..#.", "##....#.", "##....##", "##......",
           "........"],                                                               # ₧
    0xA9: ["........", "........", "........", "#######.", "##......", "##......", "........",
           "........"],                                                               # ⌐
    0xE0: ["........", "........", ".###.##.", "##.###..", "##..#...", "##.###..", ".###.##.",
           "........"],                                                               # α
    0xE2: ["#######.", "##...##.", "##......", "##......", "##......", "##......", "##......",
           "........"],                                                               # Γ
    0xE3: ["........", "#######.", ".##.##..", ".##.##..", ".##.##..", ".##.##..", ".##.##..",
           "........"],                                                               # π
    0xE4: ["#######.", "##...##.", ".##.....", "..##....", ".##.....", "##...##.", "#######.",
           "........"],                                                               # Σ
    0xE5: ["........", "........", ".######.", "##.##...", "##.##...", "##.##...", ".###....",
           "........"],                                                               # σ
    0xE7: ["........", ".###.##.", "##.###..", "...##...", "...##...", "...##...", "...##...",
           "........"],                                                               # τ
    0xE8: ["######..", "..##....", ".####...", "##..##..", "##..##..", ".####...", "..##....",
           "######.."],                                                               # Φ
    0xE9: ["..###...", ".##.##..", "##...##.", "#######.", "##...##.", ".##.##..", "..###...",
           "........"],                                                               # Θ
    0xEA: ["..###...", ".##.##..", "##...##.", "##...##.", ".##.##..", ".##.##..", "###.###.",
           "........"],                                                               # Ω
    0xEB: ["..####..", ".##.....", "..##....", ".#####..", "##..##..", "##..##..", ".####...",
           "........"],                                                               # δ
    0xEC: ["........", "........", ".##.##..", "##.#.##.", "##.#.##.", ".##.##..", "........",
           "........"],                                                               # ∞
    0xED: [".....##.", "....##..", ".######.", "##.##.##", "##.##.##", ".######.", ".##.....",
           "##......"],                                                               # φ
    0xEE: ["..###...", ".##.....", "##......", "#####...", "##......", ".##.....", "..###...",
           "........"],                                                               # ε
    0xEF: [".####...", "##..##..", "##..##..", "##..##..", "##..##..", "##..##..", "##..##..",
           "........"],                                                               # ∩
    0xF0: ["........", "######..", "........", "######..", "........", "######..", "........",
           "........"],                                                               # ≡
    0xF4: ["....###.", "...##.##", "...##.##", "...##...", "...##...", "...##...", "...##...",
           "...##..."],                                                               # ⌠
    0xF5: ["...##...", "...##...", "...##...", "...##...", "...##...", "##.##...", "##.##...",
           ".###...."],                                                               # ⌡
    0xF7: ["........", ".###.##.", "##.###..", "........", ".###.##.", "##.###..", "........",
           "........"],                                                               # ≈
    0xFB: ["....####", "....##..", "....##..", "....##..", "###.##..", ".##.##..", "..####..",
           "...###.."],                                                               # √
    0xFC: ["##.##...", ".##.##..", ".##.##..", ".##.##..", "........", "........", "........",
           "........"],                                                               # ⁿ
}

# Box drawing characters that join single and double lines, in the font's stroke positions:
# a single vertical on columns 3-4, double verticals on 2-3 and 5-6, a single horizontal on
# row 4, double horizontals on rows 2 and 4.
_SV = "...##..."
_DV = "..##.##."
_NO = "........"
CP437_HAND.update({
    0xB5: [_SV, _SV, "#####...", _SV, "#####...", _SV, _SV, _SV],                  # ╡
    0xB6: [_DV, _DV, _DV, _DV, "####.##.", _DV, _DV, _DV],                           # ╢
    0xB7: [_NO, _NO, _NO, _NO, "#######.", _DV, _DV, _DV],                           # ╖
    0xB8: [_NO, _NO, "#####...", _SV, "#####...", _SV, _SV, _SV],                  # ╕
    0xBD: [_DV, _DV, _DV, _DV, "#######.", _NO, _NO, _NO],                           # ╜
    0xBE: [_SV, _SV, "#####...", _SV, "#####...", _NO, _NO, _NO],                  # ╛
    0xC6: [_SV, _SV, "...#####", _SV, "...#####", _SV, _SV, _SV],                  # ╞
    0xC7: [_DV, _DV, _DV, _DV, "..##.###", _DV, _DV, _DV],                           # ╟
    0xCF: [_SV, _SV, "########", _NO, "########", _NO, _NO, _NO],                  # ╧
    0xD0: [_DV, _DV, _DV, _DV, "########", _NO, _NO, _NO],                           # ╨
    0xD1: [_NO, _NO, "########", _NO, "########", _SV, _SV, _SV],                  # ╤
    0xD2: [_NO, _NO, _NO, _NO, "########", _DV, _DV, _DV],                           # ╥
    0xD3: [_DV, _DV, _DV, _DV, "..######", _NO, _NO, _NO],                           # ╙
    0xD4: [_SV, _SV, "...#####", _SV, "...#####", _NO, _NO, _NO],                  # ╘
    0xD5: [_NO, _NO, "...#####", _SV, "...#####", _SV, _SV, _SV],                  # ╒
    0xD6: [_NO, _NO, _NO, _NO, "..######", _DV, _DV, _DV],                           # ╓
    0xD7: [_DV, _DV, _DV, _DV, "########", _DV, _DV, _DV],                           # ╫
    0xD8: [_SV, _SV, "########", _SV, "########", _SV, _SV, _SV],                  # ╪
})


def build_font07cp():
    height, width = 7, 8
    glyphs = {c: blank(height, width) for c in range(28, 127)}
    widths = [0] * 256
    widths[0] = 1
    for key, (top, rows) in FONT07CP_ART.items():
        c = key if isinstance(key, int) else ord(key)
        g = art(rows, height, 6, top)
        glyphs[c] = [r + [0, 0] for r in g]
    for c in range(28, 127):
        if c != 32 and c not in [k if isinstance(k, int) else ord(k) for k in FONT07CP_ART]:
            fail("FONT07CP has no glyph for %d" % c)
        cols = ink_columns(glyphs[c])
        widths[c] = 3 if c == 32 else cols[1] + 2
    return make_block("FONT07CP", height, 6, 28, 126, 1, 5, 6, 1, widths, glyphs, 958)


def build_font14(fixed13):
    """FONT14 from the 8x13 console font: its capitals stand on rows 2..10 with descenders to
    row 12, so dropping its empty first row puts them on rows 1..9 of the 14-row cell.
    Each glyph moves to the left edge so that proportional text is evenly spaced."""
    if fixed13.height != 13 or fixed13.width != 8:
        fail("Uni2-Fixed13 is not an 8x13 font")
    height = 14
    glyphs = {}
    widths = [0] * 256
    widths[0] = 1
    for c in range(32, 127):
        src = fixed13.rows(c)
        if any(src[0]):
            fail("FONT14: source glyph %d has ink in its first row" % c)
        g = src[1:] + [[0] * 8, [0] * 8]
        cols = ink_columns(g)
        if cols is None:
            widths[c] = 4
        else:
            g = shift_left(g, cols[0])
            widths[c] = min(8, cols[1] - cols[0] + 2)
        glyphs[c] = g
    for c, (top, rows) in FONT14_SYMBOLS.items():
        glyphs[c] = art(rows, height, 8, top)
        widths[c] = ink_columns(glyphs[c])[1] + 2
    return make_block("FONT14", height, 8, 28, 126, 1, 9, 11, 1, widths, glyphs, 1651)


def build_f8x8bold(vga8, boxes):
    """F8x8bold from the 8x8 console fonts, in their own cell positions (it is the font of fixed
    spacing); code page 437's upper half through Unicode."""
    if vga8.height != 8 or boxes.height != 8:
        fail("the VGA8 fonts are not 8 rows high")
    height = 8
    glyphs = {}
    widths = [0] * 256
    widths[0] = 1
    for c in range(32, 256):
        if c in CP437_HAND:
            g = art(CP437_HAND[c], height, 8)
        else:
            cp = 0x2302 if c == 127 else ord(bytes([c]).decode("cp437"))
            if cp in vga8.primary:
                g = vga8.rows(cp)
            elif cp in boxes.primary:
                g = boxes.rows(cp)
            else:
                fail("F8x8bold: no glyph for code %d (U+%04X)" % (c, cp))
        glyphs[c] = g
        if c >= 127:
            widths[c] = 8
        else:
            cols = ink_columns(g)
            widths[c] = 4 if cols is None else min(8, cols[1] + 2)
    for c, (top, rows) in F8X8_SYMBOLS.items():
        glyphs[c] = art(rows, height, 8, top)
        widths[c] = min(8, ink_columns(glyphs[c])[1] + 2)
    return make_block("F8x8bold", height, 8, 28, 255, 0, 6, 7, 1, widths, glyphs, 2089)


def check_builtin(name, block):
    """Every glyph keeps its ink on the rows that line spacing reserves (to FontBottom) and
    inside its advance."""
    height, fontwidth, first, last, bottom = block[2], block[3], block[4], block[5], block[8]
    for c in range(first, last + 1):
        off = 265 + (c - first) * height
        rows = block[off:off + height]
        ink = [y for y, v in enumerate(rows) if v]
        width = block[9 + c]
        if c != 32 and c < 127 and not ink:
            fail("%s: glyph %d is empty" % (name, c))
        if ink and max(ink) > bottom:
            fail("%s: glyph %d has ink below FontBottom" % (name, c))
        right = max((7 - (v & -v).bit_length() + 1 for v in rows if v), default=-1)
        if width > fontwidth or (width and right >= width):
            fail("%s: glyph %d does not fit its width %d" % (name, c, width))


# --------------------------------------------------------------------------------------------
# C++ output

def hexbytes(bs):
    return ", ".join("0x%02X" % b for b in bs)


def cpp_string_bytes(bs):
    return "{" + hexbytes(bs) + "}"


def char_comment(c):
    if 33 <= c <= 126:
        return "'%s'" % chr(c)
    if 128 <= c <= 255:
        return bytes([c]).decode("cp437")
    return ""


HEADER_COMMON = """\
// Generated by tools/genfonts.py; do not edit (see tools/README.md to regenerate).
"""


def gen_pgcwords(books, codes):
    chars_by_code = sorted(codes.items(), key=lambda kv: kv[1])
    out = [HEADER_COMMON, """\
// The Bible name tables: English names, Chinese names as glyph codes of the Chinese glyph
// font (codes 94..200 for the books' characters in order of first appearance, 201..233 for
// the interface words' new characters), and the books' names in GB2312.

#include "app/pgcwords.h"

#include <initializer_list>
#include <string_view>

namespace pane {

namespace {

// A table string built at compile time from text or from glyph codes.
constexpr BibleName Text(std::string_view s) {
  BibleName p;
  p.bytes[0] = static_cast<uint8_t>(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) p.bytes[i + 1] = static_cast<uint8_t>(s[i]);
  return p;
}

constexpr BibleName Codes(std::initializer_list<uint8_t> codes) {
  BibleName p;
  p.bytes[0] = static_cast<uint8_t>(codes.size());
  std::size_t i = 1;
  for (uint8_t c : codes) p.bytes[i++] = c;
  return p;
}

constexpr LangNames Row(BibleName english_name, BibleName chinese_name) {
  return LangNames{{english_name, chinese_name}};
}

}  // namespace

// clang-format off
constexpr std::array<LangNames, REVELATION + 1> bbname = {{
    Row(Text(""), Text("")),  // COVER
"""]
    for ordinal, ident, english, gb, chars in books:
        cs = [codes[c] for c in chars]
        out.append('    Row(Text("%s"), Codes(%s)),  // %s %s\n' %
                   (english, cpp_string_bytes(cs), ident, chars))
    out.append("}};\n\nconstexpr std::array<LangNames, CWordHi + 1> CWord = {{\n")
    for i, (english, chinese) in enumerate(CWORDS):
        cs = [codes[c] for c in chinese]
        out.append('    Row(Text("%s"), Codes(%s)),  // %d %s\n' %
                   (english, cpp_string_bytes(cs), i, chinese))
    out.append("}};\n\nconstexpr std::array<GBChar, CGlyphCount> CGlyphChar = {{\n")
    for ch, code in chars_by_code:
        r, c = gb_rowcol(ch)
        out.append("    {%d, %d},  // %d (0x%02X) %s GB2312 %02X %02X\n" %
                   (r, c, code, code, ch, r + 0xA0, c + 0xA0))
    out.append("""\
}};
// clang-format on

std::array<BibleName, REVELATION + 1> cbbname;

namespace {

// The books' names in GB2312, two bytes a character, in book order.
// clang-format off
constexpr std::array<BibleName, REVELATION> kGBNames = {{
""")
    for ordinal, ident, english, gb, chars in books:
        out.append("    Codes(%s),  // %s %s\n" % (cpp_string_bytes(gb), ident, chars))
    out.append("""\
}};
// clang-format on

}  // namespace

void pgcwordsInit() {
  cbbname[COVER] = BibleName();
  for (int b = GENESIS; b <= REVELATION; ++b) cbbname[b] = kGBNames[b - GENESIS];
}

}  // namespace pane
""")
    return "".join(out)


def gen_pgcfont(block, codes):
    code_char = {code: ch for ch, code in codes.items()}
    out = [HEADER_COMMON, """\
// The Chinese glyph font: header, widths and 224 glyphs of 16 x 17 pixels (2 bytes a row).
//
// Pixels of the ASCII glyphs (33..93) and the Chinese glyphs (94..233) come from GNU Unifont,
// Debian package unifont %s, file /usr/share/unifont/unifont.hex. GNU Unifont is
// dual-licensed by its authors (GPL-2+ with the GNU font embedding exception, and the SIL
// Open Font License 1.1); this project carries the glyphs under the SIL Open Font License,
// version 1.1, whose text and Unifont's copyright lines are in src/app/LICENSE.glyphs.
// Copyright 1998- Jungshik Shin, 1998-2014 Roman Czyborra, 2004-2013 Qianqian Fang,
// 2005 Luis Alejandro Gonzalez Miranda, 2007-2019 Paul Hardy, 2013-2014 Andrew Miller,
// 2017-2019 David Corbett, 2018 Johnnie Weaver, and the other contributors to GNU Unifont.

#include "app/pgcfont.h"

#include "platform/core/Memory.h"
#include "platform/core/Runtime.h"

namespace pane {

// clang-format off
const uint8_t pgcfntData[pgcfntSize + pgcfntPadding] = {
    // header: "TR", height 17, width 16, codes 32..255, top 0, base 14, bottom 17, 2 bytes a row
    %s,
    // widths of codes 1..255
""" % (MADE_FROM["unifont"], hexbytes(block[:10]))]
    for i in range(10, 265, 16):
        out.append("    %s,\n" % hexbytes(block[i:min(i + 16, 265)]))
    for c in range(32, 256):
        off = 265 + (c - 32) * 34
        g = block[off:off + 34]
        if c in code_char:
            ch = code_char[c]
            r, k = gb_rowcol(ch)
            what = "%s GB2312 %02X %02X" % (ch, r + 0xA0, k + 0xA0)
        else:
            what = char_comment(c) or "blank"
        out.append("    // %d (0x%02X) %s\n" % (c, c, what))
        out.append("    %s,\n    %s,\n" % (hexbytes(g[:17]), hexbytes(g[17:])))
    out.append("""\
    // stored padding
    %s,
    %s,
};
// clang-format on

std::array<GBChar, 256> gbmap;
fontptr pgcfnt;

namespace {
// The block's place in the program's static data, made once per machine: in the machine
// with serial g_placedIn.
FarPtr g_at;
uint32_t g_placedIn = 0;
}  // namespace

void pgcfontInit() {
  for (GBChar& g : gbmap) g = GBChar{};
  gbmap[32] = GBChar{1, 1};  // the ideographic space
  for (int c = 33; c <= 93; ++c) gbmap[c] = GBChar{3, static_cast<uint8_t>(c)};
  for (int c = CGlyphFirst; c <= CGlyphLast; ++c) gbmap[c] = CGlyphChar[c - CGlyphFirst];
  if (g_placedIn != MachineSerial()) {
    g_at = AllocStatic(sizeof pgcfntData, 16);
    g_placedIn = MachineSerial();
  }
  // The block and its padding as the program carries them, also after a change.
  Mem().Write(g_at.Linear(), pgcfntData, sizeof pgcfntData);
  pgcfnt = g_at;
}

}  // namespace pane
""" % (hexbytes([0] * 17), hexbytes([0] * 17)))
    return "".join(out)


def gen_fontdata(blocks):
    out = [HEADER_COMMON, """\
// The built-in fonts as font blocks, back to back.
//
// FONT07CP and the symbols at codes 28..31 of all three fonts are drawn in tools/genfonts.py.
// FONT14's other pixels come from the console font Uni2-Fixed13.psf.gz, F8x8bold's from
// Uni2-VGA8.psf.gz and, for the double-line box drawing characters, FullGreek-VGA8.psf.gz
// (Debian package console-setup-linux %s, /usr/share/consolefonts); %d of F8x8bold's
// code page 437 glyphs that those fonts lack, hold scrambled or draw in thin strokes are
// drawn in the tool.
// Licence, as /usr/share/doc/console-setup-linux/copyright states: "All console fonts are
// public domain by nature."

#include "text/PaneFontData.h"

namespace pane {

// clang-format off
const uint8_t PaneFontBlocks[PaneFontBlocksSize] = {
""" % (MADE_FROM["console-setup-linux"], len(CP437_HAND))]
    for name, block in blocks:
        height, first, last = block[2], block[4], block[5]
        out.append("    // ---- %s: %d bytes\n" % (name, len(block)))
        out.append("    // header: \"TR\", height %d, width %d, codes %d..%d, top %d, base %d, "
                   "bottom %d, %d byte a row\n" % tuple(block[2:10]))
        out.append("    %s,\n" % hexbytes(block[:10]))
        out.append("    // widths of codes 1..255\n")
        for i in range(10, 265, 16):
            out.append("    %s,\n" % hexbytes(block[i:min(i + 16, 265)]))
        for c in range(first, last + 1):
            off = 265 + (c - first) * height
            out.append("    %s,  // %d %s\n" % (hexbytes(block[off:off + height]), c,
                                                char_comment(c)))
    out.append("""\
};
// clang-format on

}  // namespace pane
""")
    return "".join(out).replace(" \n", "\n")


# --------------------------------------------------------------------------------------------

def installed_version(pkg):
    try:
        r = subprocess.run(["dpkg-query", "-W", "-f", "${Version}", pkg],
                           capture_output=True, text=True, check=False)
        return r.stdout.strip() if r.returncode == 0 else None
    except OSError:
        return None


def generate():
    books = parse_books()
    codes = assign_codes(books)
    unifont = read_unifont(UNIFONT_HEX)
    pgc = build_pgcfnt(codes, unifont)
    f07 = build_font07cp()
    f14 = build_font14(Psf(FIXED13))
    f88 = build_f8x8bold(Psf(VGA8), Psf(VGA8_BOXES))
    blocks = [("FONT07CP", f07), ("FONT14", f14), ("F8x8bold", f88)]
    for name, block in blocks:
        check_builtin(name, block)
    return {
        "src/app/pgcwords.cpp": gen_pgcwords(books, codes),
        "src/app/pgcfont.cpp": gen_pgcfont(pgc, codes),
        "src/text/PaneFontData.cpp": gen_fontdata(blocks),
    }


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--check", action="store_true",
                    help="compare with the files in the tree instead of writing them")
    ap.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                    help="the source tree (default: the one this tool is in)")
    args = ap.parse_args()

    missing = [p for p in SOURCES if not os.path.exists(p)]
    if missing:
        print("genfonts: source fonts not installed: %s\n"
              "  apt-get install unifont console-setup-linux" % ", ".join(missing),
              file=sys.stderr)
        return 3
    for pkg, version in MADE_FROM.items():
        have = installed_version(pkg)
        if have and have != version:
            print("genfonts: note: %s %s is installed, the files were made from %s" %
                  (pkg, have, version), file=sys.stderr)
    try:
        files = generate()
    except GenError as e:
        print("genfonts: error: %s" % e, file=sys.stderr)
        return 2

    changed = []
    for rel, text in files.items():
        path = os.path.join(args.root, rel)
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old == text:
            continue
        changed.append(rel)
        if not args.check:
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    if args.check:
        for rel in changed:
            print("genfonts: %s differs from what the sources give" % rel, file=sys.stderr)
        return 1 if changed else 0
    for rel in changed:
        print("genfonts: wrote %s" % rel)
    return 0


if __name__ == "__main__":
    sys.exit(main())

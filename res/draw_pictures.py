#!/usr/bin/env python3
"""Draws the window pictures as PNG files: python3 draw_pictures.py [FOLDER]

background.png  160 x 160 RGB: gradient, wave, frame, see-through corners,
                close mark
console.png     100 x 100 RGBA: an opened dual-screen handheld
header.png      48 x 48 RGBA: the same console, small (options header, icon)
NAME@2x.png     each of the three at twice the size, for screens at 150 % and
                more: the gradient and the console drawn anew, the frame, the
                corners and the close mark as blocks of 2 x 2, so the window
                keeps exactly its shape
icons/          ndstolvane-SIZE.png, the console as the application icon in the
                sizes of the hicolor icon theme (16 to 256)
windows/        ndstolvane.ico, the programs' icon for the Windows build: the
                console drawn anew at each size Windows shows (taskbar, title
                bar, Explorer's views) and stored as PNG images (the Windows
                window reads the same PNG files as the Linux one);
                setup-side.bmp 164 x 314 and setup-side@2x.bmp, the picture
                beside the installer's last page, at 100 % and 200 %

Only the standard library is used, so the pictures can be redrawn anywhere.
"""
import math
import os
import struct
import sys
import zlib

FUCHSIA = (255, 0, 255)
ICON_SIZES = (16, 32, 48, 64, 128, 256)  # CMakeLists.txt installs each one
# Windows' small icon (title bar, lists) at 100, 125, 150 and 200 % is 16, 20,
# 24 and 32 pixels, its large one (taskbar, desktop) 32, 40, 48 and 64;
# Explorer's largest view takes 256.
WINDOWS_ICON_SIZES = (16, 20, 24, 32, 40, 48, 64, 256)


def write_png(path, width, height, rows, alpha):
    """rows: list of rows, each a list of (r, g, b[, a]) tuples."""
    with open(path, "wb") as f:
        f.write(png_bytes(width, height, rows, alpha))


def png_bytes(width, height, rows, alpha):
    raw = bytearray()
    for row in rows:
        raw.append(0)
        for px in row:
            raw.extend(px[:4] if alpha else px[:3])

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    colour_type = 6 if alpha else 2
    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    return png


def write_ico(path, images):
    """An icon of PNG images, as Windows takes them since Vista; images:
    (size, PNG bytes) pairs. A size of 256 is written as 0."""
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, data = b"", b""
    for size, png in images:
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(png), offset)
        offset += len(png)
        data += png
    with open(path, "wb") as f:
        f.write(header + entries + data)


def write_bmp(path, width, height, rows):
    """A 24-bit Windows bitmap, as the installer takes its pictures."""
    stride = (width * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(rows):  # bottom row first
        line = bytearray()
        for r, g, b in row:
            line.extend((b, g, r))
        data.extend(line + b"\0" * (stride - len(line)))
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(data), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def background(scale=1):
    """The background at scale times 160 pixels square."""
    logical = 160
    size = logical * scale
    top, bottom = (205, 224, 240), (120, 160, 196)
    band = (232, 242, 250)
    rows = []
    for y in range(size):
        row = []
        ly = (y + 0.5) / scale - 0.5  # the row in pixels of the 160 square
        for x in range(size):
            lx = (x + 0.5) / scale - 0.5
            c = mix(top, bottom, ly / (logical - 1))
            # A lighter band with a wave across the middle.
            wave = 80 + 10 * math.sin(lx / logical * 2 * math.pi)
            d = abs(ly - wave)
            if d < 14:
                c = mix(c, band, (1 - d / 14) * 0.8)
            crest = 92 + 6 * math.sin(lx / logical * 2 * math.pi + 1.2)
            if abs(ly - crest) < 1.2:
                c = mix(c, (255, 255, 255), 0.6)
            row.append(c)
        rows.append(row)

    def block(x, y, colour):  # one pixel of the 160 square
        for dy in range(scale):
            for dx in range(scale):
                rows[y * scale + dy][x * scale + dx] = colour

    for i in range(logical):  # one-pixel black frame
        for x, y in ((i, 0), (i, logical - 1), (0, i), (logical - 1, i)):
            block(x, y, (0, 0, 0))
    for cx, cy, dx, dy in ((0, 0, 1, 1), (159, 0, -1, 1), (0, 159, 1, -1), (159, 159, -1, -1)):
        for x, y in ((cx, cy), (cx + dx, cy), (cx, cy + dy)):  # see-through corners
            block(x, y, FUCHSIA)
    for k in range(5):  # the close mark: two strokes crossing at (154, 5)
        block(152 + k, 3 + k, (40, 80, 200))
        block(156 - k, 3 + k, (40, 80, 200))
    return size, rows


def setup_side(scale=1):
    """The installer's side picture at scale times 164 x 314: the window's
    gradient and wave upright, the console near the top."""
    width, height = 164 * scale, 314 * scale
    top, bottom = (205, 224, 240), (120, 160, 196)
    band = (232, 242, 250)
    rows = []
    for y in range(height):
        ly = (y + 0.5) / scale - 0.5
        row = []
        for x in range(width):
            lx = (x + 0.5) / scale - 0.5
            c = mix(top, bottom, ly / 313)
            wave = 200 + 14 * math.sin(lx / 164 * 2 * math.pi)
            d = abs(ly - wave)
            if d < 18:
                c = mix(c, band, (1 - d / 18) * 0.8)
            crest = 215 + 8 * math.sin(lx / 164 * 2 * math.pi + 1.2)
            if abs(ly - crest) < 1.2:
                c = mix(c, (255, 255, 255), 0.6)
            row.append(c)
        rows.append(row)
    side = 120 * scale
    left, top_edge = (width - side) // 2, 40 * scale
    for y, line in enumerate(console(side)):
        for x, (r, g, b, a) in enumerate(line):
            if a:
                under = rows[top_edge + y][left + x]
                rows[top_edge + y][left + x] = mix(under, (r, g, b), a / 255)
    return width, height, rows


def rounded_rect(px, py, x0, y0, x1, y1, r):
    """Whether point (px, py) lies in the rounded rectangle."""
    if px < x0 or px > x1 or py < y0 or py > y1:
        return False
    cx = min(max(px, x0 + r), x1 - r)
    cy = min(max(py, y0 + r), y1 - r)
    return (px - cx) ** 2 + (py - cy) ** 2 <= r * r


def console(size):
    """An opened white handheld with two orange screens, supersampled."""
    s = size / 100.0
    shapes = [  # drawn in order; later shapes cover earlier ones
        # upper lid, hinge, lower half
        ((22, 6, 78, 47, 6), (236, 238, 242)),
        ((24, 45, 76, 52, 2), (190, 194, 202)),
        ((18, 50, 82, 94, 7), (244, 245, 248)),
        # screen bezels and screens
        ((30, 12, 70, 41, 2), (60, 62, 70)),
        ((32, 14, 68, 39, 1), (255, 150, 40)),
        ((32, 58, 68, 85, 2), (60, 62, 70)),
        ((34, 60, 66, 83, 1), (255, 170, 60)),
        # buttons
        ((72, 62, 77, 67, 2.5), (120, 130, 150)),
        ((72, 72, 77, 77, 2.5), (120, 130, 150)),
        ((22, 64, 28, 70, 1), (120, 130, 150)),
    ]
    outline = (70, 74, 84)
    n = 4  # samples per axis
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(n):
                for sx in range(n):
                    px = (x + (sx + 0.5) / n) / s
                    py = (y + (sy + 0.5) / n) / s
                    colour = None
                    for (x0, y0, x1, y1, r), c in shapes[:3]:
                        # a thin outline around the body parts
                        if rounded_rect(px, py, x0 - 0.8, y0 - 0.8, x1 + 0.8, y1 + 0.8, r + 0.8):
                            colour = outline
                    for (x0, y0, x1, y1, r), c in shapes:
                        if rounded_rect(px, py, x0, y0, x1, y1, r):
                            colour = c
                    if colour is not None:
                        if colour[0] == 255 and colour[2] < 100:  # light on the screens
                            colour = mix(colour, (255, 220, 150), max(0.0, 1 - (py % 40) / 30) * 0.3)
                        for i in range(3):
                            acc[i] += colour[i]
                        acc[3] += 1
            if acc[3]:
                row.append(tuple(int(acc[i] / acc[3]) for i in range(3))
                           + (int(255 * acc[3] / (n * n)),))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    for scale, suffix in ((1, ""), (2, "@2x")):
        size, rows = background(scale)
        write_png(os.path.join(out, "background%s.png" % suffix), size, size, rows, alpha=False)
        for name, side in (("console", 100), ("header", 48)):
            write_png(os.path.join(out, "%s%s.png" % (name, suffix)), side * scale, side * scale,
                      console(side * scale), alpha=True)
    icons = os.path.join(out, "icons")
    os.makedirs(icons, exist_ok=True)
    for icon_size in ICON_SIZES:
        write_png(os.path.join(icons, "ndstolvane-%d.png" % icon_size), icon_size, icon_size,
                  console(icon_size), alpha=True)
    win = os.path.join(out, "windows")
    os.makedirs(win, exist_ok=True)
    for scale, suffix in ((1, ""), (2, "@2x")):
        write_bmp(os.path.join(win, "setup-side%s.bmp" % suffix), *setup_side(scale))
    # Each size drawn at that size: an image scaled from another is blurred.
    write_ico(os.path.join(win, "ndstolvane.ico"),
              [(size, png_bytes(size, size, console(size), alpha=True))
               for size in WINDOWS_ICON_SIZES])


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Renders the pictures in docs/: the showcase through every engine and through a few post
filters, each a contact sheet of half-size frames. Run after a change that alters a picture:

    python3 scripts/doc_pictures.py [build/orvex-render]
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCENE = os.path.join(ROOT, "scenes", "showcase.orx")
GAP = 4  # white pixels between the frames of a sheet

ENGINES = ["normal", "sub_sampler", "deferred", "frameless", "frameless_sub", "random_sub", "super_sampler", "raster"]
PROGRESSIVE = {"frameless", "frameless_sub", "random_sub"}
POSTS = [
    None,  # the frame as rendered
    "bloom 5,5,{1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1},180,0.8",
    "convolve 3,3,{-1,-1,-1,-1,8,-1,-1,-1,-1}",
    "greyscale",
    "invert",
    "blur 4",
]


def read_bmp(path):
    """A 24-bit bottom-up BMP as (width, height, rows of RGB bytes from the top)."""
    data = open(path, "rb").read()
    offset, = struct.unpack_from("<I", data, 10)
    width, height = struct.unpack_from("<ii", data, 18)
    stride = (3 * width + 3) & ~3
    rows = []
    for y in range(height - 1, -1, -1):
        row = data[offset + y * stride: offset + y * stride + 3 * width]
        rows.append(bytes(b for i in range(0, len(row), 3) for b in (row[i + 2], row[i + 1], row[i])))
    return width, height, rows


def half(width, height, rows):
    """Every second pixel of every second row."""
    out = [bytes(b for x in range(0, width - 1, 2) for b in row[3 * x: 3 * x + 3]) for row in rows[0:height - 1:2]]
    return width // 2, height // 2, out


def sheet(frames, columns):
    width, height = frames[0][0], frames[0][1]
    lines = (len(frames) + columns - 1) // columns
    sheet_w = columns * width + (columns - 1) * GAP
    rows = []
    for line in range(lines):
        if line:
            rows += [b"\xff" * 3 * sheet_w] * GAP
        for y in range(height):
            parts = []
            for c in range(columns):
                i = line * columns + c
                parts.append(frames[i][2][y] if i < len(frames) else b"\xff" * 3 * width)
            rows.append((b"\xff" * 3 * GAP).join(parts))
    return sheet_w, len(rows), rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + row for row in rows)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        f.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        f.write(chunk(b"IEND", b""))


def render(binary, folder, name, args, frames=1):
    out = os.path.join(folder, name + ".bmp")
    subprocess.run([binary, "--quiet", "-s", "1", "-n", str(frames), *args, "-o", out, SCENE], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return half(*read_bmp(out))


def main():
    binary = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "orvex-render")
    with tempfile.TemporaryDirectory() as folder:
        # The progressive engines build their picture over frames.
        engines = [render(binary, folder, e, ["-e", e], 30 if e in PROGRESSIVE else 1) for e in ENGINES]
        write_png(os.path.join(ROOT, "docs", "engines-showcase.png"), *sheet(engines, 4))
        posts = [render(binary, folder, "post%d" % i, ["-c", "add_post " + p] if p else []) for i, p in enumerate(POSTS)]
        write_png(os.path.join(ROOT, "docs", "post-filters.png"), *sheet(posts, 3))


if __name__ == "__main__":
    main()

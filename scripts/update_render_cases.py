#!/usr/bin/env python3
"""Rewrites the digests and pictures of the render case table.

    python3 scripts/update_render_cases.py [BUILD]      (default build/)

Renders every case of tests/fixtures/render_cases/cases.txt with BUILD/orvex-render, writes
the digest of each frame into the table and the frame as NAME.png beside it, and names the
cases whose digest changed. Look at their pictures before committing them.
"""
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CASES = os.path.join(ROOT, "tests", "fixtures", "render_cases")
TABLE = os.path.join(CASES, "cases.txt")
SIZE = ("64", "48")


def fnv1a64(data):
    h = 0xCBF29CE484222325
    for b in data:
        h = ((h ^ b) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return "%016x" % h


def render(binary, scene, engine, filters, seed, out):
    args = [binary, "--quiet", "-s", seed, "-n", "2", "-e", engine,
            "-c", "set_scene width " + SIZE[0], "-c", "set_scene height " + SIZE[1]]
    for f in filters:
        args += ["-c", "add_post " + f]
    args += ["-o", out, os.path.join(ROOT, scene)]
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
    binary = os.path.join(build, "orvex-render")
    lines, changed = [], []
    with open(TABLE) as f, tempfile.TemporaryDirectory() as tmp:
        for line in f.read().splitlines():
            if not line.strip() or line.startswith("#"):
                lines.append(line)
                continue
            name, scene, engine, post, seed, old = [c.strip() for c in line.split("|")]
            filters = [p.strip() for p in post.split(";") if p.strip()]
            frame = os.path.join(tmp, name + ".bmp")
            render(binary, scene, engine, filters, seed, frame)
            with open(frame, "rb") as bmp:
                digest = fnv1a64(bmp.read())
            render(binary, scene, engine, filters, seed, os.path.join(CASES, name + ".png"))
            if digest != old:
                changed.append(name)
            lines.append(" | ".join([name, scene, engine, post, seed, digest]).replace("|  |", "| |"))
    with open(TABLE, "w") as f:
        f.write("\n".join(lines) + "\n")
    print("render cases: %d changed%s" % (len(changed), "".join("\n  " + n for n in changed)))


if __name__ == "__main__":
    main()

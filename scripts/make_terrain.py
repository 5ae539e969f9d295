#!/usr/bin/env python3
"""Writes scenes/terrain.obj and scenes/terrain.mtl: a height-field landscape of
2 x CELLS x CELLS triangles with a lake, lit by two point lights.

The heights come from a fixed sum of waves and hills, so every run writes the same
files. Run from the repository root: python3 scripts/make_terrain.py
"""
import math
import os
import sys

CELLS = 140          # quads per side
HALF = 30.0          # the grid spans -HALF .. HALF in x and z
WATER = 0.6          # height of the lake surface

MATERIALS = """\
# Materials of terrain.obj, written by scripts/make_terrain.py.
newmtl grass
Ka 0.10 0.14 0.06
Kd 0.26 0.42 0.16
Ks 0.05 0.05 0.05
Ns 8

newmtl rock
Ka 0.12 0.11 0.10
Kd 0.50 0.45 0.40
Ks 0.15 0.15 0.15
Ns 12

newmtl snow
Ka 0.30 0.30 0.32
Kd 0.95 0.95 1.00
Ks 0.40 0.40 0.40
Ns 30

newmtl water
Ka 0.02 0.05 0.10
Kd 0.08 0.20 0.35
Ks 0.60 0.60 0.60
Ns 60

newmtl sun
Ka 0.35 0.35 0.38
Kd 2.60 2.45 2.20
Ks 1.00 1.00 0.95

newmtl sky_fill
Ka 0.10 0.10 0.12
Kd 0.50 0.60 0.85
Ks 0.00 0.00 0.00
"""


def height(x, z):
    """Ridges and hills over a basin that holds the lake near the middle."""
    h = 2.2 * math.sin(0.21 * x + 0.4) * math.cos(0.17 * z - 0.3)
    h += 1.1 * math.sin(0.47 * x - 0.31 * z + 1.7)
    h += 0.45 * math.sin(1.13 * x + 0.7) * math.sin(0.97 * z + 0.2)
    h += 0.18 * math.sin(2.9 * x - 1.3) * math.cos(2.3 * z + 0.5)
    # Mountains at the back, a basin in front of them.
    h += 11.0 * math.exp(-((x - 9.0) ** 2 + (z - 20.0) ** 2) / 60.0)
    h += 7.5 * math.exp(-((x + 13.0) ** 2 + (z - 16.0) ** 2) / 45.0)
    h -= 3.0 * math.exp(-((x - 1.0) ** 2 + (z + 2.0) ** 2) / 50.0)
    return h + 1.5


def material(hs, slope):
    top = max(hs)
    if top > 9.0 and slope < 1.6:
        return "snow"
    if slope > 0.9 or top > 7.0:
        return "rock"
    return "grass"


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    obj_path = os.path.join(root, "scenes", "terrain.obj")
    mtl_path = os.path.join(root, "scenes", "terrain.mtl")
    step = 2 * HALF / CELLS
    n = CELLS + 1
    lines = ["# A height-field landscape, written by scripts/make_terrain.py.",
             "mtllib terrain.mtl"]
    heights = []
    for j in range(n):
        z = -HALF + j * step
        for i in range(n):
            x = -HALF + i * step
            y = height(x, z)
            heights.append(y)
            lines.append("v %.4f %.4f %.4f" % (x, y, z))

    def index(i, j):
        return j * n + i + 1  # OBJ indices count from 1

    groups = {"grass": [], "rock": [], "snow": []}
    for j in range(CELLS):
        for i in range(CELLS):
            corners = [(i, j), (i, j + 1), (i + 1, j + 1), (i + 1, j)]
            hs = [heights[index(a, b) - 1] for a, b in corners]
            if max(hs) < WATER:
                continue  # under the lake surface
            slope = (max(hs) - min(hs)) / step
            # Counter-clockwise seen from above, so the normals point up.
            groups[material(hs, slope)].append(" ".join(str(index(a, b)) for a, b in corners))
    for name in ("grass", "rock", "snow"):
        lines.append("usemtl " + name)
        lines.extend("f " + f for f in groups[name])

    # The lake: one quad over the whole grid at the water line.
    base = n * n
    for x, z in ((-HALF, -HALF), (-HALF, HALF), (HALF, HALF), (HALF, -HALF)):
        lines.append("v %.4f %.4f %.4f" % (x, WATER, z))
    lines.append("usemtl water")
    lines.append("f %d %d %d %d" % (base + 1, base + 2, base + 3, base + 4))

    # Camera (position, look-at, up) and the two lights.
    lines += ["v 0.7 16 -27", "v 0.3 1 6", "vn 0 1 0",
              "c %d %d 1" % (base + 5, base + 6),
              "v -25 40 -30", "v 30 25 -20",
              "usemtl sun", "lp %d" % (base + 7),
              "usemtl sky_fill", "lp %d" % (base + 8)]

    with open(obj_path, "w", newline="\n") as f:
        f.write("\n".join(lines) + "\n")
    with open(mtl_path, "w", newline="\n") as f:
        f.write(MATERIALS)
    faces = sum(len(g) for g in groups.values())
    sys.stdout.write("%s: %d vertices, %d quads (%d triangles)\n" % (obj_path, base + 8, faces + 1, 2 * faces + 2))


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Prints the benchmark table of one bench/run.sh run as Markdown.

    summarize.py RESULTS_DIR THREADS

RESULTS_DIR holds orvex_<round>.json and embree_<round>.json (Google Benchmark JSON; also
orvex_<figure>_<round>.json and embree_<figure>_<round>.json for the figures run in a process
of their own) and
pov_<threads>_<round>.txt (POV-Ray's trace time in seconds), and window_normal_<round>.txt and
window_null_<round>.txt (bench/window_answer.sh's milliseconds). Every figure is the median
over the rounds; the ratio is orvex's median over the other's, and the target says which
ratio (or value) the figure has to reach.
"""
import glob
import json
import os
import re
import statistics
import sys

# Suffixes Google Benchmark appends to a registered name.
SUFFIX = re.compile(r"(/manual_time|/real_time|/iterations:\d+)+$")


def read_rounds(results, program):
    """{figure name: [one value dict per round]} from the program's JSON files."""
    runs = {}
    for path in sorted(glob.glob(os.path.join(results, program + "_*.json"))):
        with open(path) as f:
            try:
                report = json.load(f)
            except json.JSONDecodeError as e:
                sys.exit(f"summarize.py: {path} is not Google Benchmark JSON: {e}")
        for b in report.get("benchmarks", []):
            if b.get("error_occurred") or b.get("run_type", "iteration") != "iteration":
                continue
            runs.setdefault(SUFFIX.sub("", b["name"]), []).append(b)
    return runs


def median(runs, name, key):
    values = [b[key] for b in runs.get(name, []) if key in b]
    return statistics.median(values) if values else None


def pov_median(results, threads):
    values = []
    for path in glob.glob(os.path.join(results, f"pov_{threads}_*.txt")):
        text = open(path).read().strip()
        if text:
            values.append(float(text) * 1e3)
    return statistics.median(values) if values else None


def fall(runs, small, large):
    """How many times faster the small mesh's rays are than the large one's."""
    a, b = median(runs, small, "rays_per_s"), median(runs, large, "rays_per_s")
    return a / b if a and b else None


def speed_up(runs, name, threads):
    """How many times faster the figure runs on its threads than on one."""
    one, many = median(runs, name.replace(threads, "threads:1", 1), "ms"), median(runs, name, "ms")
    return one / many if one and many else None


def embree_frame_ms(embree, mesh, side, threads):
    """Embree's bare primary rays of a side x side frame plus one shadow ray per hit, in ms."""
    primary = f"primary/{mesh}/{side}/{threads}"
    rps, hit_frac = median(embree, primary, "rays_per_s"), median(embree, primary, "hit_frac")
    shadow_rps = median(embree, f"shadow/{mesh}/{side}/{threads}", "rays_per_s")
    if not (rps and shadow_rps) or hit_frac is None:
        return None
    rays = side * side
    return (rays / rps + rays * hit_frac / shadow_rps) * 1e3


def window_answer_ms(results, engine):
    """The median of window_<engine>_<round>.txt (ms from Escape to the program's exit), or None."""
    values = []
    for path in glob.glob(os.path.join(results, f"window_{engine}_*.txt")):
        text = open(path).read().strip()
        if text:
            values.append(float(text))
    return statistics.median(values) if values else None


def fmt(value, scale=1.0):
    if value is None:
        return "-"
    v = value * scale
    return f"{v:.3g}" if abs(v) < 100 else f"{v:.0f}"


class Table:
    def __init__(self):
        self.rows = []

    def add(self, figure, orvex, other_name, other, target=None, meets=None, scale=1.0):
        ratio = orvex / other if orvex is not None and other else None
        verdict = "" if target is None else ("-" if ratio is None else ("met" if meets(ratio) else "NOT met"))
        self.rows.append((figure, fmt(orvex, scale), other_name, fmt(other, scale), fmt(ratio),
                          target or "", verdict))

    def print(self):
        head = ("figure", "orvex", "vs", "other", "orvex/other", "target", "met?")
        print("| " + " | ".join(head) + " |")
        print("|" + "---|" * len(head))
        for row in self.rows:
            print("| " + " | ".join(row) + " |")


# The engines' frame times against the normal engine's on the same scene, at one thread
# and at all: the grid engines must pay off, the super sampler stay near its nine samples.
SMOOTH_SCENES = ("showcase", "test.orx", "terrain", "materials")
ENGINE_SCENES = SMOOTH_SCENES + ("r1", "100k")


def engine_limit(engine, where):
    if where not in ENGINE_SCENES:
        return None
    if engine == "sub_sampler":
        return 0.5 if where in SMOOTH_SCENES else 1.0
    return {"deferred": 1.0, "super_sampler": 10.0}.get(engine)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    results, all_threads = sys.argv[1], int(sys.argv[2])
    orvex = read_rounds(results, "orvex")
    embree = read_rounds(results, "embree")
    table = Table()
    at_least = lambda limit: (lambda r: r >= limit)
    at_most = lambda limit: (lambda r: r <= limit)

    for name in orvex:  # in the order the figures ran
        parts = name.split("/")
        figure = parts[0]
        label = " ".join(parts[1:])
        if figure == "build":
            target = at_all = None
            if parts[1] == "1M" or parts[1] == "10M":
                target, at_all = "<= 1", at_most(1.0)
            ms = median(orvex, name, "ms")
            table.add(f"build {label} (ms)", ms, "Embree high",
                      median(embree, name.replace("build", "build_high", 1), "ms"), target, at_all)
            if parts[1] != "10M":  # Embree builds the big mesh at high quality only
                table.add(f"build {label} (ms)", ms, "Embree medium",
                          median(embree, name.replace("build", "build_medium", 1), "ms"))
        elif figure == "build_duplicates":
            table.add(f"build {label} of one duplicated triangle (ms)", median(orvex, name, "ms"), "mesh build",
                      median(orvex, name.replace("build_duplicates", "build", 1), "ms"))
        elif figure in ("primary", "shadow"):
            table.add(f"{figure} {label} (Mrays/s)", median(orvex, name, "rays_per_s"), "Embree",
                      median(embree, name, "rays_per_s"), ">= 1", at_least(1.0), scale=1e-6)
            # Both programs trace the same rays at the same mesh: a different share of hits
            # means one of them did not see the mesh, and its figure says nothing.
            key = "hit_frac" if figure == "primary" else "occluded_frac"
            mine, theirs = median(orvex, name, key), median(embree, name, key)
            if mine is not None and theirs is not None and abs(mine - theirs) > 1e-3:
                table.rows.append((f"{figure} {label}: share of rays that hit (the figure above is void)",
                                   fmt(mine), "Embree", fmt(theirs), "-", "the same", "NOT met"))
            if figure == "primary" and parts[1] == "1M" and parts[-1] == "threads:1":
                # How far one thread's speed falls from the smallest mesh to the largest.
                small = name.replace("/1M/", "/10k/", 1)
                what = f"primary 10k over 1M {' '.join(parts[2:])} (x)"
                table.add(what, fall(orvex, small, name), "1.6x", 1.6, "<= 1", at_most(1.0))
                table.add(what, fall(orvex, small, name), "Embree's own", fall(embree, small, name))
        elif figure == "obj_read":
            mbs = median(orvex, name, "MB_per_s")
            table.add(f"OBJ read {label} (MB/s; target >= 100)", mbs, "100 MB/s", 100.0, ">= 1", at_least(1.0))
        elif figure == "memory":
            table.add(f"resident memory {label} (bytes/triangle)", median(orvex, name, "bytes_per_tri"), "200 bytes",
                      200.0, "<= 1", at_most(1.0))
            table.add(f"load_scene {label} (ms)", median(orvex, name, "load_ms"), "", None)
        elif figure == "first_build":
            table.add(f"first build of a process {label} (ms)", median(orvex, name, "ms"), "Embree's first",
                      median(embree, name, "ms"), "<= 1", at_most(1.0))
        elif figure == "big":
            # Opening the big mesh: orvex's load and first frame, Embree's plain read and build.
            for counter, what, target, limit in (
                    ("peak_bytes_per_tri", "peak resident (bytes/triangle)", "<= 1.2", 1.2),
                    ("bytes_per_tri", "resident after the first frame (bytes/triangle)", "<= 1.5", 1.5),
                    ("first_frame_ms", "read to first frame (ms)", "<= 1", 1.0)):
                table.add(f"{label} mesh: {what}", median(orvex, name, counter), "Embree read + build",
                          median(embree, name, counter), target, at_most(limit))
            table.add(f"{label} mesh: load_scene, its build included (ms)", median(orvex, name, "load_ms"), "Embree's read alone",
                      median(embree, name, "read_ms"))
        elif figure == "r1":
            threads = int(parts[1].split(":")[1])
            ms = median(orvex, name, "real_time")
            # Ten times POV-Ray's speed with all threads, three times with one.
            limit = 0.1 if threads == all_threads else 1 / 3
            table.add(f"r1 frame {label} (ms)", ms, "POV-Ray trace", pov_median(results, threads),
                      f"<= {limit:.3g}", at_most(limit))
            if threads == all_threads:
                table.add(f"r1 frames per second {label}", 1e3 / ms if ms else None, "100 fps", 100.0,
                          ">= 1", at_least(1.0))
        elif figure == "model":
            # model/100k/plain and model/100k/shaded: the shaded one against the plain one.
            kind = parts[2]
            plain = name.replace("/shaded", "/plain", 1)
            for counter, what in (("load_ms", "load (ms)"), ("bytes_per_tri", "resident (bytes/triangle)"),
                                  ("ms", "frame, all threads (ms)")):
                value = median(orvex, name, counter)
                base = None if kind == "plain" else median(orvex, plain, counter)
                table.add(f"model {label} {what}", value, "plain" if base is not None else "", base)
        elif figure == "showcase":
            # showcase/640 (its own 640 x 480) and showcase/1080 (1920 x 1080).
            ms = median(orvex, name, "real_time")
            table.add(f"showcase frame {label} (ms)", ms, "", None)
            if parts[-1] != f"threads:{all_threads}":
                continue
            fps = 20.0 if parts[1] == "640" else 15.0
            table.add(f"showcase frames per second {label}", 1e3 / ms if ms else None, f"{fps:g} fps", fps, ">= 1",
                      at_least(1.0))
            if parts[1] == "1080":
                small = median(orvex, name.replace("/1080/", "/640/", 1), "real_time")
                table.add(f"showcase frame 1080 over 640 x 480 {parts[-1]} (x; 6.75 x the pixels)",
                          ms / small if ms and small else None, "7 x", 7.0, "<= 1", at_most(1.0))
                table.add("showcase 1080: memory beside the picture (bytes/pixel)",
                          median(orvex, name, "bytes_per_pixel"), "64 bytes", 64.0, "<= 1", at_most(1.0))
        elif figure == "engine":
            # engine/NAME/SCENE/SIDE/threads:N against the normal engine on the same frame.
            engine, where, threads = parts[1], parts[2], parts[-1]
            ms = median(orvex, name, "ms")
            normal = median(orvex, name.replace(f"engine/{engine}/", "engine/normal/", 1), "ms")
            target = meets = None
            limit = engine_limit(engine, where)
            if limit is not None:
                target, meets = f"<= {limit:g}", at_most(limit)
            elif engine == "raster" and where == "1M" and threads == "threads:1":
                target, meets = "<= 0.18", at_most(0.18)  # a preview: kept from growing
            table.add(f"engine {label} (ms)", ms, "normal", None if engine == "normal" else normal, target, meets)
            if limit is not None and threads == f"threads:{all_threads}":
                # The engine's own gain from all threads against the normal engine's gain.
                normal_all = name.replace(f"engine/{engine}/", "engine/normal/", 1)
                gain, normal_gain = speed_up(orvex, name, threads), speed_up(orvex, normal_all, threads)
                table.add(f"engine {engine} {where}: speed-up on {all_threads} threads (x)", gain, "normal's",
                          normal_gain, ">= 0.7", at_least(0.7))
            if engine == "sub_sampler" and where == "floor7":
                floor0 = median(orvex, name.replace("/floor7/", "/floor0/", 1), "ms")
                table.add(f"engine {label}: the floor as object 7 (ms)", ms, "as object 0", floor0, "<= 1.1",
                          at_most(1.1))
            if engine == "normal" and where in ("100k", "1M") and threads == f"threads:{all_threads}":
                side = int(parts[3])
                table.add(f"whole frame {label} (ms)", ms, "Embree primary + shadow",
                          embree_frame_ms(embree, where, side, threads), "<= 1", at_most(1.0))
    # The frame's share of the Escape-to-exit time: the exit's own cost at that size apart.
    during, idle = window_answer_ms(results, "normal"), window_answer_ms(results, "null")
    table.add("window: Escape to exit during a long frame (ms)", during, "no frame rendered", idle)
    added = during - idle if during is not None and idle is not None else None
    table.add("window: what the frame adds to it (ms)", added, "100 ms", 100.0, "<= 1", at_most(1.0))
    table.print()


if __name__ == "__main__":
    main()

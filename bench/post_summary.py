#!/usr/bin/env python3
"""Prints post_bench's figures as a Markdown table.

    post_summary.py POST_JSON...

Each POST_JSON is one post_bench run (Google Benchmark JSON); every figure is the median
over the runs. Per filter, frame side and thread count: milliseconds, the ratio to a plain
copy of the frame at the same side and threads, and for the filters OpenCV also runs, the
ratio of OpenCV's time to orvex's (orvex's speed as a fraction of OpenCV's). The
per-pixel filters have a target: within 3 x the copy.
"""
import json
import re
import statistics
import sys

PER_PIXEL = ("greyscale", "invert", "hilight", "blend")
NAME = re.compile(r"^(copy|post|opencv)/(?:([^/]+)/)?(\d+)/threads:(\d+)")


def main(paths):
    times = {}
    for path in paths:
        with open(path) as f:
            for b in json.load(f).get("benchmarks", []):
                m = NAME.match(b["name"])
                if not m or b.get("error_occurred") or b.get("run_type", "iteration") != "iteration":
                    continue
                kind, label, side, threads = m.groups()
                key = (kind, label or "", int(side), int(threads))
                times.setdefault(key, []).append(b["real_time"])  # in ms: the figures' unit
    ms = {k: statistics.median(v) for k, v in times.items()}
    print("| filter | side | threads | ms | x copy | speed vs OpenCV filter2D | target | met? |")
    print("|---|---|---|---|---|---|---|---|")
    for (kind, label, side, threads), t in sorted(ms.items(), key=lambda kv: (kv[0][2], kv[0][3], kv[0][0] != "copy")):
        if kind == "opencv":
            continue
        copy = ms.get(("copy", "", side, threads))
        cv = ms.get(("opencv", label, side, threads))
        ratio = f"{t / copy:.1f}" if copy and kind == "post" else ""
        versus = f"{cv / t:.2f} (OpenCV {cv:.3f} ms)" if cv else ""
        target = verdict = ""
        if label in PER_PIXEL:
            target, verdict = "<= 3 x copy", ("met" if copy and t / copy <= 3 else "NOT met")
        print(f"| {label or 'frame copy'} | {side} | {threads} | {t:.3f} | {ratio} | {versus} | {target} | {verdict} |")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    main(sys.argv[1:])

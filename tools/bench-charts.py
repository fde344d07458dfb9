#!/usr/bin/python3
"""Charts of how the benchmarks' cost grows, from Google Benchmark's JSON output."""
import json
import re
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

UNIT = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


def median_runs(path):
    """Every benchmark's median repetition (by time): its time in ms and its counters."""
    with open(path) as f:
        data = json.load(f)
    repetitions = {}
    for run in data["benchmarks"]:
        if run.get("run_type") != "iteration" or run.get("error_occurred"):
            continue
        name = re.sub(r"/(repeats|iterations|min_time):[^/]*", "", run["run_name"])
        ms = run["real_time"] * UNIT[run["time_unit"]]
        repetitions.setdefault(name, []).append(dict(run, ms=ms))
    runs = {}
    for name, found in repetitions.items():
        found.sort(key=lambda r: r["ms"])
        runs[name] = found[(len(found) - 1) // 2]
    return runs, data.get("context", {})


def series(runs, pattern):
    """(argument, run) of every run whose name matches pattern, by argument."""
    points = []
    for name, run in runs.items():
        m = re.fullmatch(pattern, name)
        if m:
            points.append((int(m.group(1)), run))
    return sorted(points, key=lambda p: p[0])


def chart(path, title, xlabel, ylabel, lines):
    fig, ax = plt.subplots(figsize=(6.4, 4.0), dpi=100)
    for label, xs, ys in lines:
        if xs:
            ax.plot(xs, ys, marker="o", label=label)
    ax.set_title(title)
    ax.set_xlabel(xlabel)
    ax.set_ylabel(ylabel)
    ax.set_ylim(bottom=0)
    ax.grid(True, alpha=0.3)
    if len(lines) > 1:
        ax.legend()
    fig.tight_layout()
    fig.savefig(path)
    plt.close(fig)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: bench-charts.py RESULTS.json DIR")
    runs, _ = median_runs(sys.argv[1])
    out = sys.argv[2]

    pick = series(runs, r"BM_PickPass/(\d+)/manual_time")
    chart(f"{out}/chart-frame.png", "Frame and pick pass", "objects", "ms",
          [("frame", [n for n, _ in pick], [r["baseline_ms"] for _, r in pick]),
           ("pick pass", [n for n, _ in pick], [r["measured_ms"] for _, r in pick])])

    peer = series(runs, r"BM_FrameAgainstOsg/(\d+)/manual_time")
    if peer:
        chart(f"{out}/chart-osg.png", "Frame of lit cubes: stagehost (wand in view) and OpenSceneGraph",
              "cubes", "ms",
              [("stagehost frame", [n for n, _ in peer], [r["measured_ms"] for _, r in peer]),
               ("OpenSceneGraph frame", [n for n, _ in peer], [r["baseline_ms"] for _, r in peer])])

    read = series(runs, r"BM_ScenarioSize/(\d+)")
    chart(f"{out}/chart-reading.png", "Reading a scenario (first read)", "objects", "ms",
          [("read", [n for n, _ in read], [r["ms"] for _, r in read])])

    threads = series(runs, r"BM_RenderThreads/(\d+)/real_time")
    chart(f"{out}/chart-threads.png", "Frames of 1,000 objects, all rendering threads together",
          "rendering threads", "frames per second",
          [("fps", [n for n, _ in threads], [n * 1e3 / r["ms"] for n, r in threads])])

    dem = series(runs, r"BM_DemSize/(\d+)")
    chart(f"{out}/chart-dem.png", "Loading a DEM file (with line feeds)", "file size (MB)", "ms",
          [("load", [r["file_MB"] for _, r in dem], [r["ms"] for _, r in dem])])

    missing = [n for n, s in (("pick", pick), ("reading", read), ("threads", threads),
                              ("dem", dem)) if not s]
    if missing:
        sys.exit("no runs for: " + ", ".join(missing))


if __name__ == "__main__":
    main()

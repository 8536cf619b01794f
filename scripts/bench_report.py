"""Prints one line per figure from Google Benchmark JSON files, one file per benchmark program.

Medians of the repetitions are read. A benchmark's time is a figure, and so is each of its counters whose name ends
in a unit (_ms, _ns, _MB). Beside a figure X the benchmark may set these counters, which its line prints:
- "X.vs": its yardstick, measured in the same run, alternately with the figure;
- "X.ratio": the ratio of the figure to its yardstick measured in the run (else the medians' ratio is printed);
- "X.goal": the most the figure may be;
- "X.ratio.goal": the most the ratio may be.
For the time, X is "time" and these values are in seconds. A figure without a yardstick or a goal says so.
"""
import json
import os
import re
import sys

SCALE = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
UNITS = ("_ms", "_ns", "_MB")
# What the run name repeats of the benchmark's registration.
NOISE = re.compile(r"/(iterations:\d+|repeats:\d+|min_time:[0-9.]+|manual_time|real_time)")


def medians(path):
    """The median run of each benchmark in the file (its only run when it was not repeated)."""
    runs = {}
    with open(path, encoding="utf-8") as f:
        for b in json.load(f).get("benchmarks", []):
            name = b["run_name"]
            if b.get("error_occurred"):
                runs[name] = dict(b, failed=True)
            elif b.get("run_type") != "aggregate":
                runs.setdefault(name, b)
            elif b.get("aggregate_name") == "median" and not runs.get(name, {}).get("failed"):
                runs[name] = b
    return runs


def number(value, unit=""):
    return f"{value:.4g}{' ' + unit if unit else ''}"


def figure_line(value, unit, yardstick, ratio, goal, ratio_goal):
    """The parts after the name: figure, yardstick, ratio and goal, each saying when there is none."""
    parts = [number(value, unit)]
    if yardstick is None:
        parts.append("yardstick none")
        parts.append("ratio -")
    else:
        if ratio is None:
            ratio = value / yardstick if yardstick else None
        parts.append("yardstick " + number(yardstick, unit))
        parts.append("ratio " + (f"{ratio:.2f}" if ratio is not None else "-"))
    goals = []
    if goal is not None:
        goals.append(f"at most {number(goal, unit)} {'met' if value <= goal else 'MISSED'}")
    if ratio_goal is not None:
        met = ratio is not None and ratio <= ratio_goal
        goals.append(f"ratio at most {ratio_goal:g} {'met' if met else 'MISSED'}")
    parts.append("goal " + ("; ".join(goals) if goals else "none"))
    return "  ".join(parts)


def is_figure(key, b):
    """A counter of its own (no companion of another) that has a unit, a yardstick or a goal."""
    return "." not in key and (key.endswith(UNITS) or any(key + c in b for c in (".vs", ".goal", ".ratio.goal")))


def lines(program, runs):
    for name, b in runs.items():
        shown = f"{program}: {NOISE.sub('', name)}"
        if b.get("failed"):
            yield f"{shown}  FAILED: {b.get('error_message', '')}"
            continue
        unit = b.get("time_unit", "ns")
        seconds = {k: b[k] / SCALE[unit] for k in ("time.vs", "time.goal") if k in b}
        yield f"{shown}  " + figure_line(b["real_time"], unit, seconds.get("time.vs"), b.get("time.ratio"),
                                        seconds.get("time.goal"), b.get("time.ratio.goal"))
        for key in (k for k in b if is_figure(k, b)):
            yield f"{shown} {key}  " + figure_line(b[key], "", b.get(key + ".vs"), b.get(key + ".ratio"),
                                                  b.get(key + ".goal"), b.get(key + ".ratio.goal"))


def main(paths):
    for path in paths:
        program = os.path.splitext(os.path.basename(path))[0]
        for line in lines(program, medians(path)):
            print(line)


if __name__ == "__main__":
    main(sys.argv[1:])

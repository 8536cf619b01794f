"""Prints one line per figure from Google Benchmark JSON files, one file per benchmark program.

Each figure is the median of the repetitions, but a peak-memory figure (a counter whose name begins with "peak")
is the largest: the first pass may well be the one that needs the most. A benchmark's time is a figure, and so is
each of its counters whose name ends in a unit (_ms, _ns, _MB). Beside a figure X the benchmark may set these
counters, which its line prints:
- "X.vs": its yardstick, measured in the same run, alternately with the figure;
- "X.ratio": the ratio of the figure to its yardstick measured in the run (else the figures' ratio is printed);
- "X.goal": the most the figure may be;
- "X.ratio.goal": the most the ratio may be.
For the time, X is "time" and these values are in seconds. A figure without a yardstick or a goal says so.

A benchmark fails when any repetition reports an error, or counts no work: a "rows", "items" or "registered"
counter of 0 means that the run found nothing, and its figures measured nothing. A figure that missed its goal
is named again after the last line. The script exits with 1 when a benchmark failed, else with 2 when a goal was
missed, so that a check of the work alone can tell the two apart.
"""
import json
import os
import re
import statistics
import sys

SCALE = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
UNITS = ("_ms", "_ns", "_MB")
WORK = ("rows", "items", "registered")
# What the run name repeats of the benchmark's registration.
NOISE = re.compile(r"/(iterations:\d+|repeats:\d+|min_time:[0-9.]+|manual_time|real_time)")


def repetitions(path):
    """The repetitions of each benchmark in the file, in order; a file that holds only aggregates gives its
    median as the one repetition."""
    runs, medians = {}, {}
    with open(path, encoding="utf-8") as f:
        for b in json.load(f).get("benchmarks", []):
            name = b["run_name"]
            if b.get("run_type") != "aggregate":
                runs.setdefault(name, []).append(b)
            elif b.get("aggregate_name") == "median" or b.get("error_occurred"):
                medians.setdefault(name, []).append(b)
    for name, found in medians.items():
        runs.setdefault(name, found)
    return runs


def failure(reps):
    """Why the benchmark failed, or None."""
    for index, b in enumerate(reps, 1):
        where = f" (repetition {index} of {len(reps)})" if len(reps) > 1 else ""
        if b.get("error_occurred"):
            return b.get("error_message", "") + where
        for key in WORK:
            if key in b and b[key] <= 0:
                return f"the run found nothing: {key} is 0{where}"
    return None


def combined(reps):
    """One value per field: the median of the repetitions, the largest for peak memory."""
    out = dict(reps[0])
    for key, value in reps[0].items():
        values = [b[key] for b in reps if isinstance(b.get(key), (int, float)) and not isinstance(b[key], bool)]
        if len(values) != len(reps) or isinstance(value, bool):
            continue
        out[key] = max(values) if key.startswith("peak") else statistics.median(values)
    return out


def number(value, unit=""):
    return f"{value:.4g}{' ' + unit if unit else ''}"


def figure_line(value, unit, yardstick, ratio, goal, ratio_goal):
    """The parts after the name (figure, yardstick, ratio and goal, each saying when there is none) and the goals
    missed."""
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
        goals.append((f"at most {number(goal, unit)}", value <= goal, number(value, unit)))
    if ratio_goal is not None:
        met = ratio is not None and ratio <= ratio_goal
        goals.append((f"ratio at most {ratio_goal:g}", met, f"{ratio:.2f}" if ratio is not None else "none"))
    shown = [f"{text} {'met' if met else 'MISSED'}" for text, met, _ in goals]
    parts.append("goal " + ("; ".join(shown) if shown else "none"))
    return "  ".join(parts), [f"{text}, was {was}" for text, met, was in goals if not met]


def is_figure(key, b):
    """A counter of its own (no companion of another) that has a unit, a yardstick or a goal."""
    return "." not in key and (key.endswith(UNITS) or any(key + c in b for c in (".vs", ".goal", ".ratio.goal")))


def lines(program, runs):
    """The report's lines, whether every benchmark succeeded, and the goals missed, each with its figure."""
    ok = True
    out = []
    missed = []
    for name, reps in runs.items():
        shown = f"{program}: {NOISE.sub('', name)}"
        why = failure(reps)
        if why is not None:
            out.append(f"{shown}  FAILED: {why}")
            ok = False
            continue
        b = combined(reps)
        unit = b.get("time_unit", "ns")
        seconds = {k: b[k] / SCALE[unit] for k in ("time.vs", "time.goal") if k in b}
        figures = [(shown, figure_line(b["real_time"], unit, seconds.get("time.vs"), b.get("time.ratio"),
                                       seconds.get("time.goal"), b.get("time.ratio.goal")))]
        for key in (k for k in b if is_figure(k, b)):
            figures.append((f"{shown} {key}", figure_line(b[key], "", b.get(key + ".vs"), b.get(key + ".ratio"),
                                                          b.get(key + ".goal"), b.get(key + ".ratio.goal"))))
        for figure, (text, goals) in figures:
            out.append(f"{figure}  {text}")
            missed.extend(f"{figure}: {goal}" for goal in goals)
    return out, ok, missed


def main(paths):
    ok = True
    missed = []
    for path in paths:
        program = os.path.splitext(os.path.basename(path))[0]
        found, fine, goals = lines(program, repetitions(path))
        for line in found:
            print(line)
        ok = ok and fine
        missed.extend(goals)
    if missed:
        print(f"Goals missed: {len(missed)}")
        for goal in missed:
            print(f"  {goal}")
    return 1 if not ok else 2 if missed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

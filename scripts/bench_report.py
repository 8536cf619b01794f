"""Prints one line per figure from Google Benchmark JSON files: name, figure, yardstick, ratio.

Medians of the repetitions are read. A figure finds its yardstick in one of three ways, set by the benchmark:
- its label "vs NAME": the time of the benchmark whose run name is the figure's with its leading parts
  replaced by NAME's ("vs BM_Plain" turns "BM_Fast/20/500" into "BM_Plain/20/500");
- a counter "time.vs" or "time.goal": the time measured inside the run, or a fixed goal, in its time unit;
- for a counter X, a counter "X.vs" or "X.goal" beside it.
Benchmarks that serve as another's yardstick are not figures of their own; a time with no yardstick is listed
with "-" unless its counters carry the benchmark's figures.
"""
import json
import sys

SCALE = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def medians(paths):
    runs = {}
    for path in paths:
        with open(path, encoding="utf-8") as f:
            for b in json.load(f).get("benchmarks", []):
                if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
                    continue
                if b.get("error_occurred"):
                    runs[b["run_name"]] = dict(b, failed=True)
                    continue
                runs.setdefault(b["run_name"], b)
                if b.get("aggregate_name") == "median":
                    runs[b["run_name"]] = b
    return runs


def yardstick_name(run_name, label):
    target = label[len("vs "):].split("/")
    parts = run_name.split("/")
    return "/".join(target + parts[len(target):])


def fmt(value, unit):
    return f"{value:.4g} {unit}"


def main(paths):
    runs = medians(paths)
    pairs = {}
    for name, b in runs.items():
        label = b.get("label", "")
        if label.startswith("vs "):
            pairs[name] = yardstick_name(name, label)
    yardsticks = set(pairs.values())
    lines = []
    for name, b in runs.items():
        if name in yardsticks:
            continue
        if b.get("failed"):
            lines.append((name, "FAILED: " + b.get("error_message", ""), "-", "-"))
            continue
        unit = b.get("time_unit", "ns")
        time = b["real_time"]
        counted = [k for k in b if k + ".vs" in b or k + ".goal" in b]
        other = runs.get(pairs.get(name, ""))
        if other is not None and not other.get("failed"):
            base = other["real_time"] * SCALE[other.get("time_unit", "ns")] / SCALE[unit]
            lines.append((name, fmt(time, unit), f"{fmt(base, unit)} ({other['run_name']})", time / base))
        elif name in pairs:
            lines.append((name, fmt(time, unit), f"missing: {pairs[name]}", "-"))
        elif "time.vs" in b or "time.goal" in b:
            kind = "time.vs" if "time.vs" in b else "time.goal"
            base = b[kind]
            lines.append((name, fmt(time, unit), fmt(base, unit) + (" goal" if kind == "time.goal" else ""), time / base))
        elif not counted:
            lines.append((name, fmt(time, unit), "-", "-"))
        for k in counted:
            if k == "time":
                continue
            kind = k + ".vs" if k + ".vs" in b else k + ".goal"
            goal = " goal" if kind.endswith(".goal") else ""
            lines.append((f"{name} {k}", f"{b[k]:.4g}", f"{b[kind]:.4g}{goal}", b[k] / b[kind] if b[kind] else "-"))
    for name, figure, base, ratio in lines:
        ratio = f"{ratio:.2f}" if isinstance(ratio, float) else ratio
        print(f"{name}  {figure}  yardstick {base}  ratio {ratio}")


if __name__ == "__main__":
    main(sys.argv[1:])

"""The benchmark report prints every figure with its yardstick, ratio and goal, or says that it has none; a
benchmark that failed or found nothing, or a figure that missed its goal, fails the report."""
import json
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "bench_report.py")


def run(name, unit="ms", aggregate=None, **fields):
    return dict(name=name, run_name=name, run_type="aggregate" if aggregate else "iteration",
                aggregate_name=aggregate, time_unit=unit, **fields)


class BenchReportTest(unittest.TestCase):
    def report(self, benchmarks):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "some_bench.json")
            with open(path, "w", encoding="utf-8") as f:
                json.dump({"benchmarks": benchmarks}, f)
            done = subprocess.run([sys.executable, SCRIPT, path], check=False, capture_output=True, text=True)
        return done.stdout.splitlines(), done.returncode

    def test_each_figure_beside_its_yardstick_and_goal(self):
        cases = [
            ("the median of the repetitions, the yardstick in the figure's unit, the ratio of the run",
             [run("BM_A/iterations:5/repeats:3/manual_time", aggregate="mean", real_time=900.0),
              run("BM_A/iterations:5/repeats:3/manual_time", aggregate="median", real_time=120.0,
                  **{"time.vs": 0.05, "time.ratio": 1.5, "time.ratio.goal": 2.0})],
             ["some_bench: BM_A  120 ms  yardstick 50 ms  ratio 1.50  goal ratio at most 2 met"]),
            ("a goal in time and none for the yardstick",
             [run("BM_B", real_time=30.0, **{"time.goal": 0.05})],
             ["some_bench: BM_B  30 ms  yardstick none  ratio -  goal at most 50 ms met"]),
            ("neither", [run("BM_C/64/manual_time", unit="us", real_time=56.2)],
             ["some_bench: BM_C/64  56.2 us  yardstick none  ratio -  goal none"]),
            ("counters with a unit or a goal are figures too; other counters are not",
             [run("BM_D", real_time=10.0, rows=3.0, peak_rss_MB=240.0, resolver_starts=6.0,
                  **{"peak_rss_MB.goal": 250.0, "resolver_starts.goal": 6.0, "time.vs": 0.005})],
             ["some_bench: BM_D  10 ms  yardstick 5 ms  ratio 2.00  goal none",
              "some_bench: BM_D peak_rss_MB  240  yardstick none  ratio -  goal at most 250 met",
              "some_bench: BM_D resolver_starts  6  yardstick none  ratio -  goal at most 6 met"]),
            ("the time is the repetitions' median, a peak the largest of them, beside the largest yardstick",
             [run("BM_F", real_time=10.0, peak_rss_MB=240.0, peak_beyond_MB=40.0, rows=5.0,
                  **{"peak_rss_MB.goal": 250.0, "peak_beyond_MB.vs": 30.0}),
              run("BM_F", real_time=30.0, peak_rss_MB=200.0, peak_beyond_MB=10.0, rows=5.0,
                  **{"peak_rss_MB.goal": 250.0, "peak_beyond_MB.vs": 35.0}),
              run("BM_F", real_time=20.0, peak_rss_MB=210.0, peak_beyond_MB=12.0, rows=5.0,
                  **{"peak_rss_MB.goal": 250.0, "peak_beyond_MB.vs": 5.0}),
              run("BM_F", aggregate="median", real_time=20.0, peak_rss_MB=210.0, rows=5.0)],
             ["some_bench: BM_F  20 ms  yardstick none  ratio -  goal none",
              "some_bench: BM_F peak_rss_MB  240  yardstick none  ratio -  goal at most 250 met",
              "some_bench: BM_F peak_beyond_MB  40  yardstick 35  ratio 1.14  goal none"]),
        ]
        for what, benchmarks, expected in cases:
            with self.subTest(what):
                self.assertEqual(self.report(benchmarks), (expected, 0))

    def test_a_missed_goal_fails_the_report_and_is_named_at_its_end(self):
        out, status = self.report([
            run("BM_A/manual_time", real_time=120.0, **{"time.vs": 0.05, "time.ratio": 2.5, "time.ratio.goal": 2.0}),
            run("BM_B", real_time=30.0, **{"time.goal": 0.05}),
            # The largest repetition of a peak is its figure, though the median would meet the goal.
            run("BM_F", real_time=10.0, peak_rss_MB=300.0, **{"peak_rss_MB.goal": 250.0}),
            run("BM_F", real_time=10.0, peak_rss_MB=200.0, **{"peak_rss_MB.goal": 250.0}),
            run("BM_F", real_time=10.0, peak_rss_MB=210.0, **{"peak_rss_MB.goal": 250.0}),
            run("BM_G", real_time=10.0, **{"time.ratio.goal": 2.0}),
        ])
        self.assertEqual(out, [
            "some_bench: BM_A  120 ms  yardstick 50 ms  ratio 2.50  goal ratio at most 2 MISSED",
            "some_bench: BM_B  30 ms  yardstick none  ratio -  goal at most 50 ms met",
            "some_bench: BM_F  10 ms  yardstick none  ratio -  goal none",
            "some_bench: BM_F peak_rss_MB  300  yardstick none  ratio -  goal at most 250 MISSED",
            "some_bench: BM_G  10 ms  yardstick none  ratio -  goal ratio at most 2 MISSED",
            "Goals missed: 3",
            "  some_bench: BM_A: ratio at most 2, was 2.50",
            "  some_bench: BM_F peak_rss_MB: at most 250, was 300",
            "  some_bench: BM_G: ratio at most 2, was none",
        ])
        self.assertEqual(status, 2)

    def test_a_benchmark_that_failed_or_found_nothing_fails_the_report(self):
        good = run("BM_Good", real_time=5.0, rows=3.0)
        cases = [
            ("an error", [run("BM_E", real_time=0.0, error_occurred=True, error_message="rows missing")],
             "some_bench: BM_E  FAILED: rows missing"),
            ("one repetition of three found no rows",
             [run("BM_E", real_time=4.0, rows=7.0), run("BM_E", real_time=1.0, rows=0.0),
              run("BM_E", real_time=4.0, rows=7.0)],
             "some_bench: BM_E  FAILED: the run found nothing: rows is 0 (repetition 2 of 3)"),
            ("no items", [run("BM_E", real_time=4.0, items=0.0)],
             "some_bench: BM_E  FAILED: the run found nothing: items is 0"),
            ("nothing registered", [run("BM_E", aggregate="median", real_time=4.0, registered=0.0)],
             "some_bench: BM_E  FAILED: the run found nothing: registered is 0"),
        ]
        for what, benchmarks, expected in cases:
            with self.subTest(what):
                out, status = self.report([good] + benchmarks)
                self.assertEqual(out, ["some_bench: BM_Good  5 ms  yardstick none  ratio -  goal none", expected])
                self.assertEqual(status, 1)


if __name__ == "__main__":
    unittest.main()

"""Runs a benchmark program as scripts/bench.sh does, several repetitions, and checks that every repetition found
work (the report fails otherwise) and that the program kept to its own folders: it leaves nothing in its
temporary folder or its working folder, and nothing new appears in / or /home, where a fixture whose temporary
folder was lost would make itself. Run by root, the program runs as nobody, so that a place outside its folders
refuses it, as it refuses a plain user, instead of taking what it writes there (where nobody can reach the
program or its temporary folder at all, it runs as root, and only the listings of / and /home tell). Everything
it makes lies in its own temporary folder, under TMPDIR.

Usage: bench_run_test.py PROGRAM [benchmark flags...]
"""
import os
import shutil
import subprocess
import sys
import tempfile

REPORT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "bench_report.py")


def entries(folder):
    try:
        return sorted(os.listdir(folder))
    except OSError:
        return []


def main(program, flags):
    prefix = ["setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"]
    # Only where nobody can reach the program: a build kept in root's own folder runs as root.
    drop = os.geteuid() == 0 and shutil.which("setpriv") is not None and subprocess.run(
        [*prefix, "test", "-x", program], check=False).returncode == 0
    with tempfile.TemporaryDirectory(prefix="tavon-bench-run-") as scratch:
        tmp, cwd, out = (os.path.join(scratch, name) for name in ("tmp", "cwd", "out"))
        for folder in (tmp, cwd, out):
            os.mkdir(folder)
        if drop:
            for folder in (scratch, tmp, cwd, out):
                os.chmod(folder, 0o777)
            # And only where nobody can write in the folders: the temporary folder it was given may be root's alone.
            drop = subprocess.run([*prefix, "test", "-w", tmp], check=False).returncode == 0
        if not drop:
            prefix = []
        results = os.path.join(out, os.path.basename(program) + ".json")
        env = dict(os.environ, TMPDIR=tmp, QT_QPA_PLATFORM="offscreen")
        before = {top: entries(top) for top in ("/", "/home")}
        run = subprocess.run([*prefix, program, f"--benchmark_out={results}", "--benchmark_out_format=json", *flags],
                             cwd=cwd, env=env, check=False, capture_output=True, text=True)
        problems = []
        if run.returncode != 0:
            problems.append(f"the program exited with {run.returncode}:\n{run.stdout}{run.stderr}")
        report = subprocess.run([sys.executable, REPORT, results], check=False, capture_output=True, text=True)
        print(report.stdout, end="")
        # A missed goal alone (2) tells nothing of the work; the builds this runs in are not timed.
        if report.returncode not in (0, 2):
            problems.append("the report failed:\n" + report.stdout + report.stderr)
        made = {top: sorted(set(entries(top)) - set(listed)) for top, listed in before.items()}
        for where, left in (("its temporary folder", entries(tmp)), ("its working folder", entries(cwd)),
                            ("/", made["/"]), ("/home", made["/home"])):
            if left:
                problems.append(f"left in {where}: {', '.join(left)}")
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))

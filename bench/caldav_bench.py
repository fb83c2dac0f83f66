"""The publication to a calendar server against Debian's Radicale on loopback: 2,000 records published by the
set-up, then one record changed, then nothing changed, then the data file only touched. For each, the requests the
server saw, those that wrote, and the time against the reference of the same run: the reminder writing the same
records' calendar file (`--ics`), the local work every publication starts with.

A change of one record costs at most five requests and a publication of unchanged records writes nothing; the
script fails when they do not hold (counts, not times).

Usage: caldav_bench.py ALMANOOK_REMIND [RECORDS]  (2,000 by default)
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "dav"))
import radicale_test  # noqa: E402
from radicale_test import App, Radicale, record  # noqa: E402

RUNS = 3


def timed(run):
    """The least of RUNS times of `run`, and its last result."""
    best, result = None, None
    for _ in range(RUNS):
        start = time.perf_counter()
        result = run()
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    return best, result


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    work = tempfile.mkdtemp(prefix="almanook-caldav-bench-")
    server = Radicale(os.path.join(work, "radicale"))
    try:
        radicale_test.PROGRAM = radicale_test.copy_program(sys.argv[1], work)
        server.start()
        app = App(os.path.join(work, "user"), server, server.user())
        records = [record(f"Person {n:05d}", 1 + n % 12, 1 + n % 28, 1950 + n % 60, "Birthday", -1, n % 2 == 0)
                   for n in range(count)]
        app.write(records)

        reference, _ = timed(lambda: app.calendar_file())
        failures = []
        rows = []

        def measure(name, run, repeat=True):
            since = server.mark()
            start = time.perf_counter()
            done = run()
            elapsed = time.perf_counter() - start
            if done.returncode != 0:
                raise SystemExit(f"{name}: exit {done.returncode}: {done.stderr}")
            requests = server.requests(since)
            writes = [r for r in requests if r[0] in radicale_test.WRITES]
            if repeat:
                # Further runs of the same: only the time is taken, the least of them.
                for _ in range(RUNS - 1):
                    start = time.perf_counter()
                    run()
                    elapsed = min(elapsed, time.perf_counter() - start)
            rows.append((name, len(requests), len(writes), elapsed))
            return len(requests), len(writes)

        # Radicale checks each new event's UID against all those of the calendar, so that the set-up's thousands of
        # PUTs take time in the square of their number there: minutes for 2,000.
        measure(f"set up, {count} records published", lambda: app.setup(timeout=3600), repeat=False)
        changed = list(records)
        changed[count // 2] = record("Person changed", 6, 15, 1980, "Birthday", -1, True)
        app.write(changed)
        requests, writes = measure("one record changed", app.publish, repeat=False)
        if requests > 5:
            failures.append(f"one changed record cost {requests} requests, more than 5")
        requests, writes = measure("nothing changed", app.publish)
        if writes:
            failures.append(f"an unchanged publication wrote {writes} times")
        os.utime(app.data)
        requests, writes = measure("the data file touched", app.publish, repeat=False)
        if writes:
            failures.append(f"a touched data file's publication wrote {writes} times")

        print(f"reference: the calendar file of {count} records (--ics) takes {reference * 1000:.0f} ms")
        print(f"{'publication':<36} {'requests':>8} {'writes':>7} {'time':>9} {'/ reference':>12}")
        for name, requests, writes, elapsed in rows:
            print(f"{name:<36} {requests:>8} {writes:>7} {elapsed * 1000:>7.0f} ms {elapsed / reference:>12.1f}")
        for failure in failures:
            print("NOT MET: " + failure, file=sys.stderr)
        return 1 if failures else 0
    finally:
        server.stop()
        shutil.rmtree(work, True)


if __name__ == "__main__":
    sys.exit(main())

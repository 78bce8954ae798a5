#!/usr/bin/python3
"""Times a relay run against the floor, the two taking turns run by run.

On a shared machine the load changes from second to second; runs that take
turns see it alike, so the ratio of the two stays steady where two blocks of
runs, one after the other, would each catch a different moment. Each run is
started directly (posix_spawn, no shell) and timed from its start to its
end, as `hyperfine -N` does.

Writes hyperfine's JSON export format (one result per command, with every
run's time in seconds under "times"), which scripts/plot-bench.py reads.

Usage:
  scripts/relay-vs-floor.py --prefix DIR --name KB --runs N --warmup N \
      --out FILE.json --relay KESTA --floor FLOOR FLOOR_OUTPUT
"""

import argparse
import json
import os
import statistics
import time


def timed_run(argv, env):
    start = time.perf_counter_ns()
    pid = os.posix_spawn(argv[0], argv, env)
    _, status, _ = os.wait4(pid, 0)
    elapsed = (time.perf_counter_ns() - start) / 1e9
    if os.waitstatus_to_exitcode(status) != 0:
        raise SystemExit(f"{argv[0]} ended with {os.waitstatus_to_exitcode(status)}")
    return elapsed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--prefix", required=True, help="the WINEPREFIX of the cluster")
    parser.add_argument("--name", required=True, help="STATUS size in KB, for the names")
    parser.add_argument("--runs", type=int, default=300)
    parser.add_argument("--warmup", type=int, default=30)
    parser.add_argument("--out", required=True)
    parser.add_argument("--relay", required=True, help="the kesta to run")
    parser.add_argument("--floor", nargs=2, required=True, metavar=("PROGRAM", "OUTPUT"))
    args = parser.parse_args()

    env = dict(os.environ, WINEPREFIX=args.prefix)
    commands = {
        f"relay {args.name} KB": [args.relay, "zel://open x"],
        f"floor {args.name} KB": list(args.floor),
    }
    names = list(commands)
    for _ in range(args.warmup):
        for name in names:
            timed_run(commands[name], env)
    times = {name: [] for name in names}
    for run in range(args.runs):
        # Which goes first alternates too.
        for name in names if run % 2 == 0 else reversed(names):
            times[name].append(timed_run(commands[name], env))

    results = []
    for name in names:
        t = times[name]
        results.append({
            "command": name,
            "mean": statistics.mean(t),
            "median": statistics.median(t),
            "min": min(t),
            "max": max(t),
            "times": t,
        })
    with open(args.out, "w") as f:
        json.dump({"results": results}, f, indent=1)
    relay, floor = results
    print(f"{args.name} KB: relay median {relay['median'] * 1e3:.3f} ms, "
          f"floor median {floor['median'] * 1e3:.3f} ms, "
          f"ratio {relay['median'] / floor['median']:.3f}")


if __name__ == "__main__":
    main()

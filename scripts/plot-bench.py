#!/usr/bin/python3
"""Draws the benchmark figures that scripts/bench-plot.sh measured.

Reads the relay's times against the floor in hyperfine's JSON export format
(scripts/relay-vs-floor.py writes it; commands named "relay N KB" and "floor
N KB"; the runs of one command in several files are pooled) and Google
Benchmark's JSON output of bench/databank_bench, writes two PNG files, and
prints the figures it plotted as Markdown tables.

Usage:
  /usr/bin/python3 scripts/plot-bench.py --relay-png docs/bench-relay.png \
      --databank-png docs/bench-databank.png --databank RESULTS/databank.json \
      RESULTS/relay-*KB.json

Needs matplotlib (Debian: python3-matplotlib); it draws with the Agg backend,
so no display is needed.
"""

import argparse
import json
import re
import statistics
import sys
from collections import defaultdict

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402 (the backend is chosen first)
from matplotlib.ticker import ScalarFormatter  # noqa: E402

AIM = 1.25  # the relay's aim: at most this many times the floor

# The databank benchmarks, in the order drawn, with their labels.
OPERATIONS = [
    ("BM_QueryFromCache", "Query, answered by a cache"),
    ("BM_QueryScanning", "Query, scan to the last entry"),
    ("BM_SetAppend", "Set, append of a new key"),
    ("BM_SetInscription", "Set, inscription in place"),
    ("BM_SetRewrite", "Set, rewrite of the file"),
]


def read_relay(paths):
    """{STATUS KB: {"relay": figures, "floor": figures}} from exports in
    hyperfine's format. The runs of one command in several files are pooled;
    figures are the median and the minimum of all its runs, in seconds."""
    times = defaultdict(lambda: defaultdict(list))
    for path in paths:
        with open(path) as f:
            for result in json.load(f)["results"]:
                match = re.fullmatch(r"(relay|floor) (\d+) KB", result["command"])
                if not match:
                    sys.exit(f"{path}: unexpected command name {result['command']!r}")
                times[int(match.group(2))][match.group(1)].extend(result["times"])
    by_size = {}
    for kb, pair in sorted(times.items()):
        if set(pair) != {"relay", "floor"}:
            sys.exit(f"STATUS {kb} KB: need both a relay and a floor result")
        by_size[kb] = {
            who: {"median": statistics.median(runs), "min": min(runs), "runs": len(runs)}
            for who, runs in pair.items()
        }
    return by_size


def read_databank(path):
    """{benchmark: {KB: (wall µs, CPU µs, databank bytes)}}, medians of the
    repetitions (or of the runs, when the output has no aggregates)."""
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    runs = defaultdict(list)
    medians = {}
    with open(path) as f:
        for b in json.load(f)["benchmarks"]:
            name, _, kb = b["run_name"].partition("/")
            key = (name, int(kb))
            figure = (
                b["real_time"] * scale[b["time_unit"]],
                b["cpu_time"] * scale[b["time_unit"]],
                b.get("bank_bytes", 0),
            )
            if b.get("run_type") == "aggregate":
                if b.get("aggregate_name") == "median":
                    medians[key] = figure
            else:
                runs[key].append(figure)
    for key, figures in runs.items():
        if key not in medians:
            medians[key] = tuple(statistics.median(column) for column in zip(*figures))
    table = defaultdict(dict)
    for (name, kb), figure in sorted(medians.items()):
        table[name][kb] = figure
    return table


def plot_relay(relay, png):
    sizes = list(relay)
    ms = {
        (who, stat): [relay[kb][who][stat] * 1e3 for kb in sizes]
        for who in ("relay", "floor")
        for stat in ("median", "min")
    }
    fig, (top, bottom) = plt.subplots(2, 1, figsize=(7.5, 7), sharex=True)
    for who, colour, label in (
        ("relay", "tab:blue", "kesta 'zel://open x'"),
        ("floor", "tab:grey", "floor: three-line append"),
    ):
        top.plot(sizes, ms[who, "median"], "o-", color=colour, label=f"{label}, median")
        top.plot(sizes, ms[who, "min"], "--", color=colour, alpha=0.7, label=f"{label}, minimum")
    top.set_ylabel("time of one run (ms)")
    top.set_ylim(bottom=0)
    top.set_title("Relay run against the floor, by STATUS databank size")
    top.legend(fontsize="small")
    top.grid(alpha=0.3)

    highest = AIM
    for stat, style, word in (("median", "o-", "medians"), ("min", "--", "minimums")):
        ratio = [r / f for r, f in zip(ms["relay", stat], ms["floor", stat])]
        highest = max([highest] + ratio)
        bottom.plot(sizes, ratio, style, color="tab:red", label=f"relay / floor, {word}")
    bottom.axhline(AIM, color="tab:green", linestyle=":", label=f"aim: {AIM}×")
    bottom.set_ylabel("relay / floor")
    bottom.set_ylim(bottom=0, top=highest * 1.15)
    bottom.set_xlabel("STATUS databank size (KB)")
    bottom.set_xticks(sizes)
    bottom.legend(fontsize="small")
    bottom.grid(alpha=0.3)
    fig.tight_layout()
    fig.savefig(png, dpi=110)


def plot_databank(table, png):
    fig, ax = plt.subplots(figsize=(7.5, 5.5))
    all_sizes = set()
    for name, label in OPERATIONS:
        if name not in table:
            continue
        sizes = list(table[name])
        all_sizes.update(sizes)
        ax.plot(sizes, [table[name][kb][0] for kb in sizes], "o-", label=label)
    ax.set_xscale("log")
    ax.set_yscale("log")
    ticks = sorted(all_sizes)
    ax.set_xticks(ticks)
    ax.set_xticklabels(["1 MB" if kb == 1024 else str(kb) for kb in ticks])
    ax.yaxis.set_major_formatter(ScalarFormatter())
    ax.set_xlabel("databank size (KB)")
    ax.set_ylabel("time of one call, wall clock (µs, median)")
    ax.set_title("Databank store: Query and Set by databank size")
    ax.legend(fontsize="small")
    ax.grid(alpha=0.3, which="both")
    fig.tight_layout()
    fig.savefig(png, dpi=110)


def print_tables(relay, table):
    print("| STATUS | relay median | relay min | floor median | floor min "
          "| ratio of medians | ratio of minimums |")
    print("|---|---|---|---|---|---|---|")
    for kb, pair in relay.items():
        r, f = pair["relay"], pair["floor"]
        print(f"| {kb} KB | {r['median'] * 1e3:.2f} ms | {r['min'] * 1e3:.2f} ms "
              f"| {f['median'] * 1e3:.2f} ms | {f['min'] * 1e3:.2f} ms "
              f"| {r['median'] / f['median']:.2f} | {r['min'] / f['min']:.2f} |")
    print()
    names = [(n, label) for n, label in OPERATIONS if n in table]
    sizes = sorted({kb for n, _ in names for kb in table[n]})
    print("| Databank | " + " | ".join(label for _, label in names) + " |")
    print("|---" * (len(names) + 1) + "|")
    for kb in sizes:
        cells = []
        for n, _ in names:
            wall, cpu, _ = table[n].get(kb, (float("nan"),) * 3)
            cells.append(f"{wall:,.1f} µs ({cpu:,.1f})")
        size = "1 MB" if kb == 1024 else f"{kb} KB"
        print(f"| {size} | " + " | ".join(cells) + " |")
    print()
    print("Databank: wall-clock median of the repetitions (CPU time in brackets).")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--relay-png", required=True, help="figure of the relay runs")
    parser.add_argument("--databank-png", required=True, help="figure of the databank store")
    parser.add_argument("--databank", required=True, help="databank_bench's JSON output")
    parser.add_argument("relay", nargs="+", help="hyperfine JSON exports of the relay runs")
    args = parser.parse_args()
    relay = read_relay(args.relay)
    table = read_databank(args.databank)
    plot_relay(relay, args.relay_png)
    plot_databank(table, args.databank_png)
    print_tables(relay, table)


if __name__ == "__main__":
    main()

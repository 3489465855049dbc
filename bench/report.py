#!/usr/bin/env python3
"""The report of tools/bench.sh: every figure as a ratio to its floor, with its budget.

    report.py RESULTS_DIR

Reads what tools/bench.sh left in RESULTS_DIR (startup/raw.tsv, startup-instructions.tsv,
actions.json, actions-cg/, find.json, core.json) and prints Markdown tables; a part that did
not run is left out.
"""
import csv
import glob
import json
import os
import re
import statistics
import sys

out = sys.argv[1]
FLOOR = "qt-floor"
ACTION_BUDGETS = {"monthNext": 1.5, "monthPrev": 1.5, "typing": 1.2, "commit": 1.2}
STARTUP_BUDGET = 1.1
FIND_BUDGET = 2.0


def verdict(ratio, budget):
    if budget is None or ratio is None:
        return ""
    return "within" if ratio <= budget else "**over**"


def fmt(x, pattern="{:.2f}"):
    return "—" if x is None else pattern.format(x)


def table(header, rows):
    print("| " + " | ".join(header) + " |")
    print("|" + "|".join("---" for _ in header) + "|")
    for row in rows:
        print("| " + " | ".join(str(c) for c in row) + " |")
    print()


def path(*parts):
    return os.path.join(out, *parts)


# ---- start-up ------------------------------------------------------------------------
def startup():
    raw = path("startup", "raw.tsv")
    if not os.path.exists(raw):
        return
    rows = [r for r in csv.DictReader(open(raw), delimiter="\t", quoting=csv.QUOTE_NONE)
            if r["counted"] == "1" and r["status"] == "ok"]

    def num(v):
        try:
            x = float(v)
            return None if x < 0 else x
        except ValueError:
            return None

    def values(label, key):
        return [num(r[key]) for r in rows if r["label"] == label and num(r[key]) is not None]

    def paired(label, key):
        a = {r["round"]: num(r[key]) for r in rows if r["label"] == label}
        b = {r["round"]: num(r[key]) for r in rows if r["label"] == FLOOR}
        ratios = [a[k] / b[k] for k in a if k in b and a[k] and b[k]]
        return statistics.median(ratios) if ratios else None

    def med(label, key, scale=1.0):
        v = values(label, key)
        return statistics.median(v) / scale if v else None

    instructions = {}
    tsv = path("startup-instructions.tsv")
    if os.path.exists(tsv):
        for line in open(tsv):
            label, count = line.split("\t")
            if count.strip():
                instructions[label] = int(count)

    labels = list(dict.fromkeys(r["label"] for r in rows))
    print("## Start-up against the Qt floor\n")
    print("Medians over the rounds; ratios are the median of each round's program/floor, both "
          "run in turns in one session. Instructions: exec to the first frame on the screen.\n")
    out_rows = []
    for label in labels:
        if label == "heavy":
            continue
        ratios = [paired(label, k) for k in ("map_ms", "paint_ms", "rss_kb")]
        ins = instructions.get(label)
        ins_ratio = ins / instructions[FLOOR] if ins and instructions.get(FLOOR) else None
        worst = max([r for r in ratios if r is not None] or [0])
        budget = "" if label in (FLOOR, "many") else verdict(worst, STARTUP_BUDGET)
        out_rows.append([label, fmt(med(label, "map_ms"), "{:.0f}"), fmt(ratios[0]),
                         fmt(med(label, "paint_ms"), "{:.0f}"), fmt(ratios[1]),
                         fmt(med(label, "rss_kb", 1024), "{:.1f}"), fmt(ratios[2]),
                         fmt(ins / 1e6 if ins else None, "{:.1f}M"), fmt(ins_ratio), budget])
    for label, ins in instructions.items():
        if label not in labels:
            out_rows.append([label] + ["—"] * 6 +
                            [fmt(ins / 1e6, "{:.1f}M"), fmt(ins / instructions[FLOOR]), ""])
    table(["folder", "window ms", "×", "first content ms", "×", "RSS MB", "×", "instructions",
           "×", f"budget {STARTUP_BUDGET}"], out_rows)

    heavy_rss = med("heavy", "rss_kb", 1024)
    floor_rss = med(FLOOR, "rss_kb", 1024)
    size_file = path("heavy-month-bytes.txt")
    if heavy_rss and floor_rss and os.path.exists(size_file):
        size = int(open(size_file).read().split()[0]) / 1024 / 1024
        allowed = floor_rss + 3 * size
        print("## Memory with the heavy month shown\n")
        table(["month file MB", "Qt floor RSS MB", "Nimu RSS MB", "allowed: floor + 3 × file",
               "budget"],
              [[fmt(size), fmt(floor_rss, "{:.1f}"), fmt(heavy_rss, "{:.1f}"),
                fmt(allowed, "{:.1f}"), "within" if heavy_rss <= allowed else "**over**"]])


# ---- actions -----------------------------------------------------------------------
def split_name(name):
    parts = name.replace("/manual_time", "").split("/")
    action = parts[0]
    lines = int(parts[1].split(":")[1])
    files = int(parts[2].split(":")[1]) if len(parts) > 2 else 0
    return action, lines, files


def actions_time():
    f = path("actions.json")
    if not os.path.exists(f):
        return None
    results = {}
    for b in json.load(open(f))["benchmarks"]:
        if b.get("error_occurred"):
            results[split_name(b["run_name"])] = {"error": b.get("error_message", "error")}
            continue
        if b.get("aggregate_name", "median") != "median":
            continue
        results[split_name(b["run_name"])] = b
    return results


def actions_instructions():
    dumps = glob.glob(path("actions-cg", "cg.*"))
    counts = {}
    for d in dumps:
        name = total = None
        with open(d, "rb") as fh:
            for raw in fh:
                line = raw.decode("utf-8", "replace")
                m = re.match(r"desc: Trigger: Client Request: (.*)", line)
                if m:
                    name = m.group(1).strip()
                m = re.match(r"summary: (\d+)", line)
                if m:
                    total = int(m.group(1))
                    break
        if name and total is not None and "/" in name:
            case, which = name.rsplit("/", 1)
            counts.setdefault(split_name(case), {})[which] = total
    return counts


def actions():
    timed = actions_time()
    counted = actions_instructions()
    if not timed and not counted:
        return
    keys = sorted(set(timed or {}) | set(counted),
                  key=lambda k: (k[2], k[1], list(ACTION_NAMES).index(k[0])
                                 if k[0] in ACTION_NAMES else 99))
    print("## User actions against their floors\n")
    print("Time: medians of the per-iteration values, program and floor run in turns; ratio: "
          "median of the per-iteration ratios. Instructions: four runs of each, counted by "
          "callgrind.\n")
    rows = []
    for key in keys:
        action, lines, files = key
        t = (timed or {}).get(key, {})
        c = counted.get(key, {})
        c_ratio = c["program"] / c["floor"] if c.get("program") and c.get("floor") else None
        if action in SYSTEM_TIME_FLOORS:
            c_ratio = None
        budget = ACTION_BUDGETS.get(action) if files == 0 else None
        if "error" in t:
            rows.append([action, lines, files or "", "error: " + t["error"], "", "", "", "", ""])
            continue
        ratio = t.get("ratio")
        rows.append([ACTION_NAMES.get(action, action), lines, files or "",
                     fmt(t.get("program_us"), "{:.0f}"), fmt(t.get("floor_us"), "{:.0f}"),
                     fmt(ratio), fmt(c_ratio), fmt(budget, "{:.1f}"),
                     verdict(max([x for x in (ratio, c_ratio) if x is not None] or [0])
                             if budget else None, budget)])
    table(["action", "lines a day", "other files", "program µs", "floor µs", "× time",
           "× instructions", "budget", ""], rows)
    split = []
    for key in keys:
        t = (timed or {}).get(key, {})
        if t.get("program_key_us") is not None and t.get("program_us") is not None:
            action, lines, files = key
            split.append([ACTION_NAMES.get(action, action), lines, files or "",
                          fmt(t["program_key_us"], "{:.0f}"),
                          fmt(t["program_us"] - t["program_key_us"], "{:.0f}"),
                          fmt(t.get("floor_us"), "{:.0f}")])
    if split:
        print("\nA commit's floor is the kernel's write and fsync, of a few thousand instructions "
              "of its own: only its time compares. The program's time until its key was handled "
              "(the save among it), and after, as the event loop settled (the repaint):\n")
        table(["action", "lines a day", "other files", "key handled µs", "settling µs",
               "floor µs"], split)


# Actions whose floor is almost all system time: their instruction ratio means nothing.
SYSTEM_TIME_FLOORS = {"commit"}

ACTION_NAMES = {
    "monthNext": "month change (next)",
    "monthPrev": "month change (previous, last day)",
    "rowDown": "row selection",
    "enterEdit": "entering edit mode",
    "typing": "typing a character",
    "commit": "commit with its save",
    "resize": "window resize",
}


# ---- find and core -----------------------------------------------------------------------
def medians(file):
    if not os.path.exists(file):
        return {}
    result = {}
    for b in json.load(open(file))["benchmarks"]:
        if b.get("aggregate_name", "median") == "median" and not b.get("error_occurred"):
            result[b["run_name"]] = b
    return result


def find():
    m = medians(path("find.json"))
    floor = m.get("readAndDecode")
    if not floor:
        return
    print("## Find across 30 years of months against reading and decoding them\n")
    rows = []
    for name, b in m.items():
        if name == "readAndDecode":
            continue
        ratio = b["real_time"] / floor["real_time"]
        first = "Cached" not in name
        rows.append([name, fmt(b["real_time"], "{:.1f}"), fmt(floor["real_time"], "{:.1f}"),
                     fmt(ratio), verdict(ratio, FIND_BUDGET) if first else ""])
    table(["search", "ms", "floor ms", "×", f"budget {FIND_BUDGET} (first search)"], rows)


def core():
    m = medians(path("core.json"))
    if not m:
        return
    print("## File formats and codec\n")
    table(["benchmark", "time", "throughput"],
          [[name, "{:.1f} {}".format(b["real_time"], b["time_unit"]),
            fmt(b.get("bytes_per_second", 0) / 1e6 or None, "{:.0f} MB/s")]
           for name, b in m.items()])


print("# Nimu performance report\n")
meta = path("meta.txt")
if os.path.exists(meta):
    print("```\n" + open(meta).read().strip() + "\n```\n")
startup()
actions()
find()
core()

#!/usr/bin/env python3
"""Turns the benchmarks' ratio lines into a report table and a bar chart.

Every benchmark ends by printing one line per comparison, "ratio <what>: <x>" (quon's time
over the peer's, so below 1 is faster), usually "ratio quon/<peer> <case>: x". This script
reads such a log (scripts/bench.sh writes build/bench/bench.log, with a "=== <benchmark>"
line before each binary's output), looks each ratio up in the goals file and writes:

  report.md   a header (machine, compiler, date) and one table row per ratio line: the
              benchmark, the text, the ratio, its goal and whether the goal is met;
  ratios.svg  one horizontal bar per ratio on a log scale, a line at 1.0 and each goal
              marked on its bar's row.

The goals file (bench/goals.tsv) has tab-separated columns: a pattern matched against the
whole ratio text (shell-style wildcards, case-sensitive), the goal ("<= 1.05" or "< 1"),
and where the goal comes from. Lines starting with '#' are comments. The first matching
row decides; a ratio that no row matches is listed without a goal.

  python3 tools/bench/report.py build/bench/bench.log --goals bench/goals.tsv --out build/bench
  python3 tools/bench/report.py log --goals g.tsv --out dir --machine M --compiler C --date D
"""
import argparse
import datetime
import fnmatch
import math
import os
import platform
import re
import subprocess
import sys
from xml.sax.saxutils import escape

RATIO = re.compile(r"^ratio (?P<what>.+?): (?P<value>[0-9]+(?:\.[0-9]*)?(?:[eE][-+]?[0-9]+)?)\b")
SECTION = re.compile(r"^=== (?P<name>\S+)")
GOAL = re.compile(r"^(?P<op><=|<|≤)\s*(?P<bound>[0-9]+(?:\.[0-9]*)?)$")


class Goal:
    def __init__(self, pattern, op, bound, source):
        self.pattern, self.op, self.bound, self.source = pattern, op, bound, source

    def met(self, value):
        return value < self.bound if self.op == "<" else value <= self.bound

    def text(self):
        return ("< " if self.op == "<" else "≤ ") + format_number(self.bound)


def format_number(x):
    return ("%.3f" % x).rstrip("0").rstrip(".") if x < 1000 else "%.0f" % x


def read_goals(path):
    goals = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip("\n")
            if not line.strip() or line.lstrip().startswith("#"):
                continue
            cols = line.split("\t")
            m = GOAL.match(cols[1].strip()) if len(cols) >= 2 else None
            if m is None:
                sys.exit("%s:%d: expected <pattern> TAB <goal such as '<= 1.05'> [TAB <source>]"
                         % (path, number))
            op = "<" if m.group("op") == "<" else "<="
            source = cols[2].strip() if len(cols) >= 3 else ""
            goals.append(Goal(cols[0].strip(), op, float(m.group("bound")), source))
    return goals


def read_ratios(lines):
    """(benchmark, what, value) for every ratio line, in the order they came."""
    rows, bench = [], ""
    for line in lines:
        line = line.rstrip("\n")
        s = SECTION.match(line)
        if s:
            bench = s.group("name")
            continue
        m = RATIO.match(line)
        if m:
            rows.append((bench, m.group("what"), float(m.group("value"))))
    return rows


def match_goal(goals, what):
    for g in goals:
        if fnmatch.fnmatchcase(what, g.pattern):
            return g
    return None


def cell(text):
    return text.replace("|", "\\|")


def write_report(path, rows, header):
    met = sum(1 for r in rows if r[3] is not None and r[3].met(r[2]))
    goals = sum(1 for r in rows if r[3] is not None)
    out = ["# Benchmark ratios", ""]
    out += ["- Machine: %s" % header["machine"], "- Compiler: %s" % header["compiler"],
            "- Date: %s" % header["date"], ""]
    out += ["Each ratio is quon's time over its peer's in the same run: below 1 is faster. "
            "%d ratios, %d with a goal: %d met, %d missed." % (len(rows), goals, met, goals - met),
            "", "| Benchmark | Ratio of | Ratio | Goal | Status | Goal from |",
            "|---|---|---:|---|---|---|"]
    for bench, what, value, goal in rows:
        if goal is None:
            g, status, source = "", "", ""
        else:
            g, source = goal.text(), goal.source
            status = "met" if goal.met(value) else "**missed**"
        out.append("| %s | %s | %.3f | %s | %s | %s |"
                   % (cell(bench), cell(what), value, g, status, cell(source)))
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


def log_ticks(lo, hi):
    """Grid values 1, 2, 5 times powers of ten inside [lo, hi]."""
    ticks = []
    for e in range(math.floor(math.log10(lo)), math.ceil(math.log10(hi)) + 1):
        for m in (1, 2, 5):
            v = m * 10.0 ** e
            if lo <= v <= hi:
                ticks.append(v)
    return ticks


def write_chart(path, rows, header):
    label_w, plot_w, row_h, top, bottom = 430, 520, 16, 56, 40
    values = [r[2] for r in rows if r[2] > 0] + [r[3].bound for r in rows if r[3] and r[3].bound > 0]
    lo = min(values + [1.0]) / 1.3
    hi = max(values + [1.0]) * 1.3
    span = math.log10(hi) - math.log10(lo)

    def x(v):
        v = min(max(v, lo), hi)
        return label_w + plot_w * (math.log10(v) - math.log10(lo)) / span

    height = top + row_h * max(len(rows), 1) + bottom
    width = label_w + plot_w + 60
    colours = {"met": "#3a9a4a", "missed": "#c8453a", "none": "#8a94a6"}
    out = ['<?xml version="1.0" encoding="UTF-8"?>',
           '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" '
           'viewBox="0 0 %d %d" font-family="sans-serif" font-size="11">' % (width, height, width, height),
           '<rect x="0" y="0" width="%d" height="%d" fill="white"/>' % (width, height),
           '<text x="10" y="18" font-size="14" font-weight="bold">Benchmark ratios, quon ÷ peer '
           '(log scale; below 1 is faster)</text>',
           '<text x="10" y="36">%s</text>' % escape("%s · %s · %s" % (
               header["machine"], header["compiler"], header["date"]))]
    plot_bottom = top + row_h * len(rows)
    for t in log_ticks(lo, hi):
        out.append('<line class="grid" x1="%.1f" y1="%d" x2="%.1f" y2="%d" stroke="#e3e6eb"/>'
                   % (x(t), top, x(t), plot_bottom))
        out.append('<text x="%.1f" y="%d" text-anchor="middle">%s</text>'
                   % (x(t), plot_bottom + 14, format_number(t)))
    for i, (bench, what, value, goal) in enumerate(rows):
        y = top + i * row_h
        status = "none" if goal is None else ("met" if goal.met(value) else "missed")
        label = "%s: %s" % (bench, what) if bench else what
        # About 70 characters fit left of the plot; longer labels keep their end, which
        # tells the rows apart, and show in full as a tooltip.
        short = label if len(label) <= 70 else "…" + label[-69:]
        out.append('<text x="%d" y="%d" text-anchor="end"><title>%s</title>%s</text>'
                   % (label_w - 6, y + row_h - 4, escape(label), escape(short)))
        w = max(x(value) - label_w, 1.0)
        out.append('<rect class="bar %s" x="%d" y="%d" width="%.1f" height="%d" fill="%s">'
                   '<title>%s: %.3f</title></rect>'
                   % (status, label_w, y + 2, w, row_h - 4, colours[status], escape(what), value))
        out.append('<text x="%.1f" y="%d" fill="#333">%.3f</text>' % (label_w + w + 4, y + row_h - 4, value))
        if goal is not None:
            gx = x(goal.bound)
            out.append('<path class="goal" d="M%.1f %d l-4 -5 h8 z M%.1f %d v%d" stroke="black" '
                       'stroke-width="1.5" fill="black"><title>goal %s</title></path>'
                       % (gx, y + 6, gx, y + 1, row_h - 2, escape(goal.text())))
    out.append('<line class="one" x1="%.1f" y1="%d" x2="%.1f" y2="%d" stroke="#1f4fa8" '
               'stroke-width="1.5"/>' % (x(1.0), top - 6, x(1.0), plot_bottom + 2))
    out.append('<text x="%.1f" y="%d" text-anchor="middle" fill="#1f4fa8">1.0</text>'
               % (x(1.0), top - 9))
    out.append('<text x="%d" y="%d">bars: green met, red missed, grey no goal; ▼ the goal</text>'
               % (label_w, plot_bottom + 32))
    out.append("</svg>")
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(out) + "\n")


def first_line(cmd):
    try:
        r = subprocess.run(cmd, capture_output=True, text=True, timeout=10)
        return r.stdout.splitlines()[0].strip() if r.stdout else ""
    except (OSError, subprocess.SubprocessError):
        return ""


def default_machine():
    model = ""
    try:
        with open("/proc/cpuinfo", encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    cpus = os.cpu_count() or 0
    return "%s, %d logical CPUs, Linux %s" % (model or platform.machine(), cpus, platform.release())


def main():
    p = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    p.add_argument("log", help="benchmark output with the ratio lines ('-' for standard input)")
    p.add_argument("--goals", required=True)
    p.add_argument("--out", required=True, help="folder for report.md and ratios.svg")
    p.add_argument("--machine")
    p.add_argument("--compiler", help="the compiler's name and version (default: g++ --version)")
    p.add_argument("--date", help="default: now, UTC")
    a = p.parse_args()
    if a.log == "-":
        lines = sys.stdin.readlines()
    else:
        with open(a.log, encoding="utf-8", errors="replace") as f:
            lines = f.readlines()
    goals = read_goals(a.goals)
    rows = [(b, w, v, match_goal(goals, w)) for b, w, v in read_ratios(lines)]
    header = {
        "machine": a.machine or default_machine(),
        "compiler": a.compiler or first_line(["g++", "--version"]) or "unknown",
        "date": a.date or datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC"),
    }
    os.makedirs(a.out, exist_ok=True)
    write_report(os.path.join(a.out, "report.md"), rows, header)
    write_chart(os.path.join(a.out, "ratios.svg"), rows, header)
    print("wrote %s and %s (%d ratios)" % (os.path.join(a.out, "report.md"),
                                           os.path.join(a.out, "ratios.svg"), len(rows)))


if __name__ == "__main__":
    main()

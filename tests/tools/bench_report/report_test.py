#!/usr/bin/env python3
"""The benchmark report generator on a fixed log: the report must be exactly the expected
one, and the chart well-formed SVG with one bar per ratio line, coloured by its goal's
status, a goal mark per ratio that has a goal, the line at 1.0, and bar lengths that grow
with the ratio on a log scale.

  python3 tests/tools/bench_report/report_test.py tools/bench/report.py
"""
import math
import os
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
SVG = "{http://www.w3.org/2000/svg}"


def fail(message):
    print("FAIL: " + message)
    sys.exit(1)


def main():
    script = sys.argv[1]
    with tempfile.TemporaryDirectory() as out:
        subprocess.run([sys.executable, script, os.path.join(HERE, "ratios.log"),
                        "--goals", os.path.join(HERE, "goals.tsv"), "--out", out,
                        "--machine", "Test machine", "--compiler", "g++ (test) 12",
                        "--date", "2027-01-03 00:00 UTC"], check=True)
        with open(os.path.join(out, "report.md"), encoding="utf-8") as f:
            got = f.read()
        with open(os.path.join(HERE, "expected_report.md"), encoding="utf-8") as f:
            want = f.read()
        if got != want:
            fail("report.md differs from expected_report.md:\n" + got)
        try:
            root = ET.parse(os.path.join(out, "ratios.svg")).getroot()
        except ET.ParseError as e:
            fail("ratios.svg is not well-formed XML: %s" % e)
    if root.tag != SVG + "svg":
        fail("the chart's root element is %s, not svg" % root.tag)

    with open(os.path.join(HERE, "ratios.log"), encoding="utf-8") as f:
        values = [float(line.split(": ")[1].split()[0]) for line in f if line.startswith("ratio ")]
    bars = [r for r in root.iter(SVG + "rect") if "bar" in r.get("class", "").split()]
    if len(bars) != len(values):
        fail("%d bars for %d ratio lines" % (len(bars), len(values)))
    statuses = [r.get("class").split()[1] for r in bars]
    if statuses != ["missed", "met", "none", "missed", "met", "missed", "none", "none", "none", "met"]:
        fail("bar statuses in order: %s" % statuses)
    goals = [p for p in root.iter(SVG + "path") if p.get("class") == "goal"]
    if len(goals) != statuses.count("met") + statuses.count("missed"):
        fail("%d goal marks for %d ratios with a goal" % (len(goals), len(statuses) - statuses.count("none")))
    ones = [l for l in root.iter(SVG + "line") if l.get("class") == "one"]
    if len(ones) != 1:
        fail("expected one line at 1.0, found %d" % len(ones))

    # Log scale: the bar's right end moves by the same distance for the same factor.
    x0 = float(bars[0].get("x"))
    ends = [x0 + float(b.get("width")) for b in bars]
    one = float(ones[0].get("x1"))
    far = max(range(len(values)), key=lambda i: abs(math.log10(values[i])))
    per_decade = (ends[far] - one) / math.log10(values[far])
    for v, end in zip(values, ends):
        want = one + per_decade * math.log10(v)
        if abs(end - want) > 0.3:
            fail("the bar of ratio %g ends at %.1f, not at %.1f on the chart's log scale"
                 % (v, end, want))
    print("ok: %d bars" % len(bars))


if __name__ == "__main__":
    main()

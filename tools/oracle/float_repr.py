#!/usr/bin/env python3
"""Writes tests/fixtures/float_repr.tsv: f64 bit patterns with Python's repr of them, the
shortest-digits oracle of the float formatting tests.

repr picks the same notation as the library's Debug (fixed in [1e-4, 1e16), otherwise an
exponent); only the spellings differ and are rewritten here: the exponent loses its "+"
and leading zeros ("1e-05" -> "1e-5", "1e+16" -> "1e16") and "nan" becomes "NaN". Where
two shortest candidates are exactly equally near, repr and the library may pick
different ones; the test checks that every such difference is an exact tie that the
library resolved upward.

Columns: the bit pattern in hex, the rewritten repr.

Run from the repository root: python3 tools/oracle/float_repr.py
"""
import math
import random
import re
import struct

ROWS = 6000


def rewrite(text):
    if text == "nan":
        return "NaN"
    m = re.fullmatch(r"(-?[0-9.]+)e([+-])0*([0-9]+)", text)
    if m:
        return m.group(1) + "e" + ("-" if m.group(2) == "-" else "") + m.group(3)
    return text


def main():
    rng = random.Random(20261220)
    patterns = [0, 1, 2, 0x000FFFFFFFFFFFFF, 0x0010000000000000, 0x7FEFFFFFFFFFFFFF,
                0x3FF0000000000000, 0x7FF0000000000000, 0xFFF0000000000000,
                0x7FF8000000000000, 0x8000000000000000, 0x3CD203AF9EE75616,
                0x4350000000000000, 0x3F1A36E2EB1C432D]
    while len(patterns) < ROWS:
        kind = rng.random()
        if kind < 0.6:
            patterns.append(rng.getrandbits(64))
        else:
            # Short decimals, the common case of real programs.
            digits = rng.randint(1, 9)
            v = float(f"{rng.randint(1, 10 ** digits)}e{rng.randint(-30, 30)}")
            patterns.append(struct.unpack("<Q", struct.pack("<d", v))[0])
    with open("tests/fixtures/float_repr.tsv", "w") as out:
        for p in patterns:
            v = struct.unpack("<d", struct.pack("<Q", p))[0]
            if math.isnan(v):
                text = "NaN"
            else:
                text = rewrite(repr(v))
            out.write(f"{p:016x}\t{text}\n")


if __name__ == "__main__":
    main()

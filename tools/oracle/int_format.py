#!/usr/bin/env python3
"""Writes tests/fixtures/int_format.tsv: integer formatting cases with the text Python's
own formatting gives for them, the oracle of the integer formatting tests.

Python agrees with the library everywhere but in three deliberate places, adjusted here
and nowhere else:
  * zero padding with an explicit alignment: the library pads with zeros after the sign
    and ignores fill and alignment, so Python is given no fill or alignment in that case;
  * the radix forms of negative values print the two's-complement pattern of the type's
    width, so the pattern is formatted instead of the value;
  * the upper-case hexadecimal prefix is "0x", not "0X".
A zero in exponent form is written "0e0" ("0.00e0" with precision 2), where Decimal would
move its exponent. Exponent form is rendered with decimal.Decimal (half-to-even rounding), its exponent
written without "+", and padded with Python's string alignment.

Columns: type, trait, fill (hex code point), align (< > ^ or -), plus, alternate, zero,
width (-1 absent), precision (-1 absent), the value's bit pattern in hex, expected text.

Run from the repository root: python3 tools/oracle/int_format.py
"""
import decimal
import random

TYPES = [("u8", 8, False), ("u16", 16, False), ("u32", 32, False), ("u64", 64, False),
         ("u128", 128, False), ("usize", 32, False), ("i8", 8, True), ("i16", 16, True),
         ("i32", 32, True), ("i64", 64, True), ("i128", 128, True), ("isize", 32, True)]
# Trait column: d Display, x X o b radix, e E exponent, ? Debug, x? X? Debug in hex.
TRAITS = ["d", "x", "X", "o", "b", "e", "E", "?", "x?", "X?"]
FILLS = [" ", "*", "_", "\u00e9", "\u2192", "\U0001F600"]
ROWS_PER_TYPE = 260


def extremes(bits, signed):
    if signed:
        lo, hi = -(1 << (bits - 1)), (1 << (bits - 1)) - 1
        return [lo, lo + 1, -1, 0, 1, hi - 1, hi]
    return [0, 1, 9, 10, (1 << bits) - 2, (1 << bits) - 1]


def random_value(rng, bits, signed):
    # Every length is equally likely, not every value: short numbers matter as much.
    n = rng.randint(1, bits - 1 if signed else bits)
    v = rng.getrandbits(n)
    if signed and rng.random() < 0.5:
        v = -v - (1 if rng.random() < 0.1 else 0)
    return v


def exp_body(m, precision):
    if m == 0:
        # Decimal moves the exponent of a zero with the precision ("0.00e+2"); zero is e0.
        return "0" + ("." + "0" * precision if precision > 0 else "") + "e0"
    if precision < 0:
        text = format(decimal.Decimal(m).normalize(), "e")
    else:
        text = format(decimal.Decimal(m), ".%de" % precision)
    assert "e-" not in text
    return text.replace("e+", "e")


def expected(trait, v, bits, fill, align, plus, alt, zero, width, precision):
    pattern = v & ((1 << bits) - 1)
    if trait in ("e", "E"):
        sign = "-" if v < 0 else ("+" if plus else "")
        body = exp_body(abs(v), precision)
        if trait == "E":
            body = body.upper()
        text = sign + body
        if width <= len(text):
            return text
        if zero:
            return sign + "0" * (width - len(text)) + body
        return format(text, "%s%s%d" % (fill, align or ">", width))
    radix = {"d": "d", "?": "d", "x": "x", "x?": "x", "X": "X", "X?": "X", "o": "o", "b": "b"}
    kind = radix[trait]
    value = v if kind == "d" else pattern
    spec = ""
    if align and not zero:
        spec += fill + align
    spec += "+" if plus else ""
    spec += "#" if alt else ""
    spec += "0" if zero else ""
    spec += str(width) if width >= 0 else ""
    text = format(value, spec + kind)
    if kind == "X" and alt:
        text = text.replace("0X", "0x", 1)
    return text


def main():
    decimal.getcontext().prec = 100
    decimal.getcontext().rounding = decimal.ROUND_HALF_EVEN
    rng = random.Random(20261220)
    rows = []
    for name, bits, signed in TYPES:
        values = extremes(bits, signed) * 6
        values += [random_value(rng, bits, signed) for _ in range(ROWS_PER_TYPE - len(values))]
        for i, v in enumerate(values):
            trait = TRAITS[i % len(TRAITS)] if i < len(TRAITS) * 4 else rng.choice(TRAITS)
            plain = rng.random() < 0.15
            fill = rng.choice(FILLS)
            align = "" if plain else rng.choice(["", "<", ">", "^"])
            # A format string can give a fill only together with an alignment.
            fill = fill if align else " "
            plus = not plain and rng.random() < 0.3
            alt = not plain and rng.random() < 0.3
            zero = not plain and rng.random() < 0.3
            width = -1 if plain or rng.random() < 0.3 else rng.randint(0, 45)
            precision = -1
            if trait in ("e", "E") and rng.random() < 0.6:
                precision = rng.choice([0, 1, 2, 3, rng.randint(0, 45)])
            text = expected(trait, v, bits, fill, align, plus, alt, zero, width, precision)
            rows.append("\t".join([name, trait, "%x" % ord(fill), align or "-", str(int(plus)),
                                   str(int(alt)), str(int(zero)), str(width), str(precision),
                                   "%x" % (v & ((1 << bits) - 1)), text]))
    with open("tests/fixtures/int_format.tsv", "w", encoding="utf-8", newline="\n") as out:
        out.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Writes the C++ Unicode property tables of core::unicode from the committed extract.

    python3 tools/unicode/generate.py           # (re)writes the generated files
    python3 tools/unicode/generate.py --check   # fails, with a diff, if they are out of date

Reads tools/unicode/data/ucd-17.0.0.txt (written by extract.mjs) and writes
library/core/unicode/{unicode_data,printable}_generated.{h,cpp}. The lookups that read these
tables are hand-written beside them; the table layouts are the library's binary interface,
the choices inside them (run groups, word deduplication, the order of derived words) are
made here. Standard library only, so the build machine needs nothing installed.
"""

import argparse
import difflib
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parents[2]
EXTRACT = ROOT / "tools/unicode/data/ucd-17.0.0.txt"
OUT_DIR = ROOT / "library/core/unicode"
UNICODE_VERSION = (17, 0, 0)

MAX_CODE_POINT = 0x10FFFF
END = MAX_CODE_POINT + 1

# Skip search: a header is (offset index << 21) | group end. A group holds at most this many
# runs, which bounds the linear scan after the binary search over the headers.
SKIP_GROUP_RUNS = 32
SKIP_END_BITS = 21
SKIP_INDEX_LIMIT = 1 << (32 - SKIP_END_BITS)

# Case mapping values with this bit index the three-character table.
MULTI_MARKER = 0x400000

# Bitset mapping byte: bit 6 inverts, bit 7 selects shift-right over rotate-left.
MAP_INVERT = 0x40
MAP_SHIFT = 0x80
WORD_MASK = (1 << 64) - 1

NONPRINTABLE_CATEGORIES = ("Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Zs")


# ---------------------------------------------------------------------------------------
# The extract


def parse_extract(path):
    """Returns ({property or category name: set of code points}, {direction: {c: [m...]}})."""
    sets, mappings = {}, {}
    current = None
    for number, raw in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        line = raw.strip()
        if not line or line.startswith("#"):
            continue
        words = line.split()
        if words[0] in ("property", "category"):
            current = sets.setdefault(words[1], set())
        elif words[0] == "mapping":
            current = mappings.setdefault(words[1], {})
        elif isinstance(current, set):
            first, _, last = line.partition("..")
            current.update(range(int(first, 16), int(last or first, 16) + 1))
        elif isinstance(current, dict):
            points = [int(w, 16) for w in words]
            current[points[0]] = points[1:]
        else:
            sys.exit(f"{path}:{number}: data before the first section")
    return sets, mappings


def ranges_of(points):
    """Sorted half-open [begin, end) ranges of a set of code points."""
    out = []
    for c in sorted(points):
        if out and out[-1][1] == c:
            out[-1][1] = c + 1
        else:
            out.append([c, c + 1])
    return out


# ---------------------------------------------------------------------------------------
# Skip search (Alphabetic, Case_Ignorable, Cased, Grapheme_Extend, N)


def skip_search_tables(points):
    """(headers, offsets) for one property.

    The code points from 0 up form one alternating sequence of runs outside and inside the
    property, starting outside; offsets holds their lengths in that order, so a run's kind
    is the parity of its index. The runs are cut into groups at run boundaries; a header
    holds the group's end (exclusive) and the index of its first run. The lookup never reads
    the last run of a group (it reaches to the group's end), so that is where a run too long
    for a byte has to stand; its byte is then 0.
    """
    runs, pos = [], 0
    for begin, end in ranges_of(points):
        runs += [begin - pos, end - begin]
        pos = end
    runs.append(END - pos)

    headers, offsets = [], []
    group_start, pos = 0, 0
    for i, length in enumerate(runs):
        offsets.append(length if length <= 0xFF else 0)
        pos += length
        last = i == len(runs) - 1
        if length > 0xFF or len(offsets) - group_start == SKIP_GROUP_RUNS or last:
            assert group_start < SKIP_INDEX_LIMIT, "offset index does not fit a header"
            headers.append((group_start << SKIP_END_BITS) | pos)
            group_start = len(offsets)
    assert headers[-1] & ((1 << SKIP_END_BITS) - 1) > MAX_CODE_POINT
    check_skip_search(points, headers, offsets)
    return headers, offsets


def skip_search(c, headers, offsets):
    """The lookup as the library runs it."""
    low = lambda h: h & ((1 << SKIP_END_BITS) - 1)
    lo, hi = 0, len(headers)
    while lo < hi:
        mid = (lo + hi) // 2
        if low(headers[mid]) <= c:
            lo = mid + 1
        else:
            hi = mid
    group = lo
    start = headers[group] >> SKIP_END_BITS
    end = headers[group + 1] >> SKIP_END_BITS if group + 1 < len(headers) else len(offsets)
    total = c - (low(headers[group - 1]) if group else 0)
    prefix = 0
    for _ in range(end - start - 1):
        prefix += offsets[start]
        if prefix > total:
            break
        start += 1
    return start % 2 == 1


def check_skip_search(points, headers, offsets):
    # Every run boundary and its neighbours; the runs between them answer alike.
    probes = {0, MAX_CODE_POINT}
    for begin, end in ranges_of(points):
        probes.update((begin - 1, begin, end - 1, end))
    for h in headers:
        e = h & ((1 << SKIP_END_BITS) - 1)
        probes.update((e - 1, e))
    for c in sorted(p for p in probes if 0 <= p <= MAX_CODE_POINT):
        assert skip_search(c, headers, offsets) == (c in points), hex(c)


# ---------------------------------------------------------------------------------------
# Bitsets (Lowercase, Uppercase)


def rotate_left(word, r):
    return ((word << r) | (word >> (64 - r))) & WORD_MASK if r else word


def derive(word, mapping):
    """The word a mapping byte makes of a canonical word: invert first, then shift or rotate."""
    if mapping & MAP_INVERT:
        word = ~word & WORD_MASK
    amount = mapping & 0x3F
    return word >> amount if mapping & MAP_SHIFT else rotate_left(word, amount)


# Mapping bytes in order of preference: plain rotations, inverted rotations, shifts,
# inverted shifts (rotating by 0 is the identity and never needed).
MAPPING_BYTES = ([r for r in range(1, 64)] + [MAP_INVERT | r for r in range(64)] +
                 [MAP_SHIFT | s for s in range(1, 64)] +
                 [MAP_SHIFT | MAP_INVERT | s for s in range(1, 64)])


def bitset_tables(points):
    """(chunks_map, index_chunks, canonical, mapping) for one property without ASCII."""
    points = {c for c in points if c >= 0x80}
    blocks = max(points) // 1024 + 1
    words = []
    for w in range(blocks * 16):
        value = 0
        for k in range(64):
            if w * 64 + k in points:
                value |= 1 << k
        words.append(value)

    # Deduplication: the denser words first, each one canonical unless a canonical word
    # chosen before it derives it. Shifts only take bits away, so dense words are the ones
    # the sparse words come from.
    distinct = sorted(set(words), key=lambda w: (-bin(w).count("1"), w))
    canonical, derived = [], []  # derived: (word, canonical index, mapping byte)
    for word in distinct:
        source = None
        for index, base in enumerate(canonical):
            for mapping in MAPPING_BYTES:
                if derive(base, mapping) == word:
                    source = (index, mapping)
                    break
            if source:
                break
        if source:
            derived.append((word, *source))
        else:
            canonical.append(word)
    index_of = {w: i for i, w in enumerate(canonical)}
    for i, (word, _, _) in enumerate(derived):
        index_of[word] = len(canonical) + i
    assert len(index_of) <= 256 and len(canonical) <= 256

    chunks, chunks_map = [], []
    for b in range(blocks):
        chunk = tuple(index_of[w] for w in words[b * 16:(b + 1) * 16])
        if chunk not in chunks:
            chunks.append(chunk)
        chunks_map.append(chunks.index(chunk))
    assert len(chunks) <= 256
    mapping = [(i, m) for _, i, m in derived]

    for w, expect in enumerate(words):  # every word the lookup can reach, rebuilt
        idx = chunks[chunks_map[w // 16]][w % 16]
        if idx < len(canonical):
            assert canonical[idx] == expect
        else:
            base, how = mapping[idx - len(canonical)]
            assert derive(canonical[base], how) == expect
    return chunks_map, chunks, canonical, mapping


# ---------------------------------------------------------------------------------------
# White space, case mappings


def whitespace_map(points):
    """Bit 0 of entry b: U+00bb, bit 1: U+20bb; ASCII is answered before the map."""
    entries = [0] * 256
    for c in points:
        if 0x80 <= c <= 0xFF:
            entries[c & 0xFF] |= 1
        elif 0x2000 <= c <= 0x20FF:
            entries[c & 0xFF] |= 2
        else:
            assert c < 0x80 or c in (0x1680, 0x3000), f"white space U+{c:04X} outside the map"
    return entries


# The case tables are indexed by blocks of 1 << CASE_BLOCK_SHIFT code points.
CASE_BLOCK_SHIFT = 7


def case_tables(mapping):
    """(entries, multi) without ASCII: entries (c, value), multi the distinct 3-char rows."""
    entries, multi = [], []
    for c in sorted(mapping):
        if c < 0x80:
            continue
        to = mapping[c]
        if len(to) == 1:
            entries.append((c, to[0]))
            continue
        row = tuple(to + [0] * (3 - len(to)))
        assert len(row) == 3
        if row not in multi:
            multi.append(row)
        entries.append((c, MULTI_MARKER | multi.index(row)))
    return entries, multi


# ---------------------------------------------------------------------------------------
# Printable


def printable_plane(nonprintable, plane):
    """(singleton uppers, singleton lowers, normal bytes) for one plane.

    Non-printable code points with printable neighbours on both sides are singletons; the
    normal runs treat them as printable. The runs alternate, printable first; the last run
    is left out, since the flag after the final toggle already gives its answer.
    """
    base = plane << 16
    local = {c - base for c in nonprintable if base <= c < base + 0x10000}
    spans = ranges_of(local)
    singles = [b for b, e in spans if e - b == 1]
    spans = [(b, e) for b, e in spans if e - b > 1]

    uppers, lowers = [], []
    for s in singles:
        hi, lo = s >> 8, s & 0xFF
        if uppers and uppers[-1][0] == hi and uppers[-1][1] < 0xFF:
            uppers[-1][1] += 1
        else:
            uppers.append([hi, 1])
        lowers.append(lo)

    runs, pos = [], 0
    for b, e in spans:
        runs += [b - pos, e - b]
        pos = e
    normal = []
    for length in runs:
        while length > 0x7FFF:  # longer than two bytes hold: a zero-length run between
            normal += [0xFF, 0xFF, 0]
            length -= 0x7FFF
        normal += [length] if length < 0x80 else [0x80 | (length >> 8), length & 0xFF]

    probes = {0, 0xFFFF}
    for b, e in ranges_of(local):
        probes.update(p for p in (b - 1, b, e - 1, e) if 0 <= p <= 0xFFFF)
    for code in sorted(probes):
        assert check_plane(code, uppers, lowers, normal) == (code not in local), hex(base + code)
    singles, runs = printable_index(uppers, lowers, normal, local)
    return [tuple(u) for u in uppers], lowers, normal, singles, runs


def walk_runs(normal, i, x, printable):
    """The run walk from run i, with x code points still to pass and the state printable
    at its start: each run flips the state, and the one that x ends inside answers."""
    while i < len(normal):
        v = normal[i]
        i += 1
        if v & 0x80:
            v = ((v & 0x7F) << 8) | normal[i]
            i += 1
        x -= v
        if x < 0:
            break
        printable = not printable
    return printable


def check_plane(code, uppers, lowers, normal):
    hi, lo = code >> 8, code & 0xFF
    start = 0
    for upper, count in uppers:
        end = start + count
        if upper == hi and lo in lowers[start:end]:
            return False
        if upper > hi:
            break
        start = end
    return walk_runs(normal, 0, code, True)


def printable_index(uppers, lowers, normal, local):
    """Where the plane check starts for each high byte, so it reads only that block's part
    of the tables: (singleton index, the lowers' start | count << 8) and (normal index,
    the start of the run there | 0x8000 when that run is non-printable | (block start -
    run start) << 16). The walk from such an entry gives exactly the full walk's answer;
    every code point of the plane is checked here.
    """
    singles, start, k = [0] * 256, 0, 0
    for upper, count in uppers:
        assert start < 0x100 and count < 0x100
        singles[upper] = start | count << 8
        start += count
    # The state of the normal walk before each run: (byte index, code points consumed, flag).
    states, i, consumed, flag = [], 0, 0, True
    while i < len(normal):
        v = normal[i]
        j = i + 1
        if v & 0x80:
            v = ((v & 0x7F) << 8) | normal[j]
            j += 1
        states.append((i, consumed, flag, v))
        consumed += v
        flag = not flag
        i = j
    end_state = (len(normal), consumed, flag)
    runs = []
    for hi in range(256):
        code = hi << 8
        while k < len(states) and states[k][1] + states[k][3] <= code:
            k += 1
        i, before, f = states[k][:3] if k < len(states) else end_state
        assert i < 0x400 and code - before < 0x10000
        runs.append(i | (0 if f else 0x8000) | (code - before) << 16)
    for code in range(0x10000):
        assert check_indexed(code, singles, lowers, runs, normal) == (code not in local), hex(code)
    return singles, runs


def check_indexed(code, singles, lowers, runs, normal):
    hi, lo = code >> 8, code & 0xFF
    start, count = singles[hi] & 0xFF, singles[hi] >> 8
    if lo in lowers[start:start + count]:
        return False
    entry = runs[hi]
    return walk_runs(normal, entry & 0x3FF, lo + (entry >> 16), not entry & 0x8000)


def printable_high(nonprintable):
    """The non-printable ranges from U+20000 on, as half-open [begin, end) pairs."""
    return [tuple(r) for r in ranges_of(c for c in nonprintable if c >= 0x20000)]


# ---------------------------------------------------------------------------------------
# Characters a string's Debug writes as they are

# The direct table covers planes 0 and 1; above them the lookup asks the printable and
# Grapheme_Extend lookups.
LITERAL_LIMIT = 0x20000
LITERAL_BLOCK = 64
# How many ranges of lead bytes the text scan tests with vector compares.
LITERAL_LEAD_RANGES = 4


def debug_literal_tables(nonprintable, grapheme_extend):
    """(index, words, lead ranges) for the characters that a string's Debug writes as they
    are: printable, not a grapheme extender above U+02FF, not '"' or '\\'.

    Word index[c // 64] has bit c % 64 set for such a character c (the words are kept
    once each); the lead ranges are the widest runs of lead bytes all of whose characters
    stand for themselves, widest first.
    """
    def literal(c):
        return (c not in nonprintable and not (c > 0x2FF and c in grapheme_extend)
                and c not in (0x22, 0x5C))

    words, index, seen = [], [], {}
    for block in range(LITERAL_LIMIT // LITERAL_BLOCK):
        base = block * LITERAL_BLOCK
        w = sum(1 << k for k in range(LITERAL_BLOCK) if literal(base + k))
        if w not in seen:
            seen[w] = len(words)
            words.append(w)
        index.append(seen[w])
    assert len(words) < 1 << 16
    for c in range(LITERAL_LIMIT):
        word = words[index[c // LITERAL_BLOCK]]
        assert bool(word >> (c % LITERAL_BLOCK) & 1) == literal(c), hex(c)

    def all_literal(lead):
        width = 2 if lead < 0xE0 else 3 if lead < 0xF0 else 4
        first = (lead & (0x7F >> width)) << (6 * (width - 1))
        last = min(first + (1 << (6 * (width - 1))), END)
        # Surrogates have no UTF-8 form, so no lead starts one.
        return all(literal(c) for c in range(first, last) if not 0xD800 <= c < 0xE000)

    full = [lead for lead in range(0xC2, 0xF5) if all_literal(lead)]
    spans = sorted(ranges_of(full), key=lambda r: (r[0] - r[1], r[0]))[:LITERAL_LEAD_RANGES]
    leads = [(b, e - 1) for b, e in spans]
    return index, words, leads


# ---------------------------------------------------------------------------------------
# C++ output

HEADER = """\
// Generated by tools/unicode/generate.py from tools/unicode/data/ucd-{v}.txt
// (Unicode {v}). Do not edit: change the generator or refresh the extract
// (tools/unicode/README.md), then run the generator.
"""


def cpp_array(type_, name, values, per_line, fmt, dims="", indent="  "):
    lines = []
    row = []
    for v in values:
        row.append(fmt(v))
        if len(row) == per_line:
            lines.append(indent + ", ".join(row) + ",")
            row = []
    if row:
        lines.append(indent + ", ".join(row) + ",")
    return [f"constexpr {type_} {name}[]{dims} = {{"] + lines + ["};"]


def h32(v):
    return f"0x{v:08X}"


def h8(v):
    return f"0x{v:02X}"


def d(v):
    return str(v)


def h64(v):
    return f"0x{v:016X}"


def hcp(v):
    return f"0x{v:05X}"


SKIP_PROPERTIES = (("alphabetic", "Alphabetic"), ("case_ignorable", "Case_Ignorable"),
                   ("cased", "Cased"), ("grapheme_extend", "Grapheme_Extend"), ("n", "N"))
BITSET_PROPERTIES = (("lowercase", "Lowercase"), ("uppercase", "Uppercase"))


def unicode_data_files(sets, mappings):
    v = ".".join(map(str, UNICODE_VERSION))
    ns = "quon::core::unicode::unicode_data"
    h = [HEADER.format(v=v).rstrip("\n"), "//",
         "// The tables behind core::unicode::unicode_data; the lookups that read them and the",
         "// meaning of every field are in unicode_data.h.",
         "#pragma once", "", '#include "core/export.h"', '#include "core/types.h"', "",
         f"namespace {ns} {{", "",
         "// (major, minor, update) of the Unicode version the tables follow.",
         f"inline constexpr u8 UNICODE_VERSION[3] = {{{', '.join(map(str, UNICODE_VERSION))}}};",
         "", f"}}  // namespace {ns}"]
    c = [HEADER.format(v=v).rstrip("\n"), '#include "core/unicode/unicode_data_generated.h"']

    for module, prop in SKIP_PROPERTIES:
        headers, offsets = skip_search_tables(sets[prop])
        h += ["", f"namespace {ns}::{module} {{", "",
              f"inline constexpr usize SHORT_OFFSET_RUNS_LEN = {len(headers)};",
              f"inline constexpr usize OFFSETS_LEN = {len(offsets)};",
              "extern const u32 SHORT_OFFSET_RUNS[SHORT_OFFSET_RUNS_LEN];",
              "extern const u8 OFFSETS[OFFSETS_LEN];", "", f"}}  // namespace {ns}::{module}"]
        c += ["", f"namespace {ns}::{module} {{", ""]
        c += cpp_array("u32", "SHORT_OFFSET_RUNS", headers, 6, h32)
        c += cpp_array("u8", "OFFSETS", offsets, 16, d)
        c += ["", "static_assert(sizeof(SHORT_OFFSET_RUNS) == SHORT_OFFSET_RUNS_LEN * 4);",
              "static_assert(sizeof(OFFSETS) == OFFSETS_LEN);",
              "// Every code point lies before the last group's end.",
              "static_assert((SHORT_OFFSET_RUNS[SHORT_OFFSET_RUNS_LEN - 1] & 0x1FFFFF) > 0x10FFFF);",
              "", f"}}  // namespace {ns}::{module}"]

    for module, prop in BITSET_PROPERTIES:
        chunks_map, chunks, canonical, mapping = bitset_tables(sets[prop])
        h += ["", f"namespace {ns}::{module} {{", "",
              f"inline constexpr usize BITSET_CHUNKS_MAP_LEN = {len(chunks_map)};",
              f"inline constexpr usize BITSET_INDEX_CHUNKS_LEN = {len(chunks)};",
              f"inline constexpr usize BITSET_CANONICAL_LEN = {len(canonical)};",
              f"inline constexpr usize BITSET_MAPPING_LEN = {len(mapping)};",
              "QUON_EXPORT extern const u8 BITSET_CHUNKS_MAP[BITSET_CHUNKS_MAP_LEN];",
              "QUON_EXPORT extern const u8 BITSET_INDEX_CHUNKS[BITSET_INDEX_CHUNKS_LEN][16];",
              "QUON_EXPORT extern const u64 BITSET_CANONICAL[BITSET_CANONICAL_LEN];",
              "QUON_EXPORT extern const u8 BITSET_MAPPING[BITSET_MAPPING_LEN][2];", "",
              f"}}  // namespace {ns}::{module}"]
        c += ["", f"namespace {ns}::{module} {{", ""]
        c += cpp_array("u8", "BITSET_CHUNKS_MAP", chunks_map, 16, d)
        c += ["constexpr u8 BITSET_INDEX_CHUNKS[][16] = {"]
        c += ["  {" + ", ".join(map(str, chunk)) + "}," for chunk in chunks] + ["};"]
        c += cpp_array("u64", "BITSET_CANONICAL", canonical, 3, h64)
        c += ["constexpr u8 BITSET_MAPPING[][2] = {"]
        for i in range(0, len(mapping), 6):
            c.append("  " + " ".join(f"{{{a}, {h8(m)}}}," for a, m in mapping[i:i + 6]))
        c += ["};", "",
              "static_assert(sizeof(BITSET_CHUNKS_MAP) == BITSET_CHUNKS_MAP_LEN);",
              "static_assert(sizeof(BITSET_INDEX_CHUNKS) == BITSET_INDEX_CHUNKS_LEN * 16);",
              "static_assert(sizeof(BITSET_CANONICAL) == BITSET_CANONICAL_LEN * 8);",
              "static_assert(sizeof(BITSET_MAPPING) == BITSET_MAPPING_LEN * 2);",
              "", f"}}  // namespace {ns}::{module}"]

    ws = whitespace_map(sets["White_Space"])
    h += ["", f"namespace {ns}::white_space {{", "",
          "QUON_EXPORT extern const u8 WHITESPACE_MAP[256];", "",
          f"}}  // namespace {ns}::white_space"]
    c += ["", f"namespace {ns}::white_space {{", ""]
    c += cpp_array("u8", "WHITESPACE_MAP", ws, 16, d)
    c += ["", "static_assert(sizeof(WHITESPACE_MAP) == 256);", "",
          f"}}  // namespace {ns}::white_space"]

    h += ["", f"namespace {ns}::conversions {{", "",
          f"inline constexpr u32 CASE_BLOCK_SHIFT = {CASE_BLOCK_SHIFT};"]
    c += ["", f"namespace {ns}::conversions {{", ""]
    for name, direction in (("LOWERCASE", "lower"), ("UPPERCASE", "upper")):
        entries, multi = case_tables(mappings[direction])
        h += [f"inline constexpr usize {name}_TABLE_LEN = {len(entries)};",
              f"inline constexpr usize {name}_TABLE_MULTI_LEN = {len(multi)};",
              f"extern const u32 {name}_TABLE[{name}_TABLE_LEN][2];",
              f"extern const u32 {name}_TABLE_MULTI[{name}_TABLE_MULTI_LEN][3];"]
        c += [f"constexpr u32 {name}_TABLE[][2] = {{"]
        for i in range(0, len(entries), 4):
            c.append("  " + " ".join(f"{{{hcp(a)}, {h32(b) if b & MULTI_MARKER else hcp(b)}}},"
                                     for a, b in entries[i:i + 4]))
        c += ["};", f"constexpr u32 {name}_TABLE_MULTI[][3] = {{"]
        c += ["  {" + ", ".join(hcp(x) for x in row) + "}," for row in multi] + ["};"]
        c += [f"static_assert(sizeof({name}_TABLE) == {name}_TABLE_LEN * 8);",
              f"static_assert(sizeof({name}_TABLE_MULTI) == {name}_TABLE_MULTI_LEN * 12);", ""]
        # Where each block of CASE_BLOCK code points starts in the table (one more entry
        # than blocks, so block b's entries are [start[b], start[b + 1])): the lookup
        # searches one block's few entries instead of the whole table.
        blocks = (entries[-1][0] >> CASE_BLOCK_SHIFT) + 1
        starts, k = [], 0
        for b in range(blocks + 1):
            while k < len(entries) and entries[k][0] < (b << CASE_BLOCK_SHIFT):
                k += 1
            starts.append(k)
        h += [f"inline constexpr usize {name}_BLOCKS = {blocks};",
              f"extern const u16 {name}_BLOCK_START[{name}_BLOCKS + 1];"]
        c += cpp_array("u16", f"{name}_BLOCK_START", starts, 16, d)
        c += [f"static_assert(sizeof({name}_BLOCK_START) == ({name}_BLOCKS + 1) * 2);", ""]
    h += ["", f"}}  // namespace {ns}::conversions"]
    c += [f"}}  // namespace {ns}::conversions"]
    return "\n".join(h) + "\n", "\n".join(c) + "\n"


def printable_files(sets):
    v = ".".join(map(str, UNICODE_VERSION))
    ns = "quon::core::unicode::printable"
    nonprintable = set()
    for cat in NONPRINTABLE_CATEGORIES:
        nonprintable |= sets[cat]
    nonprintable.discard(0x20)

    h = [HEADER.format(v=v).rstrip("\n"), "//",
         "// The tables behind core::unicode::printable::is_printable (printable.h).",
         "#pragma once", "", '#include "core/types.h"', "", f"namespace {ns} {{", ""]
    c = [HEADER.format(v=v).rstrip("\n"), '#include "core/unicode/printable_generated.h"', "",
         f"namespace {ns} {{", ""]
    for plane in (0, 1):
        uppers, lowers, normal, singles, runs = printable_plane(nonprintable, plane)
        h += [f"inline constexpr usize SINGLETONS{plane}_UPPER_LEN = {len(uppers)};",
              f"inline constexpr usize SINGLETONS{plane}_LOWER_LEN = {len(lowers)};",
              f"inline constexpr usize NORMAL{plane}_LEN = {len(normal)};",
              f"extern const u8 SINGLETONS{plane}_UPPER[SINGLETONS{plane}_UPPER_LEN][2];",
              f"extern const u8 SINGLETONS{plane}_LOWER[SINGLETONS{plane}_LOWER_LEN];",
              f"extern const u8 NORMAL{plane}[NORMAL{plane}_LEN];",
              "// Per high byte: where its lowers start | their count << 8; where the normal",
              "// walk resumes | 0x8000 when that run is non-printable | (block start - run",
              "// start) << 16.",
              f"extern const u16 SINGLETONS{plane}_INDEX[256];",
              f"extern const u32 NORMAL{plane}_INDEX[256];", ""]
        c += [f"constexpr u8 SINGLETONS{plane}_UPPER[][2] = {{"]
        for i in range(0, len(uppers), 8):
            c.append("  " + " ".join(f"{{{h8(a)}, {b}}}," for a, b in uppers[i:i + 8]))
        c += ["};"]
        c += cpp_array("u8", f"SINGLETONS{plane}_LOWER", lowers, 16, h8)
        c += cpp_array("u8", f"NORMAL{plane}", normal, 16, h8)
        c += cpp_array("u16", f"SINGLETONS{plane}_INDEX", singles, 12, lambda v: f"0x{v:04X}")
        c += cpp_array("u32", f"NORMAL{plane}_INDEX", runs, 8, h32)
        c += [f"static_assert(sizeof(SINGLETONS{plane}_UPPER) == SINGLETONS{plane}_UPPER_LEN * 2);",
              f"static_assert(sizeof(SINGLETONS{plane}_LOWER) == SINGLETONS{plane}_LOWER_LEN);",
              f"static_assert(sizeof(NORMAL{plane}) == NORMAL{plane}_LEN);", ""]
    index, words, leads = debug_literal_tables(nonprintable, sets["Grapheme_Extend"])
    h += ["// Characters that a string's Debug writes as they are (printable, not a grapheme",
          "// extender above U+02FF, not '\"' or '\\\\'), below U+20000: code point c is one when",
          "// bit c % 64 of DEBUG_LITERAL_WORDS[DEBUG_LITERAL_INDEX[c / 64]] is set; a word is",
          "// its (low, high) halves.",
          f"inline constexpr u32 DEBUG_LITERAL_LIMIT = 0x{LITERAL_LIMIT:X};",
          f"inline constexpr usize DEBUG_LITERAL_WORDS_LEN = {len(words)};",
          f"extern const u16 DEBUG_LITERAL_INDEX[DEBUG_LITERAL_LIMIT / 64];",
          "extern const u32 DEBUG_LITERAL_WORDS[DEBUG_LITERAL_WORDS_LEN][2];",
          "// Ranges [first, last] of lead bytes all of whose characters are such, widest first.",
          f"inline constexpr u8 DEBUG_LITERAL_LEADS[{len(leads)}][2] = {{"
          + ", ".join(f"{{{h8(a)}, {h8(b)}}}" for a, b in leads) + "};", ""]
    c += cpp_array("u16", "DEBUG_LITERAL_INDEX", index, 16, d)
    c += ["constexpr u32 DEBUG_LITERAL_WORDS[][2] = {"]
    for i in range(0, len(words), 3):
        c.append("  " + " ".join(f"{{{h32(w & 0xFFFFFFFF)}, {h32(w >> 32)}}},"
                                 for w in words[i:i + 3]))
    c += ["};",
          "static_assert(sizeof(DEBUG_LITERAL_INDEX) == DEBUG_LITERAL_LIMIT / 64 * 2);",
          "static_assert(sizeof(DEBUG_LITERAL_WORDS) == DEBUG_LITERAL_WORDS_LEN * 8);", ""]
    high = printable_high(nonprintable)
    h += ["// Non-printable code points from U+20000 on: half-open ranges [begin, end).",
          f"inline constexpr usize HIGH_NONPRINTABLE_LEN = {len(high)};",
          "extern const u32 HIGH_NONPRINTABLE[HIGH_NONPRINTABLE_LEN][2];", "",
          f"}}  // namespace {ns}"]
    c += ["constexpr u32 HIGH_NONPRINTABLE[][2] = {"]
    c += [f"  {{{hcp(a)}, {hcp(b)}}}," for a, b in high] + ["};"]
    c += ["static_assert(sizeof(HIGH_NONPRINTABLE) == HIGH_NONPRINTABLE_LEN * 8);", "",
          f"}}  // namespace {ns}"]
    return "\n".join(h) + "\n", "\n".join(c) + "\n"


def render():
    sets, mappings = parse_extract(EXTRACT)
    data_h, data_cpp = unicode_data_files(sets, mappings)
    print_h, print_cpp = printable_files(sets)
    return {
        OUT_DIR / "unicode_data_generated.h": data_h,
        OUT_DIR / "unicode_data_generated.cpp": data_cpp,
        OUT_DIR / "printable_generated.h": print_h,
        OUT_DIR / "printable_generated.cpp": print_cpp,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the committed files instead of writing them")
    args = parser.parse_args()
    files = render()
    if not args.check:
        for path, text in files.items():
            path.write_text(text, encoding="utf-8")
            print(f"wrote {path.relative_to(ROOT)}")
        return 0
    stale = 0
    for path, text in files.items():
        old = path.read_text(encoding="utf-8") if path.exists() else ""
        if old != text:
            stale += 1
            rel = str(path.relative_to(ROOT))
            sys.stdout.writelines(difflib.unified_diff(
                old.splitlines(True), text.splitlines(True), rel + " (committed)",
                rel + " (regenerated)"))
    if stale:
        print(f"{stale} generated file(s) differ from the extract; "
              "run python3 tools/unicode/generate.py")
        return 1
    print(f"{len(files)} generated files match the extract")
    return 0


if __name__ == "__main__":
    sys.exit(main())

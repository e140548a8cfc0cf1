// Integer formatting of every width and trait against the committed oracle table
// (tests/fixtures/int_format.tsv, made by tools/oracle/int_format.py from Python's own
// formatting): random values of every length and the extremes of each width, under random
// fill, alignment, sign, alternate, zero padding, width and precision.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "core/fmt/num.h"
#include "support/test_sink.h"

#ifndef QUON_TEST_FIXTURES
#error "QUON_TEST_FIXTURES must name tests/fixtures"
#endif

using namespace quon_test;
namespace num = quon::core::fmt::num;

namespace {

// The eight traits plus Debug in both hex forms: the table's trait column.
struct TypeFns {
  FormatFn display, debug, lower_hex, upper_hex, octal, binary, lower_exp, upper_exp;
};

#define FNS(n)                                                                                \
  TypeFns {                                                                                   \
    num::display_##n, num::debug_##n, num::lower_hex_##n, num::upper_hex_##n, num::octal_##n, \
        num::binary_##n, num::lower_exp_##n, num::upper_exp_##n                               \
  }
const std::map<std::string, TypeFns> FUNCTIONS = {
    {"u8", FNS(u8)},     {"u16", FNS(u16)},     {"u32", FNS(u32)},   {"u64", FNS(u64)},
    {"u128", FNS(u128)}, {"usize", FNS(usize)}, {"i8", FNS(i8)},     {"i16", FNS(i16)},
    {"i32", FNS(i32)},   {"i64", FNS(i64)},     {"i128", FNS(i128)}, {"isize", FNS(isize)},
};
#undef FNS

U128 parse_bits(const std::string& hex) {
  U128 v{0, 0};
  for (char c : hex) {
    u32 d = c <= '9' ? u32(c - '0') : u32(c - 'a' + 10);
    v.hi = (v.hi << 4) | (v.lo >> 60);
    v.lo = (v.lo << 4) | d;
  }
  return v;
}

// Storage for a value of any width: the low bytes of the bit pattern (little-endian).
struct Value {
  alignas(8) unsigned char bytes[16];
  explicit Value(U128 bits) { std::memcpy(bytes, &bits, sizeof bits); }
};

std::vector<std::string> split_tabs(const std::string& line) {
  std::vector<std::string> cols;
  std::string::size_type from = 0;
  for (;;) {
    auto tab = line.find('\t', from);
    cols.push_back(line.substr(from, tab == std::string::npos ? tab : tab - from));
    if (tab == std::string::npos) return cols;
    from = tab + 1;
  }
}

TEST(IntegerFormatOracle, AgreesWithPythonOverAllWidthsAndOptions) {
  std::ifstream in(QUON_TEST_FIXTURES "/int_format.tsv");
  ASSERT_TRUE(in) << "missing fixture";
  std::string line;
  int rows = 0, failures = 0;
  std::map<std::string, int> seen;
  while (std::getline(in, line)) {
    std::vector<std::string> c = split_tabs(line);
    ASSERT_EQ(c.size(), 11u) << line;
    const TypeFns& fns = FUNCTIONS.at(c[0]);
    const std::string& trait = c[1];
    Opts o;
    o.fill = u32(std::stoul(c[2], nullptr, 16));
    o.align = c[3] == "<"   ? Alignment::Left
              : c[3] == ">" ? Alignment::Right
              : c[3] == "^" ? Alignment::Center
                            : Alignment::Unknown;
    o.plus = c[4] == "1";
    o.alternate = c[5] == "1";
    o.zero = c[6] == "1";
    o.width = std::stoi(c[7]);
    o.precision = std::stoi(c[8]);
    Value v(parse_bits(c[9]));

    FormatFn fn = trait == "d"   ? fns.display
                  : trait == "x" ? fns.lower_hex
                  : trait == "X" ? fns.upper_hex
                  : trait == "o" ? fns.octal
                  : trait == "b" ? fns.binary
                  : trait == "e" ? fns.lower_exp
                  : trait == "E" ? fns.upper_exp
                                 : fns.debug;
    RecordingSink sink;
    Formatter f(sink.ref(), o.options());
    if (trait == "x?") f.options.flags |= flags::DEBUG_LOWER_HEX;
    if (trait == "X?") f.options.flags |= flags::DEBUG_UPPER_HEX;
    ASSERT_EQ(fn(v.bytes, &f), Result::Ok);
    if (sink.out != c[10]) {
      ADD_FAILURE() << "row " << rows + 1 << ": " << line << "\n  got: " << sink.out;
      if (++failures > 20) return;
    }
    ++rows;
    ++seen[c[0] + trait];
  }
  // Every width met every trait (the table is not accidentally truncated).
  EXPECT_EQ(seen.size(), FUNCTIONS.size() * 10);
}

}  // namespace

#include <gtest/gtest.h>

// First: its using-directives must not meet quon::Result.
#include "support/test_sink.h"

#include <string>

#include "quonc_demangle/demangle.h"
#include "quonc_demangle/v0.h"

using namespace quon_test;
namespace dm = quon::quonc_demangle;
namespace v0 = quon::quonc_demangle::v0;

namespace {

std::string shown(const std::string& sym, bool alternate = false) {
  const dm::Demangle d = dm::demangle(Str{sym.data(), sym.size()});
  return format_with(dm::display_demangle, d, Opts{.alternate = alternate});
}

// The name printed without the validation `demangle` does first, as a caller holding a
// v0 record prints it (the text after the prefix).
std::string printed_raw(const std::string& inner) {
  const v0::Demangle d{Str{inner.data(), inner.size()}};
  return format_with(v0::display_demangle, d, Opts{});
}

struct Row {
  std::string sym;
  std::string plain;
  std::string alternate;  // empty: the same as plain
};

void check(const Row& r, const std::string& sym, const std::string& plain,
           const std::string& alternate) {
  EXPECT_EQ(shown(sym), plain) << r.sym;
  EXPECT_EQ(shown(sym, true), alternate.empty() ? plain : alternate) << r.sym;
}

TEST(V0Demangle, Paths) {
  const Row rows[] = {
      {"_RNvC3foo3bar", "foo::bar", ""},
      {"RNvC3foo3bar", "foo::bar", ""},
      {"__RNvC3foo3bar", "foo::bar", ""},
      {"_RNvCs1234_3foo3bar", "foo[3c1c0]::bar", "foo::bar"},
      {"_RNvCs_3foo3bar", "foo[1]::bar", "foo::bar"},
      {"_RNCNvC3foo4main0", "foo::main::{closure#0}", ""},
      {"_RNCNvC3foo4mains_0", "foo::main::{closure#1}", ""},
      {"_RNSNvC3foo3bars0_6vtable", "foo::bar::{shim:vtable#2}", ""},
      {"_RNANvC1a1b0", "a::b::{A#0}", ""},
      {"_RNtNvC1a1b0", "a::b", ""},  // a lower-case namespace without a name adds nothing
      {"_RNvMC3fooNtC3foo3Bar3new", "<foo::Bar>::new", ""},
      {"_RNvXC3fooNtC3foo3BarNtC3std5Clone5clone", "<foo::Bar as std::Clone>::clone", ""},
      {"_RNvYNtC3foo3BarNtC3std5Clone5clone", "<foo::Bar as std::Clone>::clone", ""},
      {"_RINvC3foo3barhmE", "foo::bar::<u8, u32>", ""},
      {"_RINvC3foo3barNvB2_3bazE", "foo::bar::<foo::baz>", ""},  // back to "C3foo"
      {"_RNvC3foo3barC3std", "foo::bar", ""},                    // the instantiating library
      {"_RNvC3foo4_0bar", "foo::0bar", ""},                      // "_" ends a length
      {"_RNvC3foou30Proprostnemluvesky_uyb24dma41a", "foo::Pročprostěnemluvíčesky", ""},
      {"_RNvC3foou19_2_u9tlzr9756bt3uc0v", "foo::ひとつ屋根の下2", ""},
      {"_RNvC3foou4a_BC", "foo::punycode{a-BC}", ""},
      {"_RNvC3foou2B9", "foo::punycode{B9}", ""},
      {"_RNvC3foou132" + std::string(129, 'a') + "_ba",
       "foo::punycode{" + std::string(129, 'a') + "-ba}", ""},
  };
  for (const Row& r : rows) check(r, r.sym, r.plain, r.alternate);
}

// Types and constants as the generic arguments of a::f; back-reference positions count
// from the "I" after the prefix, so the first argument is at position 8.
TEST(V0Demangle, TypesAndConstants) {
  std::string for_27;
  for (char c = 'a'; c <= 'z'; ++c) for_27 += std::string("'") + c + ", ";
  const Row rows[] = {
      {"abcdefhijlmnopstuvxyz",
       "i8, bool, char, f64, str, f32, u8, isize, usize, i32, u32, i128, u128, _, i16, u16, (), "
       "..., i64, u64, !", ""},
      {"Rh", "&u8", ""},
      {"Qh", "&mut u8", ""},
      {"RL_h", "&u8", ""},
      {"Ph", "*const u8", ""},
      {"Oh", "*mut u8", ""},
      {"Ahj4_", "[u8; 4usize]", "[u8; 4]"},
      {"Sh", "[u8]", ""},
      {"TE", "()", ""},
      {"ThE", "(u8,)", ""},
      {"ThmE", "(u8, u32)", ""},
      {"ThEB7_", "(u8,), (u8,)", ""},
      {"NtC1a3Foo", "a::Foo", ""},
      {"L_", "'_", ""},
      {"FEu", "fn()", ""},
      {"FhmEb", "fn(u8, u32) -> bool", ""},
      {"FUEu", "unsafe fn()", ""},
      {"FKCEu", "extern \"C\" fn()", ""},
      {"FUK8sys_v128Eu", "unsafe extern \"sys-v128\" fn()", ""},
      {"FG_RL0_hEu", "for<'a> fn(&'a u8)", ""},
      {"FG0_RL1_hRL0_hEu", "for<'a, 'b> fn(&'a u8, &'b u8)", ""},
      {"FGp_RL0_hEu", "for<" + for_27 + "'_26> fn(&'_26 u8)", ""},
      {"FG_DNtC1a5TraitEL0_Eu", "for<'a> fn(dyn a::Trait + 'a)", ""},
      {"DNtC1a5TraitEL_", "dyn a::Trait", ""},
      {"DNtC1a5TraitNtC1a4SendEL_", "dyn a::Trait + a::Send", ""},
      {"DNtC1a8Iteratorp4ItemhEL_", "dyn a::Iterator<Item = u8>", ""},
      {"DINtC1a5TraithEp1XmEL_", "dyn a::Trait<u8, X = u32>", ""},
      {"WmRm1_m5_", "u32 is 1u32..=5u32", "u32 is 1..=5"},
      {"WmORm1_m2_Rma_mf_E", "u32 is 1u32..=2u32 | 10u32..=15u32", "u32 is 1..=2 | 10..=15"},
      {"WPhN", "*const u8 is !null", ""},
      {"Kp", "_", ""},
      {"Km2a_", "42u32", "42"},
      {"Klna_", "-10i32", "-10"},
      {"Kj_", "0usize", "0"},
      {"Kh0000000000000000000000001_", "1u8", "1"},
      {"Kyffffffffffffffff_", "18446744073709551615u64", "18446744073709551615"},
      {"Ko10000000000000000_", "0x10000000000000000u128", "0x10000000000000000"},
      {"Kb1_", "true", ""},
      {"Kb0_", "false", ""},
      {"Kc41_", "'A'", ""},
      {"Kc27_", "'\\''", ""},
      {"Kc22_", "'\"'", ""},
      {"Kca_", "'\\n'", ""},
      {"Kc301_", "'\\u{301}'", ""},
      {"Kce9_", "'é'", ""},
      {"Ke616263_", "{*\"abc\"}", ""},
      {"Kec3a9_", "{*\"é\"}", ""},
      {"KRe616263_", "\"abc\"", ""},
      {"KRe27_", "\"'\"", ""},
      {"KRe22_", "\"\\\"\"", ""},
      {"KRe61cc81_", "\"a\\u{301}\"", ""},
      {"KRm1_", "{&1u32}", "{&1}"},
      {"KQm1_", "{&mut 1u32}", "{&mut 1}"},
      {"KAm1_m2_E", "{[1u32, 2u32]}", "{[1, 2]}"},
      {"KTm1_E", "{(1u32,)}", "{(1,)}"},
      {"KTE", "{()}", ""},
      {"KVNtC1a3FooU", "{a::Foo}", ""},
      {"KVNtC1a3FooTm1_E", "{a::Foo(1u32)}", "{a::Foo(1)}"},
      {"KVNtC1a3FooS1xm1_1yb0_E", "{a::Foo { x: 1u32, y: false }}", "{a::Foo { x: 1, y: false }}"},
      {"Km1_KB8_", "1u32, 1u32", "1, 1"},
  };
  for (const Row& r : rows) {
    check(r, "_RINvC1a1f" + r.sym + "E", "a::f::<" + r.plain + ">",
          r.alternate.empty() ? "" : "a::f::<" + r.alternate + ">");
  }
}

// Printed without validation, a name shows where it is damaged and "?" for every later
// production that would read; `demangle` refuses all of them, so they print unchanged.
TEST(V0Demangle, InvalidSyntaxIsShownWhereItStarts) {
  struct Bad {
    std::string inner;
    const char* printed;
  };
  const Bad rows[] = {
      {"NvB2_3foo", "{invalid syntax}?"},        // a back-reference that points forward
      {"NvC3foo", "foo{invalid syntax}"},        // the name ends early
      {"N1C1a1b", "{invalid syntax}"},           // no namespace letter
      {"NvC1a9foo", "a{invalid syntax}"},        // an identifier past the end
      {"NvC1au4abc_", "a{invalid syntax}"},      // an empty Punycode part
      {"INvC1a1fhx", "a::f::<u8, i64, {invalid syntax}>"},
      {"INvC1a1fgE", "a::f::<{invalid syntax}>"},            // no type
      {"INvC1a1fL0_E", "a::f::<{invalid syntax}>"},          // a lifetime nothing binds
      {"INvC1a1fLZZZZZZZZZZZ_E", "a::f::<{invalid syntax}>"},  // past 64 bits
      {"INvC1a1fKb2_E", "a::f::<{invalid syntax}>"},
      {"INvC1a1fKcd800_E", "a::f::<{invalid syntax}>"},
      {"INvC1a1fKRe6_E", "a::f::<{invalid syntax}>"},        // half a byte
      {"INvC1a1fKRec3_E", "a::f::<{invalid syntax}>"},       // not UTF-8
      {"INvC1a1fKVNtC1a3FooXE", "a::f::<{a::Foo{invalid syntax}}>"},
      {"INvC1a1fDNtC1a5TraitEE", "a::f::<dyn a::Trait{invalid syntax}>"},  // no lifetime
      {"INvC1a1fFKu3fooEuE", "a::f::<{invalid syntax}>"},  // an ABI in Punycode
      {"INvC1a1fWmXE", "a::f::<u32 is {invalid syntax}>"},
      {"NvMZhE", "{invalid syntax}<?>?"},  // in the impl path, which is not printed
  };
  for (const Bad& r : rows) {
    EXPECT_EQ(printed_raw(r.inner), r.printed) << r.inner;
    const std::string sym = "_R" + r.inner;
    EXPECT_TRUE(dm::try_demangle(Str{sym.data(), sym.size()}).is_err()) << sym;
    EXPECT_EQ(shown(sym), sym);
  }
  // Validation checks where a back-reference points but does not follow it; a target
  // inside an identifier is damaged where printing reaches it.
  EXPECT_EQ(shown("_RINvC3BA_1fB4_E"), "BA_::f::<{invalid syntax}>");
}

// The integer_62 text of a back-reference to position p.
std::string backref(size_t p) {
  if (p == 0) return "B_";
  std::string digits;
  for (size_t v = p - 1; v != 0 || digits.empty(); v /= 62)
    digits.insert(digits.begin(), "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"[v % 62]);
  return "B" + digits + "_";
}

TEST(V0Demangle, RecursionLimit) {
  // Nesting in the text itself: refused by validation, shown by a raw print.
  const std::string deep = "INvC1a1f" + std::string(600, 'R') + "hE";
  const std::string sym = "_R" + deep;
  EXPECT_TRUE(dm::try_demangle(Str{sym.data(), sym.size()}).is_err());
  EXPECT_EQ(shown(sym), sym);
  EXPECT_EQ(printed_raw(deep), "a::f::<" + std::string(v0::MAX_DEPTH - 1, '&') +
                                   "{recursion limit reached}>");
  // At the limit exactly it prints.
  const std::string at_limit = "_RINvC1a1f" + std::string(v0::MAX_DEPTH - 1, 'R') + "hE";
  EXPECT_EQ(shown(at_limit), "a::f::<" + std::string(v0::MAX_DEPTH - 1, '&') + "u8>");

  // Nesting through back-references: each type refers to the one before it, so the text
  // is shallow and validates, and printing the last one goes 3 levels deeper per step.
  std::string chain = "INvC1a1fTRh";
  size_t previous = 9;
  for (int i = 0; i < 200; ++i) {
    const size_t here = chain.size();
    chain += "R" + backref(previous);
    previous = here;
  }
  chain += "EE";
  const std::string chained = "_R" + chain;
  ASSERT_TRUE(dm::try_demangle(Str{chained.data(), chained.size()}).is_ok());
  const std::string out = shown(chained);
  EXPECT_EQ(out.rfind("a::f::<(&u8, &&u8, &&&u8, ", 0), 0u) << out.substr(0, 80);
  EXPECT_EQ(out.find("{recursion limit reached}"), out.rfind("{recursion limit reached}"));
  EXPECT_NE(out.find("{recursion limit reached})>"), std::string::npos);
}

}  // namespace

#include <gtest/gtest.h>

// First: its using-directives must not meet quon::Result.
#include "support/test_sink.h"

#include <string>

#include "quonc_demangle/demangle.h"

using namespace quon_test;
namespace dm = quon::quonc_demangle;

namespace {

std::string shown(const std::string& sym, bool alternate) {
  const dm::Demangle d = dm::demangle(Str{sym.data(), sym.size()});
  return format_with(dm::display_demangle, d, Opts{.alternate = alternate});
}

TEST(LegacyDemangle, ElementsHashAndEscapes) {
  struct Row {
    std::string sym;
    const char* plain;
    const char* alternate;
  };
  const Row rows[] = {
      {"_ZN3foo3bar17h0123456789abcdefE", "foo::bar::h0123456789abcdef", "foo::bar"},
      {"ZN3foo3barE", "foo::bar", "foo::bar"},
      {"__ZN3foo3barE", "foo::bar", "foo::bar"},
      {"_ZN3foo5hABCDE", "foo::hABCD", "foo"},      // hash digits of either case
      {"_ZN3foo1hE", "foo::h", "foo"},              // "h" alone is a hash
      {"_ZN3foo4hxyzE", "foo::hxyz", "foo::hxyz"},  // not hexadecimal: kept
      {"_ZN1h3fooE", "h::foo", "h::foo"},           // only a last element is a hash
      {"_ZN3foo0E", "foo::", "foo::"},
      {"_ZN27_$LT$T$u20$as$u20$Trait$GT$3fooE", "<T as Trait>::foo", "<T as Trait>::foo"},
      {"_ZN31$SP$$BP$$RF$$LT$$GT$$LP$$RP$$C$E", "@*&<>(),", "@*&<>(),"},
      {"_ZN8foo..bar5a.b.cE", "foo::bar::a.b.c", "foo::bar::a.b.c"},
      {"_ZN5$u7b$7a$ue9$b8$u1f600$E", "{::a\xC3\xA9" "b::\xF0\x9F\x98\x80", "{::a\xC3\xA9" "b::\xF0\x9F\x98\x80"},
      // An escape that does not decode ends the decoding of its element only.
      {"_ZN7a$u7f$b4$LT$E", "a$u7f$b::<", "a$u7f$b::<"},   // a control character
      {"_ZN7a$u7B$b4$LT$E", "a$u7B$b::<", "a$u7B$b::<"},   // upper-case digits
      {"_ZN8a$ud800$4$LT$E", "a$ud800$::<", "a$ud800$::<"},  // a surrogate
      {"_ZN8a$XX$$LT4$LT$E", "a$XX$$LT::<", "a$XX$$LT::<"},  // unknown, then no closing "$"
      {"_ZN3$u$1aE", "$u$::a", "$u$::a"},
      {"_ZN2_$3fooE", "$::foo", "$::foo"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(shown(r.sym, false), r.plain) << r.sym;
    EXPECT_EQ(shown(r.sym, true), r.alternate) << r.sym;
  }
}

TEST(LegacyDemangle, MalformedNamesAreNoNames) {
  const std::string rows[] = {
      "_ZN3foo",                         // no "E"
      "_ZN3fo",                          // the element runs past the end
      "_ZN3fooXE",                       // no length
      "_ZN99999999999999999999fooE",     // a length beyond the word
      "_ZN3f\xC3\xA9" "E",               // not ASCII
      "_ZN3fooE\xC3\xA9",                // not ASCII after the name either
      "_Z3fooE",                         // not a nested name
      "ZN",                              // the prefix alone
  };
  for (const std::string& s : rows) {
    EXPECT_TRUE(dm::try_demangle(Str{s.data(), s.size()}).is_err()) << s;
    EXPECT_EQ(shown(s, false), s);
  }
}

}  // namespace

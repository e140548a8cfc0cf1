// The Unicode lookups (properties, case mappings, the printable test) over code points from
// the input, each compared with the committed Unicode extract, which the target reads once
// at start-up (path in QUON_UCD_EXTRACT, or the build's default).
//
// The unit tests already compare every code point once; this target keeps the lookups
// under the sanitizers for as long as it runs and reaches them through the character
// methods compiled code calls (with their ASCII fast paths), in whatever order the fuzzer
// finds interesting. Input: code points as little-endian u32, reduced to 0..0x10FFFF.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/char/methods.h"
#include "core/unicode/printable.h"
#include "core/unicode/unicode_data.h"
#include "support/fuzz_input.h"

using namespace quon;
namespace methods = quon::core::char_::methods;
namespace ucd = quon::core::unicode::unicode_data;

namespace {

constexpr u32 CODE_POINTS = 0x110000;

struct Extract {
  ::std::map<::std::string, ::std::vector<bool>> sets;
  ::std::map<::std::string, ::std::map<u32, ::std::vector<u32>>> mappings;
  ::std::vector<bool> printable;
};

Extract* extract = nullptr;

[[noreturn]] void fail(const char* what, u32 c) {
  ::std::fprintf(stderr, "unicode: %s differs from the extract at U+%04X\n", what, unsigned(c));
  ::std::abort();
}

void read_extract(const char* path) {
  ::std::ifstream file(path);
  if (!file) {
    ::std::fprintf(stderr, "unicode: cannot read the extract %s\n", path);
    ::std::abort();
  }
  extract = new Extract;
  ::std::vector<bool>* set = nullptr;
  ::std::map<u32, ::std::vector<u32>>* map = nullptr;
  ::std::string line;
  while (::std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    ::std::istringstream words(line);
    ::std::string first;
    words >> first;
    if (first == "property" || first == "category" || first == "mapping") {
      ::std::string name;
      words >> name;
      set = nullptr;
      map = nullptr;
      if (first == "mapping") map = &extract->mappings[name];
      else set = &extract->sets.emplace(name, ::std::vector<bool>(CODE_POINTS)).first->second;
    } else if (set != nullptr) {
      usize dots = first.find("..");
      u32 lo = u32(::std::stoul(first.substr(0, dots), nullptr, 16));
      u32 hi = dots == ::std::string::npos ? lo : u32(::std::stoul(first.substr(dots + 2), nullptr, 16));
      for (u32 c = lo; c <= hi; ++c) (*set)[c] = true;
    } else if (map != nullptr) {
      ::std::vector<u32> to;
      ::std::string word;
      while (words >> word) to.push_back(u32(::std::stoul(word, nullptr, 16)));
      (*map)[u32(::std::stoul(first, nullptr, 16))] = to;
    }
  }
  // Printable: no control, format, surrogate, private-use, unassigned or separator code
  // point, except the space.
  extract->printable.assign(CODE_POINTS, true);
  for (const char* cat : {"Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Zs"})
    for (u32 c = 0; c < CODE_POINTS; ++c)
      if (extract->sets.at(cat)[c]) extract->printable[c] = false;
  extract->printable[0x20] = true;
}

bool has(const char* set, u32 c) { return extract->sets.at(set)[c]; }

// The mapping of c as the extract has it (itself when not listed).
::std::vector<u32> mapping(const char* direction, u32 c) {
  const auto& m = extract->mappings.at(direction);
  auto it = m.find(c);
  return it == m.end() ? ::std::vector<u32>{c} : it->second;
}

template <class Iter>
::std::vector<u32> collect(Iter it) {
  ::std::vector<u32> out;
  while (Option<u32> ch = it.next()) out.push_back(*ch);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* path = ::std::getenv("QUON_UCD_EXTRACT");
  read_extract(path != nullptr ? path : QUON_UCD_EXTRACT);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  fuzz::FuzzInput in(data, size);
  while (in.left() != 0) {
    u32 c = in.take<u32>() % CODE_POINTS;
    if (methods::is_alphabetic(c) != has("Alphabetic", c)) fail("is_alphabetic", c);
    if (methods::is_lowercase(c) != has("Lowercase", c)) fail("is_lowercase", c);
    if (methods::is_uppercase(c) != has("Uppercase", c)) fail("is_uppercase", c);
    if (methods::is_whitespace(c) != has("White_Space", c)) fail("is_whitespace", c);
    if (methods::is_numeric(c) != has("N", c)) fail("is_numeric", c);
    if (ucd::case_ignorable::lookup_slow(c) != has("Case_Ignorable", c)) fail("case_ignorable", c);
    if (ucd::cased::lookup_slow(c) != has("Cased", c)) fail("cased", c);
    // Below U+0300 nothing extends a grapheme, and callers answer that before the lookup.
    if (c >= 0x300 && ucd::grapheme_extend::lookup_slow(c) != has("Grapheme_Extend", c))
      fail("grapheme_extend", c);
    if (core::unicode::printable::is_printable(c) != extract->printable[c]) fail("is_printable", c);
    if (collect(methods::to_lowercase(c)) != mapping("lower", c)) fail("to_lowercase", c);
    if (collect(methods::to_uppercase(c)) != mapping("upper", c)) fail("to_uppercase", c);
  }
  return 0;
}

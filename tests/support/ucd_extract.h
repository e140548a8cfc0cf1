// The committed Unicode extract (tools/unicode/data/), read at run time so the tests check
// the generated tables against the data they were made from, not against themselves.
//
//   const UcdExtract& ucd = UcdExtract::get();
//   bool alpha = ucd.set("Alphabetic")[0xE9];
//   const std::vector<quon::u32>* to = ucd.mapping("upper", 0xDF);   // {'S', 'S'} or null
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/types.h"

#ifndef QUON_UCD_EXTRACT
#error "QUON_UCD_EXTRACT must name the committed Unicode extract"
#endif

namespace quon::test {

class UcdExtract {
 public:
  static constexpr u32 CODE_POINTS = 0x110000;

  static const UcdExtract& get() {
    static const UcdExtract extract(QUON_UCD_EXTRACT);
    return extract;
  }

  // Per code point, whether it has the binary property or general category `name`
  // ("property X" or "category X" in the extract). An unknown name fails the calling test.
  const std::vector<bool>& set(const std::string& name) const {
    auto it = sets_.find(name);
    if (it == sets_.end()) {
      ADD_FAILURE() << "no property or category " << name << " in the extract";
      static const std::vector<bool> none(CODE_POINTS, false);
      return none;
    }
    return it->second;
  }

  // Printable for Debug, per code point: no control, format, surrogate, private-use,
  // unassigned or separator code point, except the space.
  std::vector<bool> printable() const {
    std::vector<bool> out(CODE_POINTS, true);
    for (const char* cat : {"Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Zs"}) {
      const std::vector<bool>& s = set(cat);
      for (u32 c = 0; c < CODE_POINTS; ++c)
        if (s[c]) out[c] = false;
    }
    out[0x20] = true;
    return out;
  }

  // The case mapping of c in direction "lower" or "upper", or null when c maps to itself.
  const std::vector<u32>* mapping(const std::string& direction, u32 c) const {
    auto dir = mappings_.find(direction);
    if (dir == mappings_.end()) return nullptr;
    auto it = dir->second.find(c);
    return it == dir->second.end() ? nullptr : &it->second;
  }
  usize mapping_count(const std::string& direction) const {
    auto dir = mappings_.find(direction);
    return dir == mappings_.end() ? 0 : dir->second.size();
  }

 private:
  explicit UcdExtract(const char* path) {
    std::ifstream in(path);
    if (!in) {
      std::fprintf(stderr, "cannot read the Unicode extract %s\n", path);
      std::abort();
    }
    std::vector<bool>* set = nullptr;
    std::map<u32, std::vector<u32>>* map = nullptr;
    std::string line;
    while (std::getline(in, line)) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream words(line);
      std::string first;
      words >> first;
      if (first == "property" || first == "category" || first == "mapping") {
        std::string name;
        words >> name;
        if (first == "mapping") {
          map = &mappings_[name];
          set = nullptr;
        } else {
          set = &sets_.emplace(name, std::vector<bool>(CODE_POINTS, false)).first->second;
          map = nullptr;
        }
      } else if (set != nullptr) {
        usize dots = first.find("..");
        u32 lo = u32(std::stoul(first.substr(0, dots), nullptr, 16));
        u32 hi = dots == std::string::npos
                     ? lo
                     : u32(std::stoul(first.substr(dots + 2), nullptr, 16));
        for (u32 c = lo; c <= hi; ++c) (*set)[c] = true;
      } else if (map != nullptr) {
        std::vector<u32> to;
        std::string word;
        while (words >> word) to.push_back(u32(std::stoul(word, nullptr, 16)));
        (*map)[u32(std::stoul(first, nullptr, 16))] = to;
      }
    }
  }

  std::map<std::string, std::vector<bool>> sets_;
  std::map<std::string, std::map<u32, std::vector<u32>>> mappings_;
};

// Compares `actual(c)` with `expected(c)` for every code point (surrogates included) and
// fails once, naming how many differ and the first few.
template <class Actual, class Expected>
void expect_every_code_point(const char* what, Actual actual, Expected expected) {
  usize wrong = 0;
  std::string first;
  for (u32 c = 0; c < UcdExtract::CODE_POINTS; ++c) {
    if (actual(c) == expected(c)) continue;
    if (wrong++ < 8) {
      char buf[16];
      std::snprintf(buf, sizeof buf, " U+%04X", unsigned(c));
      first += buf;
    }
  }
  EXPECT_EQ(wrong, 0u) << what << " differs from the extract at" << first;
}

}  // namespace quon::test

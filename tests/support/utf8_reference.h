// A straightforward UTF-8 decoder for differential tests, written from the table of
// well-formed byte sequences (each row: the allowed range of every byte position), not
// from the library's code. `reference_validate` gives what validation must report;
// `reference_lossy` what lossy decoding must produce.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/types.h"

namespace quon_test {

using quon::u8;

struct Range {
  u8 lo, hi;
};
struct Row {
  int len;
  Range r[4];
};
inline const Row WELL_FORMED[] = {
    {1, {{0x00, 0x7F}}},
    {2, {{0xC2, 0xDF}, {0x80, 0xBF}}},
    {3, {{0xE0, 0xE0}, {0xA0, 0xBF}, {0x80, 0xBF}}},
    {3, {{0xE1, 0xEC}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {3, {{0xED, 0xED}, {0x80, 0x9F}, {0x80, 0xBF}}},
    {3, {{0xEE, 0xEF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {4, {{0xF0, 0xF0}, {0x90, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {4, {{0xF1, 0xF3}, {0x80, 0xBF}, {0x80, 0xBF}, {0x80, 0xBF}}},
    {4, {{0xF4, 0xF4}, {0x80, 0x8F}, {0x80, 0xBF}, {0x80, 0xBF}}},
};

// At position i: the sequence length when well formed (>0), or minus the length of the
// longest well-formed prefix seen (at least 1); `truncated` when the input ended first.
inline int step(const std::vector<u8>& v, size_t i, bool* truncated) {
  *truncated = false;
  for (const Row& row : WELL_FORMED) {
    if (v[i] < row.r[0].lo || v[i] > row.r[0].hi) continue;
    for (int k = 1; k < row.len; ++k) {
      if (i + k >= v.size()) {
        *truncated = true;
        return -k;
      }
      if (v[i + k] < row.r[k].lo || v[i + k] > row.r[k].hi) return -k;
    }
    return row.len;
  }
  return -1;
}

struct RefError {
  size_t valid_up_to;
  std::optional<int> error_len;
};

inline std::optional<RefError> reference_validate(const std::vector<u8>& v) {
  for (size_t i = 0; i < v.size();) {
    bool truncated;
    int n = step(v, i, &truncated);
    if (n > 0) {
      i += size_t(n);
      continue;
    }
    if (truncated) return RefError{i, std::nullopt};
    return RefError{i, -n};
  }
  return std::nullopt;
}

inline std::string reference_lossy(const std::vector<u8>& v) {
  std::string out;
  for (size_t i = 0; i < v.size();) {
    bool truncated;
    int n = step(v, i, &truncated);
    if (n > 0) {
      out.append(reinterpret_cast<const char*>(v.data() + i), size_t(n));
      i += size_t(n);
    } else {
      out += "\xEF\xBF\xBD";
      i += size_t(-n);
    }
  }
  return out;
}

}  // namespace quon_test

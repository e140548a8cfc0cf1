#include "core/num/flt2dec.h"

namespace quon::core::num::flt2dec {

Option<u8> round_up(u8* d, usize n) {
  usize i = n;
  while (i > 0 && d[i - 1] == '9') --i;
  if (i > 0) {
    d[i - 1]++;
    for (usize j = i; j < n; ++j) d[j] = '0';
    return None;
  }
  if (n > 0) {
    d[0] = '1';
    for (usize j = 1; j < n; ++j) d[j] = '0';
    return u8('0');
  }
  return u8('1');
}

}  // namespace quon::core::num::flt2dec

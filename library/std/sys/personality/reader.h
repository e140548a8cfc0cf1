// A forward-only reader over DWARF-encoded bytes (exception tables, call-site records).
//
// The data it walks comes from the compiler's exception tables, which carry no length of
// their own: the reader trusts its caller to stay inside the table it was pointed at.
// Fixed-size values are read unaligned in the target's byte order; ULEB128 and SLEB128
// are read 7 bits per byte, least significant group first, into 64 bits (groups past the
// 64th bit are dropped).
//
//   ByteReader r{lsda};
//   u8 encoding = r.read<u8>();   u64 length = r.read_uleb128();
#pragma once

#include "core/types.h"

namespace quon::std::sys::personality::reader {

struct ByteReader {
  const u8* ptr;

  template <class T>
  T read() {
    T value;
    __builtin_memcpy(&value, ptr, sizeof(T));
    ptr += sizeof(T);
    return value;
  }

  u64 read_uleb128() {
    u64 result = 0;
    unsigned shift = 0;
    u8 byte;
    do {
      byte = *ptr++;
      if (shift < 64) result |= u64(byte & 0x7f) << shift;
      shift += 7;
    } while (byte & 0x80);
    return result;
  }

  i64 read_sleb128() {
    u64 result = 0;
    unsigned shift = 0;
    u8 byte;
    do {
      byte = *ptr++;
      if (shift < 64) result |= u64(byte & 0x7f) << shift;
      shift += 7;
    } while (byte & 0x80);
    // The last group's top bit is the sign.
    if (shift < 64 && (byte & 0x40)) result |= ~u64(0) << shift;
    return i64(result);
  }
};

}  // namespace quon::std::sys::personality::reader

// A forward-only reader over DWARF-encoded bytes (exception tables, call-site records).
//
// Exception tables carry no overall length, but some of their parts have a known end (the
// call-site table ends where its length says, the action table before the type table's
// base). A reader given that `end` never reads at or past it: a read that would cross it
// yields 0, leaves `ptr` at `end` and sets `overrun`, which the caller checks once after a
// group of reads. With `end` null the caller vouches that the bytes are there.
// Fixed-size values are read unaligned in the target's byte order; ULEB128 and SLEB128
// are read 7 bits per byte, least significant group first, into 64 bits (groups past the
// 64th bit are dropped).
//
//   ByteReader r{lsda};
//   u8 encoding = r.read<u8>();   u64 length = r.read_uleb128();
//   ByteReader sites{r.ptr, r.ptr + length};   ...   if (sites.overrun) ...malformed...
#pragma once

#include "core/types.h"

namespace quon::std::sys::personality::reader {

struct ByteReader {
  const u8* ptr;
  const u8* end = nullptr;  // one past the last readable byte; null: unbounded
  bool overrun = false;     // a read would have crossed `end`

  template <class T>
  T read() {
    T value{};
    if (!available(sizeof(T))) return value;
    __builtin_memcpy(&value, ptr, sizeof(T));
    ptr += sizeof(T);
    return value;
  }

  u64 read_uleb128() { return read_leb128(false); }
  i64 read_sleb128() { return i64(read_leb128(true)); }

 private:
  // Whether `n` more bytes may be read; if not, the reader is marked as overrun.
  bool available(usize n) {
    if (end == nullptr) return true;
    if (ptr < end && usize(end - ptr) >= n) return true;
    overrun = true;
    ptr = end;
    return false;
  }

  u64 read_leb128(bool is_signed) {
    u64 result = 0;
    unsigned shift = 0;
    u8 byte;
    do {
      if (!available(1)) return 0;
      byte = *ptr++;
      if (shift < 64) result |= u64(byte & 0x7f) << shift;
      shift += 7;
    } while (byte & 0x80);
    // The last group's top bit is the sign.
    if (is_signed && shift < 64 && (byte & 0x40)) result |= ~u64(0) << shift;
    return result;
  }
};

}  // namespace quon::std::sys::personality::reader

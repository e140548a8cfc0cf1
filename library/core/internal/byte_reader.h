// A forward-only reader over DWARF-encoded bytes, and the DWARF pointer encodings read
// through it. Exception tables (the personality routine) and debugging information (the
// symboliser) are both read with it; it needs neither heap nor OS.
//
// Some inputs carry no overall length, but parts of them have a known end (the call-site
// table of an exception table ends where its length says). A reader given that `end` never
// reads at or past it: a read that would cross it yields 0, leaves `ptr` at `end` and sets
// `overrun`, which the caller checks once after a group of reads. With `end` null the
// caller vouches that the bytes are there. Fixed-size values are read unaligned in the
// target's byte order; ULEB128 and SLEB128 are read 7 bits per byte, least significant
// group first, into 64 bits (groups past the 64th bit are dropped).
//
// The debugging-information reader also reads unsigned values of a size known only at run
// time (`read_uint`: 1, 2, 4 or 8 bytes, other sizes are an overrun), section offsets of the
// unit's offset size (`read_offset`), NUL-terminated strings (`read_cstr`, without the NUL;
// a string that reaches `end` is an overrun) and skips over blocks (`skip`); it always
// gives `end`.
//
// Encoded values: the low nibble of an encoding byte is the value's format, bits 4-6 its
// base, bit 7 indirection. `read_encoded_offset` reads a plain value in one of the formats;
// `read_encoded_pointer` also applies the base and loads through indirect pointers. Every
// unsupported encoding is an error.
//
//   ByteReader r{table};
//   u8 encoding = r.read<u8>();   u64 length = r.read_uleb128();
//   ByteReader sites{r.ptr, r.ptr + length};   ...   if (sites.overrun) ...malformed...
//   Result<usize, Unit> p = read_encoded_pointer(r, PointerBases{func, text, data}, 0x1b);
#pragma once

#include "core/result.h"
#include "core/types.h"

namespace quon::core::internal::byte_reader {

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

  // Bytes left before `end` (needs `end`).
  usize remaining() const { return ptr < end ? usize(end - ptr) : 0; }

  u64 read_uint(unsigned size) {
    switch (size) {
      case 1: return read<u8>();
      case 2: return read<u16>();
      case 4: return read<u32>();
      case 8: return read<u64>();
      default: available(usize(-1)); return 0;
    }
  }
  u64 read_offset(bool is64) { return is64 ? read<u64>() : read<u32>(); }

  void skip(u64 n) {
    if (n > usize(-1) || !available(usize(n))) return;
    ptr += usize(n);
  }

  // The NUL-terminated string at `ptr` without its NUL (needs `end`).
  const u8* read_cstr(usize* len) {
    const u8* start = ptr;
    const void* nul = ptr < end ? __builtin_memchr(ptr, 0, usize(end - ptr)) : nullptr;
    if (nul == nullptr) {
      available(usize(-1));
      *len = 0;
      return start;
    }
    *len = usize(static_cast<const u8*>(nul) - start);
    ptr = static_cast<const u8*>(nul) + 1;
    return start;
  }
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

// Pointer encodings: the format in the low nibble, the base in bits 4-6, indirection in
// bit 7; 0xff says the value is omitted.
inline constexpr u8 DW_EH_PE_omit = 0xff;
inline constexpr u8 DW_EH_PE_absptr = 0x00;
inline constexpr u8 DW_EH_PE_uleb128 = 0x01;
inline constexpr u8 DW_EH_PE_udata2 = 0x02;
inline constexpr u8 DW_EH_PE_udata4 = 0x03;
inline constexpr u8 DW_EH_PE_udata8 = 0x04;
inline constexpr u8 DW_EH_PE_sleb128 = 0x09;
inline constexpr u8 DW_EH_PE_sdata2 = 0x0a;
inline constexpr u8 DW_EH_PE_sdata4 = 0x0b;
inline constexpr u8 DW_EH_PE_sdata8 = 0x0c;
inline constexpr u8 DW_EH_PE_pcrel = 0x10;
inline constexpr u8 DW_EH_PE_textrel = 0x20;
inline constexpr u8 DW_EH_PE_datarel = 0x30;
inline constexpr u8 DW_EH_PE_funcrel = 0x40;
inline constexpr u8 DW_EH_PE_aligned = 0x50;
inline constexpr u8 DW_EH_PE_indirect = 0x80;

// The bases an encoded pointer may be relative to (pc-relative values use the reader's
// own position). A text or data base of 0 means none is known: such values must then be
// raw pointers. A function start of 0 makes function-relative values an error.
struct PointerBases {
  usize func_start;
  usize text_start;
  usize data_start;
};

// An offset in one of the fixed or LEB128 formats (low nibble of `encoding`; the high
// nibble must be 0), truncated to the address width.
Result<usize, Unit> read_encoded_offset(ByteReader& reader, u8 encoding);

// A pointer with its base applied (absolute, pc-, text-, data-, function-relative or
// aligned), with wrapping arithmetic, and for indirect encodings loaded through.
Result<usize, Unit> read_encoded_pointer(ByteReader& reader, const PointerBases& bases,
                                         u8 encoding);

}  // namespace quon::core::internal::byte_reader

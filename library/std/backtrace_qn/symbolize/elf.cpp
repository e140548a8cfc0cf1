#include "std/backtrace_qn/symbolize/elf.h"

#include "std/backtrace_qn/symbolize/inflate.h"
#include "std/backtrace_qn/symbolize/sort.h"

namespace quon::std::backtrace_qn::symbolize::elf {

namespace {

template <class T>
T load(Slice<const u8> d, usize at) {
  T v;
  __builtin_memcpy(&v, d.ptr + at, sizeof(T));
  return v;
}

bool in_bounds(Slice<const u8> d, u64 off, u64 len) { return off <= d.len && len <= d.len - off; }

// The NUL-terminated string at `off` of a string table (without the NUL); none when it
// starts outside the table or runs off its end.
Option<Slice<const u8>> c_string(Slice<const u8> table, u64 off) {
  if (off >= table.len) return None;
  const u8* start = table.ptr + off;
  const void* nul = __builtin_memchr(start, 0, table.len - usize(off));
  if (nul == nullptr) return None;
  return Slice<const u8>{start, usize(static_cast<const u8*>(nul) - start)};
}

bool name_is(Slice<const u8> shstrtab, u32 off, Str name) {
  Option<Slice<const u8>> s = c_string(shstrtab, off);
  return s.is_some() && s->len == name.len && __builtin_memcmp(s->ptr, name.bytes(), name.len) == 0;
}

constexpr u8 STT_OBJECT = 1;
constexpr u8 STT_FUNC = 2;

}  // namespace

Option<Slice<const u8>> section_bytes(Slice<const u8> data, const SectionHeader& h) {
  if (!in_bounds(data, h.offset, h.size)) return None;
  return Slice<const u8>{data.ptr + h.offset, h.size};
}

SectionHeader Object::header(usize index) const {
  return load<SectionHeader>(data_, shoff_ + index * sizeof(SectionHeader));
}

Option<Object> Object::parse(Slice<const u8> data) {
  if (data.len < 52) return None;
  const u8* e = data.ptr;
  if (e[0] != 0x7f || e[1] != 'E' || e[2] != 'L' || e[3] != 'F') return None;
  if (e[4] != 1 || e[5] != 1 || e[6] != 1) return None;  // 32-bit, little-endian, version 1
  u32 shoff = load<u32>(data, 32);
  u16 shentsize = load<u16>(data, 46);
  usize count = load<u16>(data, 48);
  usize shstrndx = load<u16>(data, 50);
  Object o;
  o.data_ = data;
  if (shoff == 0) return o;  // no sections: nothing to read, but a valid file
  if (shentsize != sizeof(SectionHeader)) return None;
  if (!in_bounds(data, shoff, sizeof(SectionHeader))) return None;
  o.shoff_ = shoff;
  // Extended numbering: section 0 holds the real count and string-table index.
  SectionHeader first = load<SectionHeader>(data, shoff);
  if (count == 0) count = first.size;
  if (shstrndx == 0xffff) shstrndx = first.link;
  if (!in_bounds(data, shoff, u64(count) * sizeof(SectionHeader))) return None;
  o.count_ = count;
  if (shstrndx < count) {
    Option<Slice<const u8>> s = section_bytes(data, o.header(shstrndx));
    if (s.is_some() && o.header(shstrndx).type != SHT_NOBITS) o.shstrtab_ = *s;
  }
  // Symbols: the symbol table, or the dynamic one when there is none or it is empty.
  Option<SectionHeader> symtab;
  for (u32 want : {SHT_SYMTAB, SHT_DYNSYM}) {
    for (usize i = 0; i < count; ++i) {
      SectionHeader h = o.header(i);
      if (h.type != want) continue;
      if (h.size >= 16) symtab = h;
      break;
    }
    if (symtab.is_some()) break;
  }
  if (symtab.is_some() && symtab->link < count) {
    Option<Slice<const u8>> syms = section_bytes(data, *symtab);
    Option<Slice<const u8>> strs = section_bytes(data, o.header(symtab->link));
    if (syms.is_some() && strs.is_some()) {
      o.strtab_ = *strs;
      usize n = syms->len / 16;
      for (usize i = 0; i < n; ++i) {
        u32 name = load<u32>(*syms, i * 16);
        u32 value = load<u32>(*syms, i * 16 + 4);
        u32 size = load<u32>(*syms, i * 16 + 8);
        u8 info = (*syms)[i * 16 + 12];
        u16 shndx = load<u16>(*syms, i * 16 + 14);
        u8 type = info & 0xf;
        if ((type != STT_FUNC && type != STT_OBJECT) || shndx == 0) continue;
        o.syms_.push(ParsedSym{value, size, name});
      }
      sort::sort_by_key(o.syms_.as_mut_slice(), [](const ParsedSym& s) { return s.address; });
    }
  }
  return o;
}

Option<SectionHeader> Object::find(Str name) const {
  for (usize i = 0; i < count_; ++i) {
    SectionHeader h = header(i);
    if (name_is(shstrtab_, h.name, name)) return h;
  }
  return None;
}


namespace {

// A stream of n bytes cannot inflate to more than about 1032 bytes per input byte (the
// longest match per shortest code); a header that claims more is corrupt, and refusing it
// before allocating keeps a corrupt claim from reserving a large buffer for nothing.
bool plausible(usize in_len, u64 out_len) { return out_len <= u64(in_len) * 1032 + 64; }

}  // namespace

Option<Slice<const u8>> Object::section(stash::Stash& stash, Str name) const {
  Option<SectionHeader> h = find(name);
  if (h.is_some()) {
    bool compressed = (h->flags & SHF_COMPRESSED) != 0;
    if (h->type == SHT_NOBITS || h->size == 0) {
      if (compressed) return None;
      return Slice<const u8>{data_.ptr, 0};
    }
    Option<Slice<const u8>> bytes = section_bytes(data_, *h);
    if (bytes.is_none()) return None;
    if (!compressed) return bytes;
    // Compression header: type, reserved... for 32-bit files: type, size, alignment.
    if (bytes->len < 12 || load<u32>(*bytes, 0) != 1) return None;
    u32 size = load<u32>(*bytes, 4);
    Slice<const u8> stream{bytes->ptr + 12, bytes->len - 12};
    // The stream is zlib-wrapped: check the wrapper and trailer like any zlib data.
    if (!plausible(stream.len, size)) return None;
    Option<Slice<u8>> buf = stash.allocate(size);
    if (buf.is_none() || !inflate::decompress_zlib(stream, *buf)) return None;
    return Slice<const u8>{buf->ptr, buf->len};
  }
  // The older form: ".zdebug_<rest>", "ZLIB", the size as 8 bytes big-endian, a zlib stream.
  const char prefix[] = ".debug_";
  if (name.len < 7 || __builtin_memcmp(name.bytes(), prefix, 7) != 0) return None;
  u8 zname[64];
  if (name.len + 1 > sizeof zname) return None;
  zname[0] = '.';
  zname[1] = 'z';
  __builtin_memcpy(zname + 2, name.bytes() + 1, name.len - 1);
  Option<SectionHeader> z = find(Str{reinterpret_cast<const char*>(zname), name.len + 1});
  if (z.is_none() || z->type == SHT_NOBITS) return None;
  Option<Slice<const u8>> bytes = section_bytes(data_, *z);
  if (bytes.is_none() || bytes->len < 12 || __builtin_memcmp(bytes->ptr, "ZLIB", 4) != 0) return None;
  u64 size = 0;
  for (usize i = 4; i < 12; ++i) size = size << 8 | (*bytes)[i];
  if (size >> 32 != 0 || !plausible(bytes->len - 12, size)) return None;
  Option<Slice<u8>> buf = stash.allocate(usize(size));
  if (buf.is_none() || !inflate::decompress_zlib(Slice<const u8>{bytes->ptr + 12, bytes->len - 12}, *buf))
    return None;
  return Slice<const u8>{buf->ptr, buf->len};
}

Option<Slice<const u8>> Object::build_id() const {
  for (usize i = 0; i < count_; ++i) {
    SectionHeader h = header(i);
    if (h.type != SHT_NOTE) continue;
    Option<Slice<const u8>> b = section_bytes(data_, h);
    if (b.is_none()) continue;
    u64 align = h.addralign == 8 ? 8 : 4;
    u64 at = 0;
    while (at + 12 <= b->len) {
      u32 namesz = load<u32>(*b, at), descsz = load<u32>(*b, at + 4), type = load<u32>(*b, at + 8);
      u64 name_at = at + 12;
      u64 desc_at = (name_at + namesz + align - 1) & ~(align - 1);
      u64 next = (desc_at + descsz + align - 1) & ~(align - 1);
      if (desc_at + descsz > b->len) break;
      if (type == 3 && namesz == 4 && __builtin_memcmp(b->ptr + name_at, "GNU", 4) == 0)
        return Slice<const u8>{b->ptr + desc_at, descsz};
      at = next;
    }
  }
  return None;
}

Option<Slice<const u8>> Object::symbol_name(const ParsedSym& s) const { return c_string(strtab_, s.name); }

Option<SymtabHit> Object::search_symtab(u64 address) const {
  usize n = syms_.len();
  if (n == 0 || strtab_.len == 0) return None;
  // The last symbol at or below the address.
  usize lo = 0, hi = n;
  while (lo < hi) {
    usize mid = lo + (hi - lo) / 2;
    if (syms_[mid].address <= address) lo = mid + 1;
    else hi = mid;
  }
  if (lo == 0) return None;
  const ParsedSym& s = syms_[lo - 1];
  if (address > s.address + s.size) return None;
  Option<Slice<const u8>> name = c_string(strtab_, s.name);
  if (name.is_none()) return None;
  return SymtabHit{s.address, *name};
}

}  // namespace quon::std::backtrace_qn::symbolize::elf

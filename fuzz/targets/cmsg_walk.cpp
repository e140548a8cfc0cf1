// The walk over received control bytes (ancillary::Messages), on arbitrary bytes, and
// appending followed by walking back.
//
// Input: the first byte chooses.
// - Even: the rest, in an allocation of exactly its length, is walked as control bytes a
//   kernel or another sender left. Every item's data must lie inside the bytes; the walk
//   must end within one item per 12 bytes; the element iterators must yield exactly the
//   whole elements of their data; and the items must be the ones a plain model of the
//   walk, written out here, finds (offsets, data lengths, kinds).
// - Odd: the rest is a list of appends (a byte: kind and count; then the values) into a
//   buffer whose size the next byte gives. Each append must succeed exactly when the
//   message fits, and walking the buffer must give back every appended value in order.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "std/os/unix/net/ancillary.h"
#include "support/fuzz_input.h"

using quon::i32;
using quon::Slice;
using quon::u32;
using quon::u64;
using quon::u8;
using quon::usize;
using namespace quon::std::os::unix::net::ancillary;

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "cmsg_walk: %s\n", what);
  std::abort();
}

struct Item {
  usize offset;
  usize data_len;
  int kind;  // 0 rights, 1 credentials, 2 unknown
};

u32 read_u32(const u8* p) {
  u32 v;
  std::memcpy(&v, p, 4);
  return v;
}

// The walk as plainly as it can be said: a header at offset 0 when 12 bytes are there; each
// item's data is what its length claims, cut to the bytes there; a length below 12 ends
// the walk; the next header sits at the aligned length and must fit whole, its own aligned
// length inside the bytes.
std::vector<Item> model(const u8* b, usize n) {
  std::vector<Item> out;
  if (n < 12) return out;
  u64 off = 0;
  for (;;) {
    u32 len = read_u32(b + off);
    if (len < 12) return out;
    u64 there = n - off;
    u64 total = len < there ? len : there;
    i32 level, type;
    std::memcpy(&level, b + off + 4, 4);
    std::memcpy(&type, b + off + 8, 4);
    int kind = level == 1 && type == 1 ? 0 : level == 1 && type == 2 ? 1 : 2;
    out.push_back(Item{usize(off), usize(total - 12), kind});
    u64 next = off + ((u64(len) + 3) & ~u64(3));
    if (next + 12 > n) return out;
    u32 next_len = read_u32(b + next);
    if (next + ((u64(next_len) + 3) & ~u64(3)) > n) return out;
    off = next;
  }
}

void walk(Slice<const u8> bytes) {
  std::vector<u8> copy(bytes.ptr, bytes.ptr + bytes.len);
  const u8* base = copy.empty() ? nullptr : copy.data();
  std::vector<Item> want = model(base, copy.size());
  Messages m(Slice<const u8>{base, copy.size()});
  usize count = 0;
  for (;;) {
    auto item = m.next();
    if (!item.is_some()) break;
    if (count >= want.size()) fail("more items than the model");
    const Item& w = want[count];
    if (item->is_err()) {
      if (w.kind != 2) fail("unknown where the model knows the type");
    } else {
      const AncillaryData& d = item->value();
      if (d.data.ptr < base || d.data.ptr + d.data.len > base + copy.size()) fail("data outside the bytes");
      if (usize(d.data.ptr - base) != w.offset + 12 || d.data.len != w.data_len) fail("data differs from the model");
      if (int(d.tag) != w.kind) fail("kind differs from the model");
      usize elements = 0;
      if (d.tag == AncillaryData::Tag::ScmRights) {
        for (auto r = d.rights(); r.next().is_some();) ++elements;
        if (elements != d.data.len / 4) fail("descriptor count");
      } else {
        for (auto c = d.credentials(); c.next().is_some();) ++elements;
        if (elements != d.data.len / 12) fail("credentials count");
      }
    }
    ++count;
    if (count > copy.size() / 12) fail("the walk does not end");
  }
  if (count != want.size()) fail("fewer items than the model");
}

void append(quon::fuzz::FuzzInput& in) {
  usize room = in.below(256);
  std::vector<u8> buf(room + 1);
  SocketAncillary anc = SocketAncillary::new_(Slice<u8>{buf.data(), room});
  struct Added {
    bool creds;
    std::vector<u8> values;
  };
  std::vector<Added> added;
  for (int step = 0; step < 8 && in.left() != 0; ++step) {
    u8 op = in.take<u8>();
    bool creds = (op & 1) != 0;
    usize n = (op >> 1) % 8;
    usize size = creds ? 12 : 4;
    std::vector<u8> values(n * size);
    for (u8& v : values) v = in.take<u8>();
    usize before = anc.len();
    bool ok = creds ? anc.add_creds(Slice<const SocketCred>{reinterpret_cast<const SocketCred*>(values.data()), n})
                    : anc.add_fds(Slice<const i32>{reinterpret_cast<const i32*>(values.data()), n});
    bool fits = before + 12 + values.size() <= room;
    if (ok != fits) fail("append result against the room");
    if (anc.len() != (ok ? before + 12 + values.size() : before)) fail("length after append");
    if (anc.truncated()) fail("truncated after append");
    if (ok) added.push_back(Added{creds, values});
  }
  Messages m = anc.messages();
  for (const Added& a : added) {
    auto item = m.next();
    if (!item.is_some() || item->is_err()) fail("appended message missing");
    const AncillaryData& d = item->value();
    if ((d.tag == AncillaryData::Tag::ScmCredentials) != a.creds) fail("appended kind");
    if (d.data.len != a.values.size() || (d.data.len != 0 && std::memcmp(d.data.ptr, a.values.data(), d.data.len) != 0)) {
      fail("appended values");
    }
  }
  if (m.next().is_some()) fail("an item nobody appended");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  quon::fuzz::FuzzInput in(data, size);
  u8 mode = in.take<u8>();
  if ((mode & 1) == 0) {
    walk(in.rest());
  } else {
    append(in);
  }
  return 0;
}

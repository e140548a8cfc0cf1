/*
 * Reads and writes control messages, each a header followed by its data, in a byte buffer.
 * `Messages` walks the bytes in use one header at a time and hands out views into them, so the
 * buffer must outlive the results. `SocketAncillary` appends through one shared routine that
 * either writes a whole message or leaves the buffer as it was.
 */
#include "std/os/unix/net/ancillary.h"

#include "std/sys/net/connection/socket/unix.h"

namespace quon::std::os::unix::net::ancillary {

namespace sock = sys::net::connection::socket::unix;

namespace {
constexpr usize HEADER = sock::CMSG_HEADER_LEN;

struct Header {
  u32 len;
  i32 level;
  i32 type;
};
static_assert(sizeof(Header) == HEADER);

Header header_at(const u8* p) {
  Header h;
  // Copied out because the caller's bytes need not be aligned for a `Header`.
  __builtin_memcpy(&h, p, sizeof h);
  return h;
}

// Rounds up to a multiple of 4, so 13 becomes 16; in 64 bits even the largest 32-bit length cannot
// wrap.
u64 align4(u64 n) { return (n + 3) & ~u64(3); }
}  // namespace

Option<Message> Messages::next() {
  if (done_) return None;
  if (!started_) {
    started_ = true;
    if (bytes_.len < HEADER) {
      done_ = true;
      return None;
    }
    offset_ = 0;
  } else {
    // The next header follows the previous one's aligned length, when that length covers
    // at least a header and the next header with its own aligned length lies inside.
    Header prev = header_at(bytes_.ptr + offset_);
    u64 next = u64(offset_) + align4(prev.len);
    if (prev.len < HEADER || next == offset_ || next + HEADER > bytes_.len) {
      done_ = true;
      return None;
    }
    Header h = header_at(bytes_.ptr + next);
    // A later message must fit whole, padding included, or the walk ends here.
    if (next + align4(h.len) > bytes_.len) {
      done_ = true;
      return None;
    }
    offset_ = usize(next);
  }
  Header h = header_at(bytes_.ptr + offset_);
  // A header that claims less than itself carries nothing readable and no way onwards.
  if (h.len < HEADER) {
    done_ = true;
    return None;
  }
  // Just the first message can be cut here, since later ones were checked above: a claim of 40
  // with 20 bytes present yields 20 - 12 = 8 data bytes.
  usize room = bytes_.len - offset_;
  usize total = h.len < room ? usize(h.len) : room;
  Slice<const u8> data{bytes_.ptr + offset_ + HEADER, total - HEADER};
  if (h.level == sock::SOL_SOCKET_LEVEL && h.type == sock::SCM_RIGHTS_TYPE) {
    return Message(Ok(AncillaryData{AncillaryData::Tag::ScmRights, data}));
  }
  if (h.level == sock::SOL_SOCKET_LEVEL && h.type == sock::SCM_CREDENTIALS_TYPE) {
    return Message(Ok(AncillaryData{AncillaryData::Tag::ScmCredentials, data}));
  }
  return Message(Err(AncillaryError{h.level, h.type}));
}

bool SocketAncillary::add(i32 type, const void* data, usize count, usize size, usize max_count) {
  truncated_ = false;
  // The callers' limits keep the product below within 32 bits: 0x3FFFFFFF * 4 is 0xFFFFFFFC.
  if (count > max_count) return false;
  usize data_len = count * size;
  usize new_len;
  if (__builtin_add_overflow(length_, HEADER + data_len, &new_len) || new_len > buffer_.len) return false;
  u8* at = buffer_.ptr + length_;
  __builtin_memset(at, 0, new_len - length_);
  Header h{u32(HEADER + data_len), sock::SOL_SOCKET_LEVEL, type};
  __builtin_memcpy(at, &h, sizeof h);
  if (data_len != 0) __builtin_memcpy(at + HEADER, data, data_len);
  // Descriptors take 4 bytes and credentials 12, so appending needs no padding: two descriptors
  // add 12 + 8 = 20 bytes, and the next header is again on a 4-byte boundary.
  length_ = new_len;
  return true;
}

bool SocketAncillary::add_fds(Slice<const i32> fds) {
  return add(sock::SCM_RIGHTS_TYPE, fds.ptr, fds.len, 4, 0x3FFFFFFF);
}

bool SocketAncillary::add_creds(Slice<const SocketCred> creds) {
  return add(sock::SCM_CREDENTIALS_TYPE, creds.ptr, creds.len, sizeof(SocketCred), 357913941);
}

}  // namespace quon::std::os::unix::net::ancillary

// Ancillary data of Unix-domain sockets, in a control buffer the caller owns:
// `SocketAncillary` appends control messages (descriptors, credentials) for a send and
// holds what a receive wrote, with `truncated` set when the kernel had to drop some.
//
// Layout (32-bit): each message is a 12-byte header (total length, level, type) and its
// data, the next one at the following 4-byte boundary. The walk over received bytes
// (`Messages`) never reads outside the bytes in use, whatever lengths the headers claim:
// a header claiming less than itself ends the walk, and one claiming more than is there
// yields only the bytes that are there.
//
//   u8 space[64];   SocketAncillary anc = SocketAncillary::new_(Slice<u8>{space, 64});
//   bool fitted = anc.add_fds(Slice<const i32>{fds, 2});     // 12 + 8 bytes
//   for (auto m = anc.messages(); auto item = m.next(); ) ...
#pragma once

#include "core/export.h"
#include "core/option.h"
#include "core/result.h"
#include "core/slice.h"
#include "core/types.h"

namespace quon::std::os::unix::net::ancillary {

// The kernel's credentials record: pid, uid, gid.
struct SocketCred {
  i32 pid;
  u32 uid;
  u32 gid;
};
static_assert(sizeof(SocketCred) == 12);

// A message of a level or type this module does not know.
struct AncillaryError {
  i32 cmsg_level;
  i32 cmsg_type;
};

// The descriptors of a rights message, 4 bytes each; a trailing partial one is ignored.
struct ScmRights {
  Slice<const u8> data;
  Option<i32> next() {
    if (data.len < 4) return None;
    i32 fd;
    __builtin_memcpy(&fd, data.ptr, 4);
    data = Slice<const u8>{data.ptr + 4, data.len - 4};
    return fd;
  }
};

// The records of a credentials message, 12 bytes each; a trailing partial one is ignored.
struct ScmCredentials {
  Slice<const u8> data;
  Option<SocketCred> next() {
    if (data.len < sizeof(SocketCred)) return None;
    SocketCred c;
    __builtin_memcpy(&c, data.ptr, sizeof c);
    data = Slice<const u8>{data.ptr + sizeof c, data.len - sizeof c};
    return c;
  }
};

struct AncillaryData {
  enum class Tag : u8 { ScmRights, ScmCredentials };
  Tag tag;
  Slice<const u8> data;  // after the header

  ScmRights rights() const { return ScmRights{data}; }
  ScmCredentials credentials() const { return ScmCredentials{data}; }
};

using Message = core::Result<AncillaryData, AncillaryError>;

class QUON_EXPORT Messages {
 public:
  explicit Messages(Slice<const u8> bytes) : bytes_(bytes) {}
  Option<Message> next();

 private:
  Slice<const u8> bytes_;
  usize offset_ = 0;
  bool started_ = false;
  bool done_ = false;
};

class QUON_EXPORT SocketAncillary {
 public:
  static SocketAncillary new_(Slice<u8> buffer) { return SocketAncillary(buffer); }

  usize capacity() const { return buffer_.len; }
  bool is_empty() const { return length_ == 0; }
  usize len() const { return length_; }
  bool truncated() const { return truncated_; }
  Messages messages() const { return Messages(Slice<const u8>{buffer_.ptr, length_}); }
  void clear() {
    length_ = 0;
    truncated_ = false;
  }
  // Appends one message; false, with nothing changed but `truncated` cleared, when it does
  // not fit the buffer.
  bool add_fds(Slice<const i32> fds);
  bool add_creds(Slice<const SocketCred> creds);

  // For the send and receive calls: the buffer and the bytes in use.
  Slice<u8> buffer() const { return buffer_; }
  void set_received(usize length, bool truncated) {
    length_ = length;
    truncated_ = truncated;
  }
  void clear_truncated() { truncated_ = false; }

 private:
  explicit SocketAncillary(Slice<u8> buffer) : buffer_(buffer) {}
  [[gnu::visibility("hidden")]] bool add(i32 type, const void* data, usize count, usize size, usize max_count);

  Slice<u8> buffer_;
  usize length_ = 0;
  bool truncated_ = false;
};

}  // namespace quon::std::os::unix::net::ancillary

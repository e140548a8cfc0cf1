// Splitting a path into components from either end, and comparing component sequences.
//
// The start of a path (a root byte, or a leading "." that stands for `CurDir`) is handled by
// the states before `Body`; everything after it is body pieces separated by '/'. An end that
// is still before `Body` owns those start bytes (`len_before_body`), so the other end never
// takes them as a piece and the two ends meet without yielding anything twice.
#include "core/slice/memchr.h"
#include "std/path.h"

namespace quon::std::path {

namespace {

constexpr u8 SEP = '/';

i8 compare_bytes(Slice<const u8> a, Slice<const u8> b) {
  usize n = a.len < b.len ? a.len : b.len;
  int c = n == 0 ? 0 : __builtin_memcmp(a.ptr, b.ptr, n);
  if (c != 0) return c < 0 ? -1 : 1;
  return a.len < b.len ? -1 : a.len > b.len ? 1 : 0;
}

}  // namespace

OsStr Component::as_os_str() const {
  static constexpr u8 TEXT[] = {'/', '.', '.'};
  switch (kind) {
    case ComponentKind::RootDir:
      return OsStr::from_bytes(Slice<const u8>{TEXT, 1});
    case ComponentKind::CurDir:
      return OsStr::from_bytes(Slice<const u8>{TEXT + 1, 1});
    case ComponentKind::ParentDir:
      return OsStr::from_bytes(Slice<const u8>{TEXT + 1, 2});
    default:
      return OsStr::from_bytes(normal);
  }
}

i8 Component::cmp(const Component& o) const {
  if (kind != o.kind) return kind < o.kind ? -1 : 1;
  if (kind != ComponentKind::Normal) return 0;
  return compare_bytes(normal, o.normal);
}

usize Components::parse_next(Option<Component>* out) const {
  Option<usize> sep = core::slice::memchr::memchr(SEP, path_);
  usize piece = sep ? *sep : path_.len;
  *out = detail::classify_piece(path_.sub(0, piece));
  return sep ? piece + 1 : piece;
}

usize Components::parse_next_back(Option<Component>* out) const {
  usize start = len_before_body();
  Slice<const u8> body = path_.sub(start, path_.len);
  Option<usize> sep = core::slice::memchr::memrchr(SEP, body);
  usize from = sep ? *sep + 1 : 0;
  *out = detail::classify_piece(body.sub(from, body.len));
  return sep ? body.len - *sep : body.len;
}

void Components::trim_left() {
  while (path_.len != 0) {
    Option<Component> c;
    usize n = parse_next(&c);
    if (c || n == 0) return;
    path_ = path_.sub(n, path_.len);
  }
}

void Components::trim_right() {
  while (path_.len > len_before_body()) {
    Option<Component> c;
    usize n = parse_next_back(&c);
    if (c || n == 0) return;
    path_.len -= n;
  }
}

Option<Component> Components::next_slow() {
  while (!finished()) {
    switch (front_) {
      case State::Prefix:
        front_ = State::StartDir;
        break;
      case State::StartDir:
        front_ = State::Body;
        if (has_physical_root_) {
          path_ = path_.sub(1, path_.len);
          return Component::root_dir();
        }
        if (include_cur_dir()) {
          path_ = path_.sub(1, path_.len);
          return Component::cur_dir();
        }
        break;
      case State::Body:
        if (path_.len != 0) {
          Option<Component> c;
          usize n = parse_next(&c);
          path_ = path_.sub(n, path_.len);
          if (c) return c;
        } else {
          front_ = State::Done;
        }
        break;
      case State::Done:
        return None;
    }
  }
  return None;
}

Option<Component> Components::next_back_slow() {
  while (!finished()) {
    switch (back_) {
      case State::Body:
        if (path_.len > len_before_body()) {
          Option<Component> c;
          usize n = parse_next_back(&c);
          path_.len -= n;
          if (c) return c;
        } else {
          back_ = State::StartDir;
        }
        break;
      case State::StartDir:
        back_ = State::Prefix;
        if (has_physical_root_) {
          path_.len -= 1;
          return Component::root_dir();
        }
        if (include_cur_dir()) {
          path_.len -= 1;
          return Component::cur_dir();
        }
        break;
      case State::Prefix:
        back_ = State::Done;
        return None;
      case State::Done:
        return None;
    }
  }
  return None;
}

Path Components::as_path() const {
  Components c = *this;
  if (c.front_ == State::Body) c.trim_left();
  if (c.back_ == State::Body) c.trim_right();
  return Path(c.path_);
}

bool Components::operator==(const Components& o) const {
  // The same bytes in the same states yield the same components.
  if (front_ == o.front_ && back_ == o.back_ && path_.len == o.path_.len &&
      (path_.len == 0 || __builtin_memcmp(path_.ptr, o.path_.ptr, path_.len) == 0))
    return true;
  // Paths that differ usually differ near their ends, so walk from the back.
  Components a = *this, b = o;
  for (;;) {
    Option<Component> x = a.next_back(), y = b.next_back();
    if (!x || !y) return !x && !y;
    if (!(*x == *y)) return false;
  }
}

i8 compare_components_plain(Components left, Components right) {
  for (;;) {
    Option<Component> x = left.next(), y = right.next();
    if (!x) return y ? -1 : 0;
    if (!y) return 1;
    if (i8 c = x->cmp(*y); c != 0) return c;
  }
}

i8 compare_components(Components left, Components right) {
  // Skip the longest common run of bytes that ends with a separator: the components in it
  // are the same on both sides, and the rest starts a body piece on both.
  if (left.front_ == right.front_ && left.back_ == State::Body && right.back_ == State::Body) {
    Slice<const u8> a = left.path_, b = right.path_;
    usize n = a.len < b.len ? a.len : b.len;
    usize diff = 0;
    while (diff < n && a.ptr[diff] == b.ptr[diff]) ++diff;
    if (diff == n && a.len == b.len) return 0;
    Option<usize> sep = core::slice::memchr::memrchr(SEP, a.sub(0, diff));
    if (sep) {
      usize start = *sep + 1;
      left.path_ = a.sub(start, a.len);
      right.path_ = b.sub(start, b.len);
      left.front_ = State::Body;
      right.front_ = State::Body;
    }
  }
  return compare_components_plain(left, right);
}

Option<OsStr> Iter::next() {
  Option<Component> c = inner_.next();
  if (!c) return None;
  return c->as_os_str();
}

Option<OsStr> Iter::next_back() {
  Option<Component> c = inner_.next_back();
  if (!c) return None;
  return c->as_os_str();
}

Path Iter::as_path() const { return inner_.as_path(); }

}  // namespace quon::std::path

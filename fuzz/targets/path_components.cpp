// Path component iteration and the operations built on it, checked against each other.
//
// Input: a path, then (after the first NUL byte, if any) a name to push onto it. Expected:
// - the backward sequence is the forward one reversed, and taking from both ends by turns,
//   starting at either end and switching at any point, gives that same sequence;
// - what a partly consumed iterator has left (`as_path`) parses as exactly the components
//   it still yields;
// - pushing a plain name and taking the parent gives the path back (component-wise), and
//   `pop` agrees with `parent`; a path with a file name is its parent joined with that name;
// - the comparison with the byte fast path agrees with the plain walk, in both directions,
//   for the path against the name and against its own copy with every separator doubled
//   (which must compare equal);
// - a path starts and ends with itself, and strips itself to nothing.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "std/path.h"

using namespace quon;
using quon::std::path::Component;
using quon::std::path::Components;
using quon::std::path::OsStr;
using quon::std::path::Path;
using quon::std::path::PathBuf;

namespace {

const u8* g_data;
usize g_size;

[[noreturn]] void fail(const char* what) {
  ::std::fprintf(stderr, "path_components: %s; input of %zu bytes:", what, g_size);
  for (usize i = 0; i < g_size && i < 64; ++i) ::std::fprintf(stderr, " %02x", unsigned(g_data[i]));
  ::std::fprintf(stderr, "\n");
  ::std::abort();
}

bool same(const ::std::vector<Component>& a, const ::std::vector<Component>& b) {
  if (a.size() != b.size()) return false;
  for (usize i = 0; i < a.size(); ++i)
    if (!(a[i] == b[i])) return false;
  return true;
}

::std::vector<Component> forward(Components c) {
  ::std::vector<Component> out;
  while (Option<Component> x = c.next()) out.push_back(*x);
  return out;
}

// `front` items from the front first, then alternating, starting from the back when
// `back_first`; the result in path order.
::std::vector<Component> mixed(Path p, usize front, bool back_first) {
  Components c = p.components();
  ::std::vector<Component> head, tail;
  for (usize i = 0; i < front; ++i) {
    Option<Component> x = c.next();
    if (!x) break;
    head.push_back(*x);
  }
  for (usize turn = back_first ? 1 : 0;; ++turn) {
    Option<Component> x = turn % 2 ? c.next_back() : c.next();
    if (!x) break;
    (turn % 2 ? tail : head).push_back(*x);
  }
  if (c.next() || c.next_back()) fail("a finished iterator yielded again");
  head.insert(head.end(), tail.rbegin(), tail.rend());
  return head;
}

void check_order(Path a, Path b) {
  i8 fast = quon::std::path::compare_components(a.components(), b.components());
  i8 plain = quon::std::path::compare_components_plain(a.components(), b.components());
  if (fast != plain) fail("the fast comparison disagrees with the plain one");
  if (quon::std::path::compare_components(b.components(), a.components()) != -fast)
    fail("the comparison is not antisymmetric");
  if ((a == b) != (fast == 0)) fail("equality disagrees with the ordering");
  if ((a.components() == b.components()) != (fast == 0)) fail("iterator equality disagrees");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  g_data = data;
  g_size = size;
  usize cut = 0;
  while (cut < size && data[cut] != 0) ++cut;
  // Copies of exactly their length, so a read past either end is seen.
  ::std::vector<u8> path_bytes(data, data + cut);
  ::std::vector<u8> name_bytes;
  for (usize i = cut + 1; i < size; ++i)
    if (data[i] != '/' && data[i] != 0) name_bytes.push_back(data[i]);
  const Path p(Slice<const u8>{path_bytes.data(), path_bytes.size()});

  // Mirror images, and any mixture of the two ends.
  ::std::vector<Component> fwd = forward(p.components());
  ::std::vector<Component> back;
  Components c = p.components();
  while (Option<Component> x = c.next_back()) back.insert(back.begin(), *x);
  if (!same(fwd, back)) fail("backward is not the mirror image of forward");
  for (usize k = 0; k <= fwd.size() && k < 8; ++k)
    for (bool back_first : {false, true})
      if (!same(mixed(p, k, back_first), fwd)) fail("mixing the two ends changed the sequence");

  // What is left parses as what is left.
  for (usize k = 0; k <= fwd.size() && k < 8; ++k) {
    Components rest = p.components();
    for (usize i = 0; i < k; ++i) rest.next();
    Components again = rest;
    if (k < fwd.size()) again.next_back();
    for (Components* r : {&rest, &again})
      if (!same(forward(r->as_path().components()), forward(*r))) fail("as_path re-parses differently");
  }

  // Push then parent.
  static constexpr u8 FALLBACK[] = {'n'};
  Slice<const u8> name{name_bytes.data(), name_bytes.size()};
  bool plain = name.len != 0 && !(name.len == 1 && name.ptr[0] == '.') &&
               !(name.len == 2 && name.ptr[0] == '.' && name.ptr[1] == '.');
  if (!plain) name = Slice<const u8>{FALLBACK, 1};
  PathBuf pushed = PathBuf::from(p);
  pushed.push(Path(name));
  Option<Path> parent = pushed.as_path().parent();
  if (!parent || !(*parent == p)) fail("push then parent did not give the path back");
  Option<OsStr> fname = pushed.as_path().file_name();
  if (!fname || fname->len() != name.len || ::std::memcmp(fname->as_bytes().ptr, name.ptr, name.len) != 0)
    fail("the pushed name is not the file name");
  PathBuf popped = pushed.clone();
  if (!popped.pop() || !(popped.as_path() == p)) fail("pop disagrees with parent");

  Option<Path> own_parent = p.parent();
  if (own_parent.is_some() != (!fwd.empty() && fwd.back().kind != quon::std::path::ComponentKind::RootDir))
    fail("parent exists for the wrong paths");
  if (Option<OsStr> own_name = p.file_name()) {
    if (!own_parent) fail("a file name without a parent");
    if (!(own_parent->join(Path::from_os_str(*own_name)).as_path() == p)) fail("parent joined with the name differs");
  }

  // Ordering.
  check_order(p, Path(name));
  ::std::vector<u8> doubled;
  for (u8 b : path_bytes) {
    doubled.push_back(b);
    if (b == '/') doubled.push_back('/');
  }
  Path d(Slice<const u8>{doubled.data(), doubled.size()});
  check_order(p, d);
  if (!(p == d)) fail("doubling the separators changed the path");
  check_order(p, pushed.as_path());

  // Prefix tests against itself.
  if (!p.starts_with(p) || !p.ends_with(p)) fail("a path does not start or end with itself");
  auto stripped = p.strip_prefix(p);
  if (stripped.is_err() || !stripped.value().is_empty()) fail("a path does not strip itself to nothing");
  (void)p.normalize_lexically();
  (void)p.file_stem();
  (void)p.extension();
  (void)p.file_prefix();
  return 0;
}

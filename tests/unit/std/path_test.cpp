/*
 * Tables of literal rows check path splitting, queries, edits, ordering, normalizing and
 * formatting, and a fixture then checks absolute paths against real directories. Each row goes
 * through small helpers that turn C strings into path views and results back into strings, so a
 * mismatch prints as readable text with its row. Components are the common ground: many rows spell
 * the same components differently and expect the same answer. Only the fixture at the end changes
 * process state, namely the current directory, and it must put that back.
 */
#include <gtest/gtest.h>

// First: its using-directives must not meet quon::Result.
#include "support/test_sink.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "std/path.h"
#include "support/panic_capture.h"

using namespace quon;
using quon::std::path::Component;
using quon::std::path::ComponentKind;
using quon::std::path::Components;
using quon::std::path::OsStr;
using quon::std::path::Path;
using quon::std::path::PathBuf;

namespace {

// Rows use nullptr for "nothing".
constexpr const char* NONE = nullptr;

Path P(const char* s) { return Path::new_(Str::from_cstr(s)); }
Path P(const ::std::string& s) { return Path(Slice<const u8>{reinterpret_cast<const u8*>(s.data()), s.size()}); }
OsStr O(const char* s) { return OsStr::from_str(Str::from_cstr(s)); }

::std::string str(Slice<const u8> b) { return ::std::string(reinterpret_cast<const char*>(b.ptr), b.len); }
::std::string str(Path p) { return str(p.as_bytes()); }
::std::string str(const PathBuf& p) { return str(p.as_bytes()); }
::std::string str(Component c) { return str(c.as_os_str().as_bytes()); }

// An optional result as a string, "<none>" when absent.
template <class T>
::std::string opt(const Option<T>& o) {
  return o ? str(o->as_bytes()) : "<none>";
}
::std::string opt(const char* s) { return s ? s : "<none>"; }

::std::vector<::std::string> forward(Path p) {
  ::std::vector<::std::string> out;
  Components c = p.components();
  while (Option<Component> x = c.next()) out.push_back(str(*x));
  return out;
}

::std::vector<::std::string> backward(Path p) {
  ::std::vector<::std::string> out;
  // Items arrive last first, so inserting each one at the front restores path order and lets the
  // result be compared with the same row as `forward`.
  Components c = p.components();
  while (Option<Component> x = c.next_back()) out.insert(out.begin(), str(*x));
  return out;
}

TEST(PathComponents, BothEndsGiveTheSameSequence) {
  struct Row {
    const char* path;
    ::std::vector<::std::string> components;
  };
  // Repeated separators and inner or trailing "." entries yield nothing, but a leading "." on a
  // relative path is a component. So "./a" gives ".", "a" while "/./a" gives "/", "a". A ".." is
  // kept as it stands, because splitting resolves nothing.
  const Row rows[] = {
      {"/a//b/./c/..", {"/", "a", "b", "c", ".."}},
      {"./a", {".", "a"}},
      {"a/.", {"a"}},
      {"", {}},
      {"//", {"/"}},
      {"/", {"/"}},
      {".", {"."}},
      {"./", {"."}},
      {"./.", {"."}},
      {".//a", {".", "a"}},
      {"././a", {".", "a"}},
      {"..", {".."}},
      {"../a", {"..", "a"}},
      {"/..", {"/", ".."}},
      {"/./a", {"/", "a"}},
      {"a/./b", {"a", "b"}},
      {"a/b/", {"a", "b"}},
      {"///a///", {"/", "a"}},
      {"...", {"..."}},
      {".a/b", {".a", "b"}},
      {"a/..b", {"a", "..b"}},
      {"a\xFF/\xC3\xA9", {"a\xFF", "\xC3\xA9"}},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(forward(P(r.path)), r.components) << r.path;
    EXPECT_EQ(backward(P(r.path)), r.components) << r.path;
    // Taking from both ends by turns meets in the middle without a gap or a repeat.
    for (usize first_back = 0; first_back < 2; ++first_back) {
      ::std::vector<::std::string> front, back;
      Components c = P(r.path).components();
      // The parity of `turn` picks the end, so starting at 0 takes from the front first and
      // starting at 1 from the back. For "/a//b/./c/.." from 0, the front collects "/", "a", "b"
      // and the back "..", "c". The loop stops at the first end that reports nothing, so anything
      // left at the other end shows up as a missing item below.
      for (usize turn = first_back;; ++turn) {
        Option<Component> x = turn % 2 ? c.next_back() : c.next();
        if (!x) break;
        (turn % 2 ? back : front).push_back(str(*x));
      }
      // `back` was filled from the end of the path inward, so it is appended in reverse: "..", "c"
      // becomes "c", "..".
      front.insert(front.end(), back.rbegin(), back.rend());
      EXPECT_EQ(front, r.components) << r.path << " alternating";
    }
  }
  Components c = P("/a").components();
  EXPECT_EQ(c.next()->kind, ComponentKind::RootDir);
  EXPECT_EQ(c.next_back()->kind, ComponentKind::Normal);
  // Each end has taken one of the two components. Neither may now hand out an item the other
  // already took.
  EXPECT_FALSE(c.next_back());
  EXPECT_FALSE(c.next());
}

TEST(PathComponents, WhatRemainsParsesAsTheRemainingComponents) {
  struct Row {
    const char* path;
    int from_front, from_back;
    const char* rest;
  };
  // Separators and skipped "." entries at the edges of the remainder are trimmed, those inside it
  // stay. "//a//b" without its root leaves "a//b", and "/a/b/./c" after three steps leaves "c",
  // not "./c".
  const Row rows[] = {
      {"a/b//", 0, 0, "a/b"},   {"//a//b", 1, 0, "a//b"},   {"/a/b/./c", 3, 0, "c"},
      {"./a/b", 1, 1, "a"},     {"a/./b/", 0, 1, "a"},      {"/", 1, 0, ""},
      {"/", 0, 0, "/"},         {"./", 0, 0, "."},          {"a//./b", 1, 0, "b"},
      {".//a", 0, 1, "."},
  };
  for (const Row& r : rows) {
    Components c = P(r.path).components();
    for (int i = 0; i < r.from_front; ++i) c.next();
    for (int i = 0; i < r.from_back; ++i) c.next_back();
    // The remainder has to be taken before the loop below, which drains the same iterator.
    Path rest = c.as_path();
    EXPECT_EQ(str(rest), r.rest) << r.path;
    ::std::vector<::std::string> left;
    while (Option<Component> x = c.next()) left.push_back(str(*x));
    EXPECT_EQ(forward(rest), left) << r.path;
  }
  // The string forms.
  ::std::vector<::std::string> items;
  quon::std::path::Iter it = P("/x/../y/").iter();
  while (Option<OsStr> s = it.next()) items.push_back(str(s->as_bytes()));
  EXPECT_EQ(items, (::std::vector<::std::string>{"/", "x", "..", "y"}));
}

TEST(PathQueries, ParentNameStemExtensionPrefix) {
  struct Row {
    const char* path;
    const char *parent, *name, *stem, *ext, *prefix;
  };
  // Stem and extension split at the last dot, the prefix ends at the first, and a dot that opens
  // the name splits nothing. "foo.tar.gz" gives "foo.tar", "gz" and "foo", while ".bashrc" has no
  // extension. "foo." has an empty extension rather than none. A path ending in ".." has no name
  // but still has a parent.
  const Row rows[] = {
      {"/", NONE, NONE, NONE, NONE, NONE},
      {"//", NONE, NONE, NONE, NONE, NONE},
      {"", NONE, NONE, NONE, NONE, NONE},
      {"a", "", "a", "a", NONE, "a"},
      {"/a", "/", "a", "a", NONE, "a"},
      {"/a/b", "/a", "b", "b", NONE, "b"},
      {"a/b//", "a", "b", "b", NONE, "b"},
      {"a/b/.", "a", "b", "b", NONE, "b"},
      {"a/./b", "a", "b", "b", NONE, "b"},
      {"./a", ".", "a", "a", NONE, "a"},
      {".", "", NONE, NONE, NONE, NONE},
      {"..", "", NONE, NONE, NONE, NONE},
      {"a/..", "a", NONE, NONE, NONE, NONE},
      {"foo.tar.gz", "", "foo.tar.gz", "foo.tar", "gz", "foo"},
      {"/x/a.b.c/", "/x", "a.b.c", "a.b", "c", "a"},
      {".bashrc", "", ".bashrc", ".bashrc", NONE, ".bashrc"},
      {".bash.rc", "", ".bash.rc", ".bash", "rc", ".bash"},
      {"foo.", "", "foo.", "foo", "", "foo"},
      {"..a", "", "..a", ".", "a", "."},
      {"...", "", "...", "..", "", "."},
  };
  for (const Row& r : rows) {
    Path p = P(r.path);
    EXPECT_EQ(opt(p.parent()), opt(r.parent)) << r.path;
    EXPECT_EQ(opt(p.file_name()), opt(r.name)) << r.path;
    EXPECT_EQ(opt(p.file_stem()), opt(r.stem)) << r.path;
    EXPECT_EQ(opt(p.extension()), opt(r.ext)) << r.path;
    EXPECT_EQ(opt(p.file_prefix()), opt(r.prefix)) << r.path;
    // For the empty path this reads the terminating NUL, so "" counts as relative.
    bool rooted = r.path[0] == '/';
    EXPECT_EQ(p.is_absolute(), rooted) << r.path;
    EXPECT_EQ(p.has_root(), rooted) << r.path;
    EXPECT_EQ(p.is_relative(), !rooted) << r.path;
  }
}

TEST(PathQueries, PrefixAndSuffixByComponents) {
  struct Row {
    const char *path, *base;
    const char* stripped;  // NONE: not a prefix
  };
  // Whole components are matched, not bytes: "a/b" is no prefix of "a/bc", yet it is one of "a//b"
  // and "a/./b". The part left over keeps its own spelling, so "/a//b//c" without "/a" is "b//c".
  const Row starts[] = {
      {"a//b", "a/b", ""},        {"a/./b", "a/b", ""},        {"a/b/", "a/b", ""},
      {"/a", "a", NONE},          {"a", "/a", NONE},           {"/a/b/c", "/a", "b/c"},
      {"/a/b/c", "/a/b/c", ""},   {"/a/b/c", "/x", NONE},      {"a/bc", "a/b", NONE},
      {"a", "", "a"},             {"", "", ""},                {"./a", "a", NONE},
      {"/a/b/./c", "/a/b", "c"},  {"/a//b//c", "/a", "b//c"},  {"a", "a/b", NONE},
  };
  for (const Row& r : starts) {
    // This compares pointers: a stripped result of "" is not null, so an exact match still counts
    // as a prefix.
    EXPECT_EQ(P(r.path).starts_with(P(r.base)), r.stripped != NONE) << r.path << " / " << r.base;
    auto s = P(r.path).strip_prefix(P(r.base));
    EXPECT_EQ(s.is_ok() ? str(s.value()) : "<none>", opt(r.stripped)) << r.path << " / " << r.base;
  }
  struct End {
    const char *path, *child;
    bool ends;
  };
  // A child with a root matches only if its root lines up with the path's own, so "/a/b/c" does
  // not end with "/b/c" although "/a" ends with "/a".
  const End ends[] = {
      {"/a/b/c", "b/c", true}, {"/a/b/c", "/b/c", false}, {"a/b/", "b", true},  {"a/b", "", true},
      {"/a", "/a", true},      {"a/bc", "c", false},      {"a/b/.", "b", true}, {"b", "a/b", false},
  };
  for (const End& r : ends) EXPECT_EQ(P(r.path).ends_with(P(r.child)), r.ends) << r.path << " / " << r.child;
}

TEST(PathBufMutation, PushPopNamesAndExtensions) {
  enum Op { Push, Pop, SetName, SetExt, AddExt };
  struct Row {
    Op op;
    const char *start, *arg, *result;
    bool returned;  // for the operations that report
  };
  // Pushing an absolute path replaces everything, and pushing "" only adds a separator. Setting a
  // name on "a/.." appends, since there is no name to replace. Changing an extension drops what
  // follows the name, so "a/b/" becomes "a/b.c", but adding an empty extension leaves "a/b/"
  // untouched. Without a file name the extension calls report false and change nothing.
  const Row rows[] = {
      {Push, "a/b", "/etc", "/etc", true},     {Push, "a/b/", "c", "a/b/c", true},
      {Push, "", "c", "c", true},              {Push, "a", "", "a/", true},
      {Push, "/", "a", "/a", true},            {Push, "a//", "b", "a//b", true},
      {Pop, "a/b", "", "a", true},             {Pop, "/a", "", "/", true},
      {Pop, "/", "", "/", false},              {Pop, "", "", "", false},
      {Pop, "a", "", "", true},                {Pop, "a/b//", "", "a", true},
      {Pop, "a/./b", "", "a", true},           {Pop, "a/..", "", "a", true},
      {SetName, "/", "x", "/x", true},         {SetName, "a/b.txt", "c", "a/c", true},
      {SetName, "a", "/abs", "/abs", true},    {SetName, "a/..", "x", "a/../x", true},
      {SetName, "", "x", "x", true},           {SetName, "a/b/", "c", "a/c", true},
      {SetExt, "a/b.txt", "", "a/b", true},    {SetExt, "/", "x", "/", false},
      {SetExt, "a/b", "txt", "a/b.txt", true}, {SetExt, "a/b.tar.gz", "zip", "a/b.tar.zip", true},
      {SetExt, "a/b/", "c", "a/b.c", true},    {SetExt, ".bashrc", "x", ".bashrc.x", true},
      {SetExt, "a/..", "x", "a/..", false},    {SetExt, "foo.", "x", "foo.x", true},
      {SetExt, "a/b/.", "c", "a/b.c", true},   {AddExt, "a/b.txt", "gz", "a/b.txt.gz", true},
      {AddExt, "a/b/", "c", "a/b.c", true},    {AddExt, "a/b/", "", "a/b/", true},
      {AddExt, "/", "x", "/", false},          {AddExt, "a/b/.", "x", "a/b.x", true},
  };
  for (const Row& r : rows) {
    PathBuf b = PathBuf::from(P(r.start));
    // Push and SetName leave this at true, which is why their rows all expect true.
    bool got = true;
    switch (r.op) {
      case Push: b.push(P(r.arg)); break;
      case Pop: got = b.pop(); break;
      case SetName: b.set_file_name(O(r.arg)); break;
      case SetExt: got = b.set_extension(O(r.arg)); break;
      case AddExt: got = b.add_extension(O(r.arg)); break;
    }
    EXPECT_EQ(str(b), r.result) << int(r.op) << " " << r.start << " " << r.arg;
    EXPECT_EQ(got, r.returned) << int(r.op) << " " << r.start << " " << r.arg;
  }
  EXPECT_EQ(str(P("a/b").join(P("c"))), "a/b/c");
  EXPECT_EQ(str(P("a/b.c").with_file_name(O("d"))), "a/d");
  EXPECT_EQ(str(P("a/b.c").with_extension(O("d"))), "a/b.d");
  EXPECT_EQ(str(P("a/b.c").with_added_extension(O("d"))), "a/b.c.d");
}

TEST(PathBufMutation, ArgumentsThatViewTheBufferItself) {
  // Capacity equal to the length: every append reallocates under the argument.
  PathBuf b = PathBuf::from(P("a/b"));
  // The argument points into the buffer being grown, so its bytes must survive the reallocation:
  // "a/b", a separator, then the old "a/b".
  b.push(b.as_path());
  EXPECT_EQ(str(b), "a/b/a/b");
  // The parent is "a/b/a" and its name is the "a" at index 4, still inside the buffer while the
  // last "b" is replaced.
  b.set_file_name(*b.as_path().parent()->file_name());
  EXPECT_EQ(str(b), "a/b/a/a");
  PathBuf e = PathBuf::from(P("x.tar/y.gz"));
  e.set_extension(*e.as_path().parent()->extension());
  EXPECT_EQ(str(e), "x.tar/y.tar");
  PathBuf r = PathBuf::from(P("/r"));
  // "/r" is absolute, so the push replaces the buffer with bytes that live in that same buffer.
  r.push(r.as_path());
  EXPECT_EQ(str(r), "/r");
}

TEST(PathBufMutation, TrailingSeparators) {
  struct Row {
    const char* start;
    bool set;
    const char* result;
  };
  // An empty path gains no separator, since "/" would turn it into the root, and a path made only
  // of separators keeps them all.
  const Row rows[] = {
      {"a", true, "a/"},    {"", true, ""},         {"a/", true, "a/"},    {"/", true, "/"},
      {"a//", false, "a"},  {"/", false, "/"},      {"//", false, "//"},  {"/a//", false, "/a"},
      {"a", false, "a"},    {"./", false, "."},     {"", false, ""},
  };
  for (const Row& r : rows) {
    PathBuf b = PathBuf::from(P(r.start));
    b.set_trailing_sep(r.set);
    EXPECT_EQ(str(b), r.result) << r.start << " " << r.set;
  }
}

TEST(PathBufMutation, SeparatorInAnExtensionPanicsAtTheFixedPlace) {
  quon::test::PanicCapture cap;
  // Both extension setters must fail with the same message and the same recorded location.
  for (bool add : {false, true}) {
    PathBuf b = PathBuf::from(P("a/b.txt"));
    EXPECT_EQ(cap.caught_text([&] {
      if (add)
        b.add_extension(O("x/\xFF"));
      else
        b.set_extension(O("x/\xFF"));
    }),
              "extension cannot contain path separators: \"x/\\xFF\"");
    EXPECT_EQ(cap.record.file, "library/std/src/path");
    EXPECT_EQ(cap.record.line, 360u);
    EXPECT_EQ(cap.record.col, 13u);
    // The argument must be rejected before the buffer is edited, so the old extension is still
    // there after the panic.
    EXPECT_EQ(str(b), "a/b.txt");
  }
}

TEST(PathOrdering, ComponentWiseAndTheFastPathAgrees) {
  struct Row {
    const char *a, *b;
    int order;
  };
  // Several rows differ from a plain byte comparison. '.' sorts before '/', so bytes would put
  // "a.b" first, but the component "a" is shorter than "a.b" and "a/b" wins. The root, "." and
  // ".." each sort before an ordinary name. The \xFF row needs bytes compared as unsigned.
  const Row rows[] = {
      {"a/b", "a//b", 0},       {"a/b", "a/./b", 0},      {"a/b/", "a/b", 0},     {"/", "//", 0},
      {".", "./", 0},           {"", "", 0},              {"/a", "a", -1},        {"./a", "a", -1},
      {"../a", "a", -1},        {"a/b", "a/c", -1},       {"a/b", "a/b/c", -1},   {"a/b/c", "a/bc", -1},
      {"a/b", "a.b", -1},       {"a/b/../c", "a/c", -1},  {"a/.", "a/.b", -1},    {"./a", "./b", -1},
      {".", "", 1},             {"/", "", 1},             {".a", "./a", 1},       {"a/..", "a/..b", -1},
      {"/x/y/", "/x/y/.", 0},   {"/x/yz", "/x/y/z", 1},   {"x\xFF", "x\x7F", 1},  {"a/.b", "a/b", -1},
  };
  for (const Row& r : rows) {
    Path a = P(r.a), b = P(r.b);
    EXPECT_EQ(a.cmp(b), r.order) << r.a << " vs " << r.b;
    // Swapping the sides must negate the result exactly, as the results are compared with -1, 0
    // and 1 and not just by sign.
    EXPECT_EQ(b.cmp(a), -r.order) << r.b << " vs " << r.a;
    // The plain component walk must give the same order as `cmp` for each row.
    EXPECT_EQ(quon::std::path::compare_components_plain(a.components(), b.components()), r.order)
        << r.a << " vs " << r.b;
    EXPECT_EQ(a == b, r.order == 0) << r.a << " vs " << r.b;
    EXPECT_EQ(a.components() == b.components(), r.order == 0) << r.a << " vs " << r.b;
    EXPECT_EQ(PathBuf::from(a) < PathBuf::from(b), r.order < 0) << r.a << " vs " << r.b;
  }
}

TEST(PathNormalize, LexicalResolution) {
  struct Row {
    const char* path;
    const char* result;  // NONE: fails
  };
  // A ".." removes the name before it and fails when there is none, even directly under the root.
  // A leading "." is kept but cannot be removed, so "./a/.." gives "." and "./.." fails.
  const Row rows[] = {
      {"a/./b/../c", "a/c"}, {"./a/..", "."},   {"a/../..", NONE}, {"/..", NONE},   {"", ""},
      {"..", NONE},          {"/a/b/..", "/a"}, {"a/..", ""},      {"/a/./b/", "/a/b"},
      {"./..", NONE},        {"//a//b", "/a/b"}, {"a/b/../../c", "c"},
  };
  for (const Row& r : rows) {
    auto n = P(r.path).normalize_lexically();
    EXPECT_EQ(n.is_ok() ? str(n.value()) : "<none>", opt(r.result)) << r.path;
  }
}

TEST(PathDisplay, LossyTextDebugEscapesAndErrorTexts) {
  using quon_test::format_with;
  quon_test::Opts none, w6;
  w6.width = 6;
  w6.align = core::fmt::Alignment::Right;
  // The literal is split because a hex escape takes every hex digit that follows, and "b" is one.
  Path bad = P("a\xFF" "b");
  auto display = quon::std::path::display_display;
  EXPECT_EQ(format_with(display, bad.display(), none), "a\xEF\xBF\xBD" "b");
  // With invalid bytes the width applies only to the last valid piece: "b" is padded to six
  // columns after the replacement character. Valid text, as in the next check, is padded as a
  // whole.
  EXPECT_EQ(format_with(display, bad.display(), w6), "a\xEF\xBF\xBD     b");
  EXPECT_EQ(format_with(display, P("/x").display(), w6), "    /x");
  EXPECT_EQ(format_with(display, P("").display(), w6), "      ");
  EXPECT_EQ(format_with(quon::std::path::debug_path, P("a\"\xFF"), none), "\"a\\\"\\xFF\"");
  // \xC3 opens a two-byte sequence that never finishes. Display shows one replacement character
  // for it, Debug shows the byte itself.
  PathBuf owned = PathBuf::from(P("q\xC3"));
  EXPECT_EQ(format_with(quon::std::path::display_path_buf, owned, none), "q\xEF\xBF\xBD");
  EXPECT_EQ(format_with(quon::std::path::debug_path_buf, owned, none), "\"q\\xC3\"");

  auto comp = quon::std::path::debug_component;
  EXPECT_EQ(format_with(comp, Component::root_dir(), none), "RootDir");
  EXPECT_EQ(format_with(comp, Component::cur_dir(), none), "CurDir");
  EXPECT_EQ(format_with(comp, Component::parent_dir(), none), "ParentDir");
  EXPECT_EQ(format_with(comp, *P("a/b\"").components().next_back(), none), "Normal(\"b\\\"\")");

  quon::std::path::StripPrefixError se;
  quon::std::path::NormalizeError ne;
  EXPECT_EQ(format_with(quon::std::path::display_strip_prefix_error, se, none), "prefix not found");
  EXPECT_EQ(format_with(quon::std::path::debug_strip_prefix_error, se, none), "StripPrefixError(())");
  EXPECT_EQ(format_with(quon::std::path::display_normalize_error, ne, none),
            "parent reference `..` points outside of base directory");
  EXPECT_EQ(format_with(quon::std::path::debug_normalize_error, ne, none), "NormalizeError");
}

// Runs the test body in a fresh directory of its own (under TMPDIR or /tmp) and restores
// the current directory afterwards.
class PathAbsolute : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory is held as a descriptor, so the way back does not depend on its name.
    saved_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(saved_, 0);
    const char* tmp = ::getenv("TMPDIR");
    ::std::string tmpl = ::std::string(tmp && *tmp ? tmp : "/tmp") + "/quon_path_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr) << tmpl;
    // `mkdtemp` fills in the template in place, so the final name is known only now. Until then
    // `root_` stays empty, which tells TearDown there is nothing to remove.
    root_ = tmpl;
    ASSERT_EQ(::chdir(root_.c_str()), 0);
  }
  void TearDown() override {
    // GoogleTest runs TearDown even after a fatal failure in SetUp, hence the check. Going back
    // comes before the removals so that a relative TMPDIR resolves from where it was first used.
    if (saved_ >= 0) {
      EXPECT_EQ(::fchdir(saved_), 0);
      ::close(saved_);
    }
    // `rmdir` takes only empty directories, and parents were recorded before their children, so
    // the deepest goes first.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) ::rmdir(it->c_str());
    if (!root_.empty()) ::rmdir(root_.c_str());
  }
  static ::std::string cwd() {
    char buf[8192];
    return ::getcwd(buf, sizeof buf) ? buf : "<getcwd failed>";
  }
  int saved_ = -1;
  ::std::string root_;
  ::std::vector<::std::string> made_;
};

TEST_F(PathAbsolute, JoinsTheCurrentDirectoryWithoutResolving) {
  // The expected prefix comes from `getcwd` rather than `root_`, because the temporary directory
  // may be reached through a symbolic link.
  const ::std::string here = cwd();
  struct Row {
    const char* path;
    ::std::string result;
  };
  // Exactly two leading slashes are kept while three collapse to one, as POSIX allows the double
  // form a meaning of its own. ".." and a trailing slash survive, "." and repeated inner slashes
  // do not.
  const Row rows[] = {
      {"a/../b/", here + "/a/../b/"}, {"//x", "//x"},      {"///x", "/x"},        {"./a", here + "/a"},
      {"/a/./b/", "/a/b/"},           {".", here},         {"//", "//"},          {"/", "/"},
      {"a//b", here + "/a/b"},        {"./", here + "/"},  {"//x/./y/", "//x/y/"},
  };
  for (const Row& r : rows) {
    auto a = quon::std::path::absolute(P(r.path));
    ASSERT_TRUE(a.is_ok()) << r.path;
    EXPECT_EQ(str(a.value()), r.result) << r.path;
  }
}

TEST_F(PathAbsolute, CurrentDirectoryLongerThanTheFirstBuffer) {
  // Six levels of 200-byte names: well past the first 512 and 1024 bytes of room.
  const ::std::string name(200, 'd');
  for (int i = 0; i < 6; ++i) {
    ASSERT_EQ(::mkdir(name.c_str(), 0700), 0);
    ASSERT_EQ(::chdir(name.c_str()), 0);
    // Full names are recorded, since each level is entered by its short name and TearDown removes
    // them from another directory.
    made_.push_back(made_.empty() ? root_ + "/" + name : made_.back() + "/" + name);
  }
  const ::std::string here = cwd();
  // Six levels of 200 bytes plus a separator make 1206 bytes even before the root's own name.
  ASSERT_GT(here.size(), 1200u);
  auto a = quon::std::path::absolute(P("x"));
  ASSERT_TRUE(a.is_ok());
  EXPECT_EQ(str(a.value()), here + "/x");
  // A current directory that no longer exists is reported, not invented.
  ASSERT_EQ(::chdir(".."), 0);
  ASSERT_EQ(::rmdir(name.c_str()), 0);
  // `made_` now ends at the fifth level, so the full name built below is the sixth again, and
  // TearDown will not try to remove it.
  made_.pop_back();
  ASSERT_EQ(::mkdir(name.c_str(), 0700), 0);
  ASSERT_EQ(::chdir(name.c_str()), 0);
  // The sixth level is removed while it is the current directory, which leaves the process in a
  // directory without a name.
  ASSERT_EQ(::rmdir((made_.back() + "/" + name).c_str()), 0);
  auto gone = quon::std::path::absolute(P("x"));
  ASSERT_TRUE(gone.is_err());
  // An error that carries no system code turns into 0 here and fails the comparison.
  EXPECT_EQ(gone.err().raw_os_error().unwrap_or(0), ENOENT);
}

}  // namespace

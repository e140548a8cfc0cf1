// Symbol demangling, both schemes: `demangle`, `try_demangle` and the Display of the
// result, plain and short.
//
// Checked, for every input:
// - the text kept is the input or a prefix of it (an optimiser's suffix cut off), the
//   suffix is the end of that text, and `try_demangle` succeeds exactly when a style was
//   recognised;
// - without a style the output is that text; with one it stays within the size limit,
//   "{size limit reached}" and the suffix, and ends with the suffix;
// - printing is deterministic, and a sink that refuses the k-th write fails the print,
//   is not called again and saw what the full print wrote up to there;
// - nothing allocates while recognising and printing into memory reserved beforehand
//   (the allocator's hooks report any allocation in that window);
// - the readable text of a recognised name is stable: demangling it again (where it
//   does not itself begin like a mangled name or carry an optimiser's suffix) recognises
//   nothing and prints it unchanged.
// Input: the symbol, as it is, in an allocation of exactly its length.
#include <sanitizer/allocator_interface.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/fmt/write.h"
#include "quonc_demangle/demangle.h"
#include "support/recording_sink.h"

using namespace quon;
namespace dm = quon::quonc_demangle;
using quon::core::fmt::Formatter;
using quon::core::fmt::FormattingOptions;
using quon::core::fmt::Result;
using quon::fuzz::RecordingSink;

namespace {

[[noreturn]] void fail(const char* what, const u8* t, usize n) {
  ::std::fprintf(stderr, "demangle: %s; input of %zu bytes: ", what, n);
  for (usize i = 0; i < n && i < 200; ++i) ::std::fputc(t[i] >= 0x20 && t[i] < 0x7F ? t[i] : '?', stderr);
  ::std::fprintf(stderr, "\n");
  ::std::abort();
}

// Allocation watch: set around the calls under test. Per thread: the fuzzer's own threads
// (the memory-limit watcher) allocate whenever they like, and only this thread's
// allocations are the code under test's.
thread_local bool watching = false;
thread_local bool allocated = false;
void malloc_hook(const volatile void*, usize) {
  if (watching) allocated = true;
}
void free_hook(const volatile void*) {
  if (watching) allocated = true;
}

// A sink into a buffer reserved once, large enough for any output.
constexpr usize FIXED_CAP = dm::MAX_SIZE + 4096;
char fixed_buf[FIXED_CAP];
struct FixedSink {
  usize len = 0;
  Result write_str(Str s) {
    if (FIXED_CAP - len < s.len) return Result::Err;
    ::std::memcpy(fixed_buf + len, s.ptr, s.len);
    len += s.len;
    return Result::Ok;
  }
};

FormattingOptions options(bool alternate) {
  u32 flags = core::fmt::flags::DEFAULT;
  if (alternate) flags |= core::fmt::flags::ALTERNATE;
  return FormattingOptions{flags, 0, 0};
}

bool starts_like_a_name(const ::std::string& s) {
  return !s.empty() && (s[0] == '_' || s[0] == 'Z' || s[0] == 'R');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, usize size) {
  static bool hooked = false;
  if (!hooked) {
    __sanitizer_install_malloc_and_free_hooks(malloc_hook, free_hook);
    hooked = true;
  }
  char* t = new char[size];
  if (size != 0) ::std::memcpy(t, data, size);
  const u8* bytes = reinterpret_cast<const u8*>(t);
  const Str text{t, size};

  for (bool alternate : {false, true}) {
    // Recognise and print with the allocation watch on.
    FixedSink fixed;
    Formatter ff(core::fmt::as_write(fixed), options(alternate));
    allocated = false;
    watching = true;
    const dm::Demangle d = dm::demangle(text);
    const Result fr = dm::display_demangle(&d, &ff);
    watching = false;
    if (allocated) fail("recognising or printing allocated", bytes, size);
    if (fr != Result::Ok) fail("printing into an accepting sink failed", bytes, size);
    const ::std::string out(fixed_buf, fixed.len);

    // The pieces point where they belong.
    if (d.original.ptr != t || d.original.len > size) fail("the kept text is not a prefix", bytes, size);
    if (d.suffix.len > d.original.len ||
        d.suffix.ptr + d.suffix.len != d.original.ptr + d.original.len)
      fail("the suffix is not the end of the kept text", bytes, size);
    if (dm::try_demangle(text).is_ok() != d.style.is_some())
      fail("try_demangle disagrees with demangle", bytes, size);

    // The output's shape.
    const ::std::string original(d.original.ptr, d.original.len);
    const ::std::string suffix(d.suffix.ptr, d.suffix.len);
    if (d.style.is_none()) {
      if (out != original) fail("text that is no name did not print unchanged", bytes, size);
    } else {
      if (out.size() > dm::MAX_SIZE + sizeof("{size limit reached}") - 1 + suffix.size())
        fail("the output passed the size limit", bytes, size);
      if (out.size() < suffix.size() || out.compare(out.size() - suffix.size(), suffix.size(), suffix) != 0)
        fail("the output does not end with the suffix", bytes, size);
    }

    // Deterministic, and a refusing sink fails the print at once.
    {
      RecordingSink again;
      Formatter f(again.as_write(), options(alternate));
      if (dm::display_demangle(&d, &f) != Result::Ok || again.output() != out)
        fail("a second print differs", bytes, size);
      const usize k = size % 7;
      if (k < again.writes()) {
        RecordingSink refusing(k);
        Formatter g(refusing.as_write(), options(alternate));
        if (dm::display_demangle(&d, &g) != Result::Err) fail("a refused write was not reported", bytes, size);
        if (refusing.output() != out.substr(0, again.output_after(k)))
          fail("the refused print wrote something else before the refusal", bytes, size);
      }
    }

    // Stable: readable text is no mangled name.
    if (d.style.is_some() && out.find("{size limit reached}") == ::std::string::npos &&
        !starts_like_a_name(out) && out.find(".llvm.") == ::std::string::npos) {
      const Str o{out.data(), out.size()};
      const dm::Demangle again = dm::demangle(o);
      if (again.style.is_some()) fail("the demangled text was recognised as a name", bytes, size);
      RecordingSink sink;
      Formatter f(sink.as_write(), options(alternate));
      dm::display_demangle(&again, &f);
      if (sink.output() != out) fail("the demangled text did not print unchanged", bytes, size);
    }
  }
  delete[] t;
  return 0;
}

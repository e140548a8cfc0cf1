#include "std/sys/pal/unix/weak.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>

namespace weak = quon::std::sys::pal::unix::weak;

namespace {

// The loader's answer for (name, version) from the C library, to hold the lookup against:
// a definition the loader finds in another object (an older C library keeps `dlopen` in
// libdl) is one the lookup, which asks the C library alone, must not find.
void* loader_answer(const char* name, const char* version) {
  void* p = dlvsym(RTLD_DEFAULT, name, version);
  Dl_info info;
  if (p == nullptr || dladdr(p, &info) == 0 || info.dli_fname == nullptr) return p;
  const char* base = strrchr(info.dli_fname, '/');
  return strcmp(base != nullptr ? base + 1 : info.dli_fname, "libc.so.6") == 0 ? p : nullptr;
}

}  // namespace

// The lookup finds exactly the version asked for: one name defined at several versions
// gives each its own address, an indirect function gives its implementation, and a name
// or a version the C library lacks gives null.
TEST(WeakEntry, LookupAnswersAsTheLoaderDoes) {
  enum Present { yes, no, newer };  // newer: present from a C library version on
  struct Case {
    const char* name;
    const char* version;
    Present present;
  } cases[] = {
      {"gettid", "GLIBC_2.30", newer},
      {"dlopen", "GLIBC_2.0", newer},  // the first of three versions (in libc from 2.34)
      {"dlopen", "GLIBC_2.1", newer},
      {"memmove", "GLIBC_2.0", yes},   // an indirect function
      {"write", "GLIBC_2.0", yes},
      {"gettid", "GLIBC_2.0", no},     // a name defined at another version only
      {"quon_no_such_entry", "GLIBC_2.0", no},
      {"write", "GLIBC_0.0", no},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::std::string(c.name) + "@" + c.version);
    void* expected = loader_answer(c.name, c.version);
    if (c.present == newer && expected == nullptr)
      ::std::printf("%s@%s: not in this C library, compared as absent\n", c.name, c.version);
    if (c.present != newer) {
      ASSERT_EQ(expected != nullptr, c.present == yes);
    }
    EXPECT_EQ(weak::lookup(c.name, c.version), expected);
  }
  if (loader_answer("dlopen", "GLIBC_2.0") != nullptr) {
    EXPECT_NE(weak::lookup("dlopen", "GLIBC_2.0"), weak::lookup("dlopen", "GLIBC_2.1"));
  }
}

TEST(WeakEntry, RemembersAPresentAndAnAbsentEntry) {
  static constinit weak::Weak<pid_t() noexcept> present{"gettid", "GLIBC_2.30"};
  static constinit weak::Weak<pid_t() noexcept> absent{"gettid", "GLIBC_0.0"};
  if (loader_answer("gettid", "GLIBC_2.30") == nullptr)
    GTEST_SKIP() << "this C library has no gettid (GLIBC_2.30) to remember as present";
  for (int round = 0; round < 2; ++round) {
    ASSERT_NE(present.get(), nullptr);
    EXPECT_EQ(present.get()(), pid_t(syscall(SYS_gettid)));
    EXPECT_EQ(absent.get(), nullptr);
  }
}

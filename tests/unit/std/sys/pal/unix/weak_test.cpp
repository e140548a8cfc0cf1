#include "std/sys/pal/unix/weak.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace weak = quon::std::sys::pal::unix::weak;

namespace {

// The C library's own answer for (name, version), to hold the lookup against.
void* loader_answer(const char* name, const char* version) {
  return dlvsym(RTLD_DEFAULT, name, version);
}

}  // namespace

// The lookup finds exactly the version asked for: one name defined at several versions
// gives each its own address, an indirect function gives its implementation, and a name
// or a version the C library lacks gives null.
TEST(WeakEntry, LookupAnswersAsTheLoaderDoes) {
  struct Case {
    const char* name;
    const char* version;
    bool present;
  } cases[] = {
      {"gettid", "GLIBC_2.30", true},
      {"dlopen", "GLIBC_2.0", true},   // the first of three versions
      {"dlopen", "GLIBC_2.1", true},
      {"memmove", "GLIBC_2.0", true},  // an indirect function
      {"write", "GLIBC_2.0", true},
      {"gettid", "GLIBC_2.0", false},  // a name defined at another version only
      {"quon_no_such_entry", "GLIBC_2.0", false},
      {"write", "GLIBC_0.0", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::std::string(c.name) + "@" + c.version);
    void* expected = loader_answer(c.name, c.version);
    ASSERT_EQ(expected != nullptr, c.present);
    EXPECT_EQ(weak::lookup(c.name, c.version), expected);
  }
  EXPECT_NE(weak::lookup("dlopen", "GLIBC_2.0"), weak::lookup("dlopen", "GLIBC_2.1"));
}

TEST(WeakEntry, RemembersAPresentAndAnAbsentEntry) {
  static constinit weak::Weak<pid_t() noexcept> present{"gettid", "GLIBC_2.30"};
  static constinit weak::Weak<pid_t() noexcept> absent{"gettid", "GLIBC_0.0"};
  for (int round = 0; round < 2; ++round) {
    ASSERT_NE(present.get(), nullptr);
    EXPECT_EQ(present.get()(), pid_t(syscall(SYS_gettid)));
    EXPECT_EQ(absent.get(), nullptr);
  }
}

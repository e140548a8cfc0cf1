#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "std/process.h"
#include "std/sys/env/unix.h"
#include "support/stress.h"

using quon::Slice;
using quon::u8;
using quon::std::ffi::os_str::OsStr;

namespace {

Slice<const u8> bytes(const std::string& s) { return Slice<const u8>{reinterpret_cast<const u8*>(s.data()), s.size()}; }
OsStr os(const std::string& s) { return OsStr::from_bytes(bytes(s)); }

}  // namespace

// Children are started while another thread keeps setting variables (which may move the C
// library's environment array): every child sees one whole value, whether it inherits the
// environment or gets a block built from it, and nothing hangs.
TEST(SpawnEnvironment, SpawnsWhileAnotherThreadSetsVariables) {
  const std::string short_value(8, 's'), long_value(4000, 'l');
  quon::test::watchdog("spawning beside setenv", 60, [&] {
    std::atomic<bool> stop{false};
    std::thread setter([&] {
      for (int i = 0; !stop.load(); ++i) {
        (void)quon::std::sys::env::unix::setenv(bytes("QUON_SPAWN_ENV_STRESS"), bytes(i % 2 ? short_value : long_value));
        // New names grow the array, so the C library reallocates it now and then.
        (void)quon::std::sys::env::unix::setenv(bytes("QUON_SPAWN_ENV_FILL_" + std::to_string(i % 64)), bytes("x"));
      }
    });
    for (int i = 0; i < 40; ++i) {
      quon::std::process::Command c(os("/bin/sh"));
      c.arg(os("-c")).arg(os("printf %s \"$QUON_SPAWN_ENV_STRESS\""));
      if (i % 2) c.env(os("QUON_SPAWN_ENV_OTHER"), os("1"));
      auto out = c.output();
      ASSERT_TRUE(out.is_ok());
      std::string got(reinterpret_cast<const char*>(out.value().stdout_.as_ptr()), out.value().stdout_.len());
      EXPECT_TRUE(got.empty() || got == short_value || got == long_value) << got.size();
    }
    stop.store(true);
    setter.join();
  });
  (void)quon::std::sys::env::unix::unsetenv(bytes("QUON_SPAWN_ENV_STRESS"));
  for (int i = 0; i < 64; ++i)
    (void)quon::std::sys::env::unix::unsetenv(bytes("QUON_SPAWN_ENV_FILL_" + std::to_string(i)));
}

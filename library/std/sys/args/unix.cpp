#include "std/sys/args/unix.h"

namespace quon::std::sys::args::unix::imp {

constinit ::std::atomic<isize> ARGC{0};
constinit ::std::atomic<const u8* const*> ARGV{nullptr};

void init(isize argc, const u8* const* argv) {
  ARGC.store(argc, ::std::memory_order_relaxed);
  ARGV.store(argv, ::std::memory_order_relaxed);
}

void ArgvInitArray::init_wrapper(int argc, char** argv, char**) {
  init(argc, reinterpret_cast<const u8* const*>(argv));
}

// glibc's loader passes main's three arguments to every function in .init_array.
[[gnu::used, gnu::section(".init_array")]] constinit const ArgvInitArray ARGV_INIT_ARRAY{
    &ArgvInitArray::init_wrapper};

}  // namespace quon::std::sys::args::unix::imp

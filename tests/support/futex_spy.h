// Counts the futex system calls of the calling thread. The unit-test binary's `syscall`
// is this file's: it counts futex waits and wakes while a `FutexSpy` is alive on the
// thread, then forwards to the C library's. Tests use it to see that an uncontended lock
// makes no system call and that a release after contention makes exactly one wake.
//
//   FutexSpy spy;  m.lock(); m.unlock();  EXPECT_EQ(spy.waits() + spy.wakes(), 0);
#pragma once

namespace quon::test {

struct FutexCounts {
  int waits = 0;
  int wakes = 0;
};

class FutexSpy {
 public:
  FutexSpy();
  ~FutexSpy();
  FutexSpy(const FutexSpy&) = delete;
  FutexSpy& operator=(const FutexSpy&) = delete;
  int waits() const { return counts_.waits; }
  int wakes() const { return counts_.wakes; }

 private:
  FutexCounts counts_;
  FutexCounts* previous_;
};

}  // namespace quon::test

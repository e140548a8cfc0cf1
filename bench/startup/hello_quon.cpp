// The start-up benchmark's program: the smallest program that enters through the runtime
// the way compiled code does (start-up, main, cleanup, exit) and greets on descriptor 1.
#include <unistd.h>

#include "core/types.h"
#include "quon_main.h"

namespace {

quon::i32 program() {
  static const char text[] = "hello\n";
  return ::write(1, text, sizeof text - 1) == sizeof text - 1 ? 0 : 1;
}

}  // namespace

QUON_MAIN(program, quon::std::rt::sigpipe::DEFAULT)

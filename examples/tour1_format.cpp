// Tour, formatting: plain values in placeholders, each formatted by its type and the
// placeholder's letter; width, fill, precision and alignment; a type of the program's own.
#include "alloc/vec.h"
#include "quon_main.h"
#include "std/io/print.h"

using namespace quon;

struct Point {
  i32 x, y;
};
// Display for Point: the customisation point of the formatting traits.
template <>
struct quon::core::fmt::traits::Display<Point> {
  static core::fmt::Result fmt(const Point& p, core::fmt::Formatter* f) {
    core::fmt::format_args::Args<"({}, {})"> text{p.x, p.y};
    return f->write_fmt(text.get());
  }
};

static i32 program() {
  u32 n = 255;
  println<"{} in hex {:#x}, octal {:o}, binary {:#010b}">(n, n, n, n);
  println<"pi is about {:.3}, or {:e}; {:?} keeps its point">(3.14159265, 1234.5, 1.0);
  println<"[{:<8}] [{:^8}] [{:>8}] [{:*^9}]">("left", "mid", "right", "star");
  Vec<u32> primes;
  for (u32 p : {2u, 3u, 5u, 7u}) primes.push(p);
  Option<u32> last = primes.pop(), none = None;
  println<"{:?} has {} items; popped {:?}, then {:?}">(primes, primes.len(), last, none);
  println<"{:?} {:?} {}">("quoted \"text\"", U'é', true);
  String line = format<"{} + {} = {}">(Point{1, 2}, Point{3, 4}, Point{4, 6});
  println<"{:>26}|">(line);
  return 0;
}

QUON_MAIN(program, quon::std::rt::sigpipe::DEFAULT)

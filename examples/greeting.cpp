// A formatted greeting: what a program's formatted print lines with width, fill and
// alignment compile to. The format strings are turned into records during compilation (each
// placeholder with options gets an `ArgumentSpec`); the arguments live on the stack, and the
// engine formats them onto standard output through the printing entry point.
//
//   Hello, *****Quon******!
//   |left      |     right|  centre  |
//   build 00042, 7 modules
#include "core/fmt/format_args.h"
#include "core/fmt/formatter.h"
#include "core/fmt/num.h"
#include "quon_main.h"
#include "std/io/stdio.h"

using namespace quon;
using namespace quon::core::fmt;
using format_args::arg, format_args::Args;
using quon::std::io::stdio::_print;  // standard output, line-buffered; panics if it fails

namespace {

i32 program() {
  Str name = "Quon"_s;
  {
    Args<"Hello, {:*^15}!\n"> m{arg(&name, &display_str)};
    _print(m.get());
  }
  {
    Str l = "left"_s, r = "right"_s, c = "centre"_s;
    Args<"|{:<10}|{:>10}|{:^10}|\n"> m{arg(&l, &display_str), arg(&r, &display_str),
                                      arg(&c, &display_str)};
    _print(m.get());
  }
  {
    u32 build = 42, modules = 7;
    Args<"build {:05}, {} modules\n"> m{arg(&build, &num::display_u32),
                                        arg(&modules, &num::display_u32)};
    _print(m.get());
  }
  return 0;
}

}  // namespace

QUON_MAIN(program, quon::std::rt::sigpipe::DEFAULT)

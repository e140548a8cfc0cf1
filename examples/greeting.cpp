// A formatted greeting: what a program's formatted print lines with width, fill and
// alignment compile to. Each placeholder with options gets an `ArgumentSpec`; the pieces and
// arguments live on the stack, and the engine formats them into a sink on descriptor 1.
//
//   Hello, *****Quon******!
//   |left      |     right|  centre  |
//   build 00042, 7 crates
#include "core/fmt/arguments.h"
#include "core/fmt/formatter.h"
#include "core/fmt/num.h"
#include "quon_main.h"
#include "stdout_sink.h"

using namespace quon;
using namespace quon::core::fmt;

namespace {

// The options word of a placeholder such as {:*^15}: fill, alignment, width.
constexpr ArgumentSpec spec(u32 position, u32 fill, Alignment align, u16 width,
                            u32 extra_flags = 0) {
  u32 flags = flags::ALWAYS_SET | (u32(align) << flags::ALIGN_SHIFT) | flags::WIDTH | fill |
              extra_flags;
  return ArgumentSpec{CountSpec{CountTag::Implied, 0, 0}, CountSpec{CountTag::Is, width, 0},
                      position, flags};
}

i32 program() {
  Str name = "Quon"_s;
  // "Hello, {:*^15}!\n"
  {
    static const Str pieces[] = {"Hello, "_s, "!\n"_s};
    FormatArgument args[] = {FormatArgument::from_value(&name, &display_str)};
    static constexpr ArgumentSpec specs[] = {spec(0, '*', Alignment::Center, 15)};
    if (!print(Arguments::new_v1_formatted(pieces, args, specs))) return 1;
  }
  // "|{:<10}|{:>10}|{:^10}|\n"
  {
    Str l = "left"_s, r = "right"_s, c = "centre"_s;
    static const Str pieces[] = {"|"_s, "|"_s, "|"_s, "|\n"_s};
    FormatArgument args[] = {FormatArgument::from_value(&l, &display_str),
                             FormatArgument::from_value(&r, &display_str),
                             FormatArgument::from_value(&c, &display_str)};
    static constexpr ArgumentSpec specs[] = {spec(0, ' ', Alignment::Left, 10),
                                             spec(1, ' ', Alignment::Right, 10),
                                             spec(2, ' ', Alignment::Center, 10)};
    if (!print(Arguments::new_v1_formatted(pieces, args, specs))) return 1;
  }
  // "build {:05}, {} crates\n"
  {
    u32 build = 42, crates = 7;
    static const Str pieces[] = {"build "_s, ", "_s, " crates\n"_s};
    FormatArgument args[] = {FormatArgument::from_value(&build, &num::display_u32),
                             FormatArgument::from_value(&crates, &num::display_u32)};
    static constexpr ArgumentSpec specs[] = {
        spec(0, ' ', Alignment::Unknown, 5, flags::SIGN_AWARE_ZERO_PAD),
        ArgumentSpec{CountSpec{CountTag::Implied, 0, 0}, CountSpec{CountTag::Implied, 0, 0}, 1,
                     flags::DEFAULT}};
    if (!print(Arguments::new_v1_formatted(pieces, args, specs))) return 1;
  }
  return 0;
}

}  // namespace

QUON_MAIN(program, quon::std::rt::sigpipe::DEFAULT)

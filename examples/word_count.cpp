// Counts the lines, words and bytes of standard input.
//
//   $ printf 'one two\nthree\n' | word_count
//   2 3 14
#include "quon_main.h"
#include "std/io/print.h"

using namespace quon;
namespace io = quon::std::io;

static i32 program() {
  Vec<u8> text;
  (void)io::stdio::stdin().read_to_end(text).expect("reading standard input");
  usize lines = 0, words = 0;
  bool in_word = false;
  for (u8 c : text.as_slice()) {
    bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    if (c == '\n') ++lines;
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  println<"{} {} {}">(lines, words, text.len());
  return 0;
}

QUON_MAIN(program, quon::std::rt::sigpipe::SIG_DEFAULT)

// The C++ standard-library version of examples/word_count.cpp, for comparison.
#include <cctype>
#include <iostream>
#include <iterator>
#include <string>

// Reads all of standard input and prints its newlines, words and bytes; a word counts at its first
// non-space byte, so "a b\n" gives 1 2 4.
int main() {
  std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  std::size_t lines = 0, words = 0;
  bool in_word = false;
  for (unsigned char c : text) {
    bool space = std::isspace(c);
    if (c == '\n') ++lines;
    if (!space && !in_word) ++words;
    in_word = !space;
  }
  std::cout << lines << ' ' << words << ' ' << text.size() << '\n';
  return 0;
}

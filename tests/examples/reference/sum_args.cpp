// The C++ standard-library version of examples/sum_args.cpp, for comparison.
#include <charconv>
#include <cstring>
#include <iostream>

// Adds up the arguments as signed decimal integers and prints the sum, stopping at the first that
// does not parse; no arguments gives exit code 2, a bad one 1.
int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: sum NUMBER...\n";
    return 2;
  }
  long long sum = 0;
  for (int i = 1; i < argc; ++i) {
    const char* s = argv[i];
    long long n = 0;
    auto [end, ec] = std::from_chars(s, s + std::strlen(s), n);
    // Parsing stops at the first non-digit without an error, so "12x" is caught only because end
    // points at 'x' and not at the terminating zero.
    const char* why = ec == std::errc::result_out_of_range
                          ? (s[0] == '-' ? "number too small to fit in target type"
                                         : "number too large to fit in target type")
                      : ec != std::errc() || *end != 0 ? "invalid digit found in string"
                                                       : nullptr;
    if (why) {
      std::cerr << "sum: '" << s << "' is not a number: " << why << '\n';
      return 1;
    }
    sum += n;
  }
  std::cout << sum << '\n';
  return 0;
}

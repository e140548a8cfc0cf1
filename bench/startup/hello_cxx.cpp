// The C++ peer of the start-up benchmark: the hello-world a C++ programmer writes, through
// the C++ runtime library's streams.
#include <iostream>

int main() {
  std::cout << "hello\n";
  return 0;
}

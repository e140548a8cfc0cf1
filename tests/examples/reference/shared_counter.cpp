// The C++ standard-library version of examples/shared_counter.cpp, for comparison.
#include <cstdint>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

// Four threads each add the numbers 1 to 1000 to one total under a mutex; after all are joined,
// main prints 4 * 500500 = 2002000.
int main() {
  std::mutex lock;
  std::uint64_t total = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (std::uint64_t i = 1; i <= 1000; ++i) {
        std::lock_guard<std::mutex> guard(lock);
        total += i;
      }
    });
  for (std::thread& t : threads) t.join();
  std::cout << "total " << total << " from 4 threads\n";
  return 0;
}

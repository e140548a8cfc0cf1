// Vectored-I/O slices whose lengths add up to more than a 32-bit count can say, without
// that much memory: every slice views the same anonymous mapping of 256 MiB, which takes
// address space only and is backed by memory just where a test touches it. Each slice
// lies inside the mapping, so advancing one never leaves it.
//
//   quon_test::HugeSlices<IoSlice> in(17);   // 17 x 256 MiB = 4.25 GiB
//   if (!in.mapped()) GTEST_SKIP() << in.why();
//   write::write_all_vectored(w, in.view());
#pragma once

#include <stddef.h>
#include <sys/mman.h>

#include <string>
#include <vector>

#include "core/slice.h"

namespace quon_test {

inline constexpr size_t HUGE_SLICE_LEN = size_t(256) << 20;

template <class IoSliceT>
class HugeSlices {
 public:
  // `count` slices of the mapping's whole length; `last_len` (if not 0) makes the last
  // one that long instead.
  explicit HugeSlices(size_t count, size_t last_len = 0) {
    void* p = mmap(nullptr, HUGE_SLICE_LEN, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) return;
    base_ = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < count; ++i) {
      parts_.push_back(IoSliceT{base_, i + 1 == count && last_len != 0 ? last_len : HUGE_SLICE_LEN});
    }
  }
  HugeSlices(const HugeSlices&) = delete;
  ~HugeSlices() {
    if (base_ != nullptr) munmap(base_, HUGE_SLICE_LEN);
  }

  bool mapped() const { return base_ != nullptr; }
  std::string why() const { return "no 256 MiB of free address space to lay the slices over"; }
  unsigned char* base() const { return base_; }
  // A fresh view of all the slices (the vectored writes consume the view they are given).
  ::quon::Slice<IoSliceT> view() {
    fresh_ = parts_;
    return ::quon::Slice<IoSliceT>{fresh_.data(), fresh_.size()};
  }

 private:
  unsigned char* base_ = nullptr;
  std::vector<IoSliceT> parts_;
  std::vector<IoSliceT> fresh_;
};

}  // namespace quon_test

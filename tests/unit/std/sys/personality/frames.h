// Test frames written in assembly (frames.S), each with its own exception table naming
// quon_eh_personality. Each runs f(data) inside one shape of call-site record.
#pragma once

#include "core/types.h"

// What a landing pad saw: how often it ran and the two registers it was handed.
struct LandingRecord {
  int count = 0;
  void* eax = nullptr;
  quon::usize edx = 0xdeadbeef;
};

extern "C" {
// Cleanup record (action 0): the landing pad records, then resumes unwinding.
int quon_test_cleanup_frame(void (*f)(void*), void* data, LandingRecord* rec);
// Filter record (type filter -1): the landing pad records and returns 1.
int quon_test_filter_frame(void (*f)(void*), void* data, LandingRecord* rec);
// A table whose only record does not cover the call: the frame must not unwind.
int quon_test_uncovered_frame(void (*f)(void*), void* data, LandingRecord* rec);
// A table with an unsupported call-site format.
int quon_test_malformed_frame(void (*f)(void*), void* data, LandingRecord* rec);
// A personality routine but no table.
int quon_test_no_table_frame(void (*f)(void*), void* data, LandingRecord* rec);
}

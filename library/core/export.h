// The marker of the library's binary interface.
//
// The shared object is built with hidden visibility: a function, record table or static
// becomes part of the interface only when its declaration carries `QUON_EXPORT`. Mark
// what compiled programs call or read (the entry points of each module's interface, the
// formatting functions that go into format arguments, statics and tables compiled code
// reads inline); leave everything else unmarked. Every marked name is listed in
// tests/abi/exports.txt, so a change of the interface shows up as a reviewed diff.
//
//   QUON_EXPORT Result display_str(const void* s, Formatter* f);
//   QUON_EXPORT extern constinit ::std::atomic<usize> GLOBAL_PANIC_COUNT;
#pragma once

#define QUON_EXPORT __attribute__((visibility("default")))

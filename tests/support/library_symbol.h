// Internal state of the loaded shared object, for process-test programs that observe what
// no interface shows (the arguments start-up recorded, the main thread's id, whether the
// runtime cleanup ran). Such names are hidden, so they are not in the dynamic symbol table;
// this looks them up by mangled name in the object's full symbol table, read from the file
// the loader mapped. A program that only needs the interface does not use this.
//
//   auto& argc = quon_test::library_object<std::atomic<long>>("_ZN4quon...4ARGCE");
#pragma once

namespace quon_test {

// The address of `mangled_name` inside the loaded libquonstd.so; writes a line to fd 2 and
// aborts when the object or the symbol cannot be found (a stripped object, a renamed
// symbol), so that a test never runs on a wrong address.
void* library_symbol(const char* mangled_name);

template <class T>
T& library_object(const char* mangled_name) {
  return *static_cast<T*>(library_symbol(mangled_name));
}

template <class F>
F* library_function(const char* mangled_name) {
  return reinterpret_cast<F*>(library_symbol(mangled_name));
}

}  // namespace quon_test

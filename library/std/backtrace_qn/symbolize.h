// Symbolisation: the symbols (function name, source file, line, column) of one code
// address, one per inlined call level, from the debugging information of the loaded
// object that holds the address, or from its symbol table when there is none.
//
// `resolve` is called with the backtrace lock held (std/sys/backtrace.h); everything it
// builds lives in one process-wide cache that only that lock guards. It never fails: any
// problem (unreadable file, corrupt data, an address outside every object) only yields
// fewer symbols. A `Symbol` and the bytes it points at are valid only inside the callback.
//
//   resolve(pc_minus_one, [](void* ctx, const Symbol& s) {
//     if (auto n = s.name_bytes()) print(*n);   if (auto l = s.lineno()) print(*l);
//   }, &state);
#pragma once

#include "core/option.h"
#include "core/slice.h"
#include "core/types.h"

namespace quon::std::backtrace_qn::symbolize {

// One symbol found for an address: a DWARF frame (address, optional name bytes, optional
// file/line/column) or a symbol-table hit (name bytes only).
class Symbol {
 public:
  // The raw (still mangled) name bytes, if any.
  Option<Slice<const u8>> name_bytes() const;
  // The source file bytes, line and column, if known.
  Option<Slice<const u8>> filename_raw() const;
  Option<u32> lineno() const;
  Option<u32> colno() const;
  // The address the symbol starts at (symbol-table hit) or the address asked for (DWARF).
  void* addr() const;

  static Symbol frame(void* addr, Option<Slice<const u8>> name, Option<Slice<const u8>> file,
                      Option<u32> line, Option<u32> column);
  static Symbol symtab(void* addr, Slice<const u8> name);

 private:
  void* addr_ = nullptr;
  Option<Slice<const u8>> name_;
  Option<Slice<const u8>> file_;
  Option<u32> line_;
  Option<u32> column_;
};

// Called with the backtrace lock held. `addr` is already one byte before a return
// address. `callback(ctx, symbol)` runs once per symbol, innermost inlined level first;
// the Symbol and the bytes it points at are valid only during the call. Never fails: a
// failure only yields fewer symbols (possibly none).
void resolve(void* addr, void (*callback)(void* ctx, const Symbol& symbol), void* ctx);

}  // namespace quon::std::backtrace_qn::symbolize

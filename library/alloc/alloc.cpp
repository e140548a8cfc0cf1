/*
 * Routes failed heap allocations to the error handler and obtains memory for boxed values, with a
 * fallback handler that reports the failed size by panicking.
 */
#include "alloc/alloc.h"

#include "core/fmt/format_args.h"
#include "core/fmt/num.h"
#include "core/panicking.h"

namespace quon::alloc::alloc {

namespace {
constexpr Str CT_ERROR_TEXT = Str::lit("allocation failed");
}

void handle_alloc_error(Layout layout) { __quon_alloc_error_handler(layout.size, layout.align); }

void ct_error() { core::panicking::panic(CT_ERROR_TEXT, QUON_HERE); }

void* exchange_malloc(usize size, usize align) {
  // Zero bytes must not be requested from __quon_alloc; with align 8 this returns address 8, which
  // is non-null and aligned but owns no memory.
  if (size == 0) return reinterpret_cast<void*>(align);
  void* p = __quon_alloc(size, align);
  if (p == nullptr) handle_alloc_error(Layout{size, align});
  return p;
}

}  // namespace quon::alloc::alloc

extern "C" void __rdl_alloc_error_handler(quon::usize size, quon::usize) {
  using namespace quon;
  namespace oom = quon::alloc::alloc;
  core::fmt::format_args::Args<oom::OOM_MESSAGE> message{
      core::fmt::format_args::arg(&size, &core::fmt::num::display_usize)};
  // A non-zero switch ends in panic_fmt, which does not return, so the non-unwinding panic below
  // needs no else.
  if (__quon_alloc_error_handler_should_panic_v2() != 0) {
    core::panicking::panic_fmt(message.get(), QUON_HERE);
  }
  core::panicking::panic_nounwind_fmt(message.get(), /*force_no_backtrace=*/false, QUON_HERE);
}

/*
 * Both conversions run the validator over the whole slice before handing back the same bytes, and
 * a failure returns the validator's error with no text.
 */
#include "core/str/converts.h"

#include "core/str/validations.h"

namespace quon::core::str::converts {

Result<Str, Utf8Error> from_utf8(Slice<const u8> v) {
  auto r = validations::run_utf8_validation(v.ptr, v.len);
  if (r.is_err()) return Err(r.err());
  return Ok(from_utf8_unchecked(v));
}

Result<Slice<u8>, Utf8Error> from_utf8_mut(Slice<u8> v) {
  auto r = validations::run_utf8_validation(v.ptr, v.len);
  if (r.is_err()) return Err(r.err());
  return Ok(v);
}

}  // namespace quon::core::str::converts

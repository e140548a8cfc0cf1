// A header whose inline code calls a function the library does not define, let alone
// export: the header link check must report it.
#pragma once

namespace quon::planted {
void not_exported();
inline void calls_it() { not_exported(); }
}  // namespace quon::planted

#!/usr/bin/env bash
# Checks the product's dynamic section: it depends on glibc and the unwinder only, has a
# SONAME, exports nothing outside the quon:: namespace but the C-ABI entry points (a
# coarse gate beside the exact list, compare_exports.sh), and runs no static constructors.
set -euo pipefail
lib=$1
fail=0

soname=$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ "$soname" == libquonstd.so.* ]] || { echo "unexpected SONAME '$soname'"; fail=1; }

needed=$(readelf -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | sort)
for n in $needed; do
  case "$n" in
    libc.so.6|libpthread.so.0|ld-linux.so.2|libgcc_s.so.1) ;;
    *) echo "unexpected NEEDED entry: $n"; fail=1 ;;
  esac
done
grep -qx libc.so.6 <<<"$needed" || { echo "libc.so.6 not NEEDED"; fail=1; }
grep -qx libgcc_s.so.1 <<<"$needed" || { echo "libgcc_s.so.1 not NEEDED"; fail=1; }

# Defined dynamic symbols (undefined ones are imports).
exports=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort -u)
count=0
while IFS= read -r sym; do
  [[ -z "$sym" ]] && continue
  count=$((count + 1))
  case "$sym" in
    __quon_*|quon_*|__rdl_alloc_error_handler) continue ;;
  esac
  demangled=$(c++filt "$sym")
  case "$demangled" in
    quon::*) ;;
    *) echo "unexpected export: $sym ($demangled)"; fail=1 ;;
  esac
done <<<"$exports"
[[ $count -gt 0 ]] || { echo "no exports at all"; fail=1; }

for c in __quon_alloc __quon_dealloc __quon_realloc __quon_alloc_zeroed; do
  grep -qx "$c" <<<"$exports" || { echo "missing C-ABI export $c"; fail=1; }
done
# Statics are constant-initialised and trivially destructible: no static constructors
# (the compiler's _GLOBAL__sub_I_ functions) and no registered static destructors.
ctors=$(nm "$lib" | grep '_GLOBAL__sub_I' || true)
[[ -z "$ctors" ]] || { echo "static constructors present: $ctors"; fail=1; }
atexit=$(nm -D --undefined-only "$lib" | grep '__cxa_atexit' || true)
[[ -z "$atexit" ]] || { echo "static destructors registered with __cxa_atexit"; fail=1; }

[[ $fail -eq 0 ]] && echo "exports ok: $count symbols; NEEDED: $(echo $needed)"
exit $fail

#!/usr/bin/env bash
# Checks the layer table on the compiled objects: a layer's objects may refer upwards (to a
# symbol that only a layer it may not use defines) through the documented C-ABI hooks only,
# such as `quon_begin_unwind` from `core` and the `__quon_alloc` family from `alloc`.
# `core_intrinsics` counts as part of `core`.
#
# usage: check_links.sh OBJECT_LIST_DIR [ALLOW_FILE]
# OBJECT_LIST_DIR holds <layer>.txt, the object files of each layer target, one a line.
# ALLOW_FILE lists known violations as "<layer>: <demangled symbol>" lines; an entry that no
# longer occurs fails the check.
set -euo pipefail
dir=${1:?usage: check_links.sh OBJECT_LIST_DIR [ALLOW_FILE]}
allow_file=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The C-ABI symbols compiled code and the lower layers call; defined above, called below.
hooks=" quon_begin_unwind quon_panic quon_eh_personality __quon_alloc __quon_dealloc
  __quon_realloc __quon_alloc_zeroed __quon_alloc_error_handler
  __quon_alloc_error_handler_should_panic_v2 __quon_no_alloc_shim_is_unstable_v2
  __rdl_alloc_error_handler __quon_start_panic __quon_panic_cleanup __quon_drop_panic
  __quon_foreign_exception __quon_abort "

layers="core core_intrinsics alloc std_sys panic_unwind std_detect quonc_demangle std"
# Layers whose symbols a layer may not refer to.
above() {
  case "$1" in
    core|core_intrinsics) echo "alloc std_sys panic_unwind std_detect quonc_demangle std" ;;
    alloc) echo "std_sys panic_unwind std_detect quonc_demangle std" ;;
    std_sys) echo "panic_unwind std_detect quonc_demangle std" ;;
    panic_unwind) echo "std_detect quonc_demangle std" ;;
    std_detect) echo "alloc std_sys panic_unwind quonc_demangle std" ;;
    quonc_demangle) echo "alloc std_sys panic_unwind std_detect std" ;;
    std) echo "" ;;
  esac
}

for l in $layers; do
  mapfile -t objs < "$dir/$l.txt"
  nm --defined-only "${objs[@]}" | awk 'NF == 3 && $2 ~ /[TDBRVWui]/ {print $3}' | sort -u > "$work/def_$l"
  nm --undefined-only "${objs[@]}" | awk '{print $NF}' | sort -u > "$work/und_$l"
done

violations=()
for l in $layers; do
  for h in $(above "$l"); do
    while IFS= read -r sym; do
      [[ -z "$sym" || "$hooks" == *" $sym "* || "$hooks" == *" $sym"$'\n'* ]] && continue
      # Defined in the layer's own folder too (an inline copy): not an upward reference.
      grep -qxF -- "$sym" "$work/def_$l" && continue
      violations+=("$l: $(c++filt -- "$sym")")
    done < <(comm -12 "$work/und_$l" "$work/def_$h")
  done
done

source "$(dirname "${BASH_SOURCE[0]}")/allow_list.sh"
judge_violations "$allow_file" whole "upward reference outside the C-ABI hooks" \
  "known upward reference" "${violations[@]}"
fail=$judged_failures
[[ $fail -eq 0 ]] && echo "layer links ok: ${#violations[@]} known upward reference(s)"
exit $fail

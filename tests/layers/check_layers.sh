#!/usr/bin/env bash
# Checks that the library's sources keep to the layer table (docs/ARCHITECTURE.md):
#  (a) a file includes headers of its own layer and the layers below it only:
#        core          core
#        alloc         core, alloc
#        std/sys       core, alloc, std/sys, and the I/O error headers std/io/error.h,
#                      std/io/error/*.h and the seek record std/io/seek.h
#        panic_unwind  core, alloc, std/sys, panic_unwind
#        std_detect    core, std_detect
#        quonc_demangle core, quonc_demangle
#        std           all of them
#  (b) outside std/sys, angle-bracket includes name only header-only C++ standard headers
#      (the list below); everything that reaches the OS or the C library lives in std/sys.
#
# usage: check_layers.sh LIBRARY_ROOT [ALLOW_FILE]
# ALLOW_FILE lists known violations, one "path: include" line each (as this script prints
# them); they are reported but do not fail the check. An entry that no longer occurs fails
# it, so the list shrinks as the violations are fixed.
set -euo pipefail
root=${1:?usage: check_layers.sh LIBRARY_ROOT [ALLOW_FILE]}
allow_file=${2:-}
root=${root%/}

standard_headers=" atomic bit cfloat climits compare concepts cstddef cstdint initializer_list
  limits new numbers ratio source_location type_traits utility version array tuple "

# The layer a path below the root belongs to, or "" when it is in no layer's folder.
layer_of() {
  case "$1" in
    core/*) echo core ;;
    alloc/*) echo alloc ;;
    std/sys/*) echo std_sys ;;
    panic_unwind/*) echo panic_unwind ;;
    std_detect/*) echo std_detect ;;
    quonc_demangle/*) echo quonc_demangle ;;
    std/*) echo std ;;
    *) echo "" ;;
  esac
}

# The layers a layer may include from.
may_use() {
  case "$1" in
    core) echo "core" ;;
    alloc) echo "core alloc" ;;
    std_sys) echo "core alloc std_sys" ;;
    panic_unwind) echo "core alloc std_sys panic_unwind" ;;
    std_detect) echo "core std_detect" ;;
    quonc_demangle) echo "core quonc_demangle" ;;
    std) echo "core alloc std_sys panic_unwind std_detect quonc_demangle std" ;;
  esac
}

# Collapses "a/b/../c" and "./" so that a file-relative include reads like a root one.
normalise() {
  local IFS=/ part out=()
  for part in $1; do
    case "$part" in
      ''|.) ;;
      ..) [[ ${#out[@]} -gt 0 ]] && unset 'out[${#out[@]}-1]' ;;
      *) out+=("$part") ;;
    esac
  done
  local joined="${out[*]}"
  echo "$joined"
}

violations=()
while IFS= read -r -d '' file; do
  rel=${file#"$root"/}
  layer=$(layer_of "$rel")
  if [[ -z "$layer" ]]; then
    violations+=("$rel: not inside a layer folder")
    continue
  fi
  allowed=" $(may_use "$layer") "
  dir=$(dirname "$rel")
  while IFS= read -r line; do
    if [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([^\"]+)\" ]]; then
      inc=${BASH_REMATCH[1]}
      target=$inc
      if [[ ! -e "$root/$inc" && -e "$root/$dir/$inc" ]]; then
        target=$(normalise "$dir/$inc")
      fi
      tlayer=$(layer_of "$target")
      # The I/O error type is what every OS wrapper returns: the one part of std that
      # std/sys builds (header only; the link check keeps its objects from calling up).
      # `SeekFrom` is what the descriptor and file seeks take, plain data like the error.
      if [[ "$layer" == std_sys && ( "$target" == std/io/error.h || "$target" == std/io/error/*.h ||
            "$target" == std/io/seek.h ) ]]; then
        continue
      fi
      if [[ -z "$tlayer" ]]; then
        violations+=("$rel: \"$inc\" (not a header of any layer)")
      elif [[ "$allowed" != *" $tlayer "* ]]; then
        violations+=("$rel: \"$inc\" ($layer may not include $tlayer)")
      fi
    elif [[ "$line" =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([^\>]+)\> ]]; then
      inc=${BASH_REMATCH[1]}
      [[ "$layer" == std_sys ]] && continue
      if [[ "$standard_headers" != *" $inc "* ]]; then
        violations+=("$rel: <$inc> (system header outside std/sys)")
      fi
    fi
  done < "$file"
done < <(find "$root" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.S' -o -name '*.inc' \) -print0 | sort -z)

source "$(dirname "${BASH_SOURCE[0]}")/allow_list.sh"
judge_violations "$allow_file" reason "layer violation" "known layer violation" "${violations[@]}"
fail=$judged_failures

[[ $fail -eq 0 ]] && echo "layers ok: ${#violations[@]} known violation(s)"
exit $fail

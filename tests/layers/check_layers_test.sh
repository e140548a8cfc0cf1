#!/usr/bin/env bash
# The layer check must fail on each kind of violation and accept what the layer table
# allows. Each case builds a small fake library tree, plants one include and runs the
# checker on it.
set -euo pipefail
checker=$(cd "$(dirname "$0")" && pwd)/check_layers.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A clean tree: one header and one source per layer, each including what it may.
make_tree() {
  local t=$1
  rm -rf "$t"; mkdir -p "$t"/{core/fmt,core/intrinsics,alloc,std/sys/pal,std/rt,panic_unwind,std_detect/detect,quonc_demangle}
  printf '#pragma once\n#include <cstddef>\n#include <atomic>\n' > "$t/core/types.h"
  printf '#include "core/types.h"\n#include <type_traits>\n' > "$t/core/fmt/write.cpp"
  printf '#include "core/intrinsics/eh_frame.inc"\n' > "$t/core/intrinsics/catch.S"
  printf '\n' > "$t/core/intrinsics/eh_frame.inc"
  printf '#pragma once\n#include "core/types.h"\n' > "$t/alloc/vec.h"
  printf '#pragma once\n#include "alloc/vec.h"\n#include <unistd.h>\n#include <sys/mman.h>\n' > "$t/std/sys/pal/os.h"
  printf '#include "os.h"\n#include "../../../core/types.h"\n' > "$t/std/sys/pal/os.cpp"
  printf '#pragma once\n#include "std/sys/pal/os.h"\n#include "alloc/vec.h"\n' > "$t/panic_unwind/exception.h"
  printf '#pragma once\n#include "panic_unwind/exception.h"\n#include "std/sys/pal/os.h"\n' > "$t/std/rt/fatal.h"
  printf '#include "std/rt/fatal.h"\n#  include <utility>\n' > "$t/std/rt/fatal.cpp"
  printf '#pragma once\n#include "core/types.h"\n#include <atomic>\n' > "$t/std_detect/detect/cache.h"
  printf '#pragma once\n#include "core/types.h"\n#include <type_traits>\n' > "$t/quonc_demangle/v0.h"
}

fails=0
cases=0
check() {  # check NAME EXPECT(pass|fail) FILE LINE [ALLOW_LINE]
  local name=$1 expect=$2 file=$3 line=$4 allow=${5-}
  local t="$work/$name"
  make_tree "$t"
  [[ -n "$file" ]] && { mkdir -p "$(dirname "$t/$file")"; printf '%s\n' "$line" >> "$t/$file"; }
  local args=("$t")
  if [[ -n "$allow" ]]; then printf '%s\n' "$allow" > "$work/$name.allow"; args+=("$work/$name.allow"); fi
  local out rc=0
  out=$(bash "$checker" "${args[@]}" 2>&1) || rc=$?
  cases=$((cases + 1))
  # A failure must be the planted one (or the stale entry), not some other complaint.
  local reason="layer violation: $file"
  [[ -z "$file" ]] && reason="stale entry"
  if [[ $expect == pass && $rc -ne 0 ]] ||
     [[ $expect == fail && ( $rc -eq 0 || "$out" != *"$reason"* ) ]]; then
    echo "FAIL $name: expected $expect, checker said (exit $rc):"; echo "$out"; fails=$((fails + 1))
  else
    echo "ok   $name"
  fi
}

check clean_tree                 pass ""                     ""
check core_includes_alloc        fail core/fmt/write.cpp     '#include "alloc/vec.h"'
check core_includes_std_sys      fail core/types.h           '#include "std/sys/pal/os.h"'
check intrinsics_include_std     fail core/intrinsics/catch.S '#include "std/rt/fatal.h"'
check alloc_includes_std         fail alloc/vec.h            '#include "std/rt/fatal.h"'
check alloc_includes_unwind      fail alloc/vec.h            '#include "panic_unwind/exception.h"'
check sys_includes_std           fail std/sys/pal/os.cpp     '#include "std/rt/fatal.h"'
check sys_relative_up_to_std     fail std/sys/pal/os.cpp     '#include "../../rt/fatal.h"'
check sys_includes_io_error      pass std/sys/pal/os.cpp     '#include "std/io/error.h"'
check sys_includes_io_seek       pass std/sys/pal/os.cpp     '#include "std/io/seek.h"'
check sys_includes_other_io      fail std/sys/pal/os.cpp     '#include "std/io/copy.h"'
check sys_includes_panic_unwind  fail std/sys/pal/os.cpp     '#include "panic_unwind/exception.h"'
check unwind_includes_std        fail panic_unwind/exception.h '#include "std/rt/fatal.h"'
check unknown_header             fail std/rt/fatal.cpp       '#include "nowhere/thing.h"'
check os_header_in_core          fail core/types.h           '#include <unistd.h>'
check c_header_in_alloc          fail alloc/vec.h            '#include <string.h>'
check cxx_runtime_header_in_std  fail std/rt/fatal.cpp       '#include <cstdio>'
check os_header_in_unwind        fail panic_unwind/exception.h '# include <unwind.h>'
check os_header_in_std_sys       pass std/sys/pal/os.cpp     '#include <linux/futex.h>'
check std_uses_every_layer       pass std/rt/fatal.cpp       '#include "core/types.h"'
check std_uses_std_detect        pass std/rt/fatal.cpp       '#include "std_detect/detect/cache.h"'
check core_includes_std_detect   fail core/types.h           '#include "std_detect/detect/cache.h"'
check std_detect_includes_alloc  fail std_detect/detect/cache.h '#include "alloc/vec.h"'
check std_detect_includes_sys    fail std_detect/detect/cache.h '#include "std/sys/pal/os.h"'
check os_header_in_std_detect    fail std_detect/detect/cache.h '#include <cpuid.h>'
check std_uses_demangle          pass std/rt/fatal.cpp       '#include "quonc_demangle/v0.h"'
check core_includes_demangle     fail core/types.h           '#include "quonc_demangle/v0.h"'
check demangle_includes_alloc    fail quonc_demangle/v0.h    '#include "alloc/vec.h"'
check demangle_includes_sys      fail quonc_demangle/v0.h    '#include "std/sys/pal/os.h"'
check source_outside_layers      fail misc/extra.cpp         '#include "core/types.h"'
check known_violation_allowed    pass core/types.h           '#include "alloc/vec.h"' 'core/types.h: "alloc/vec.h"'
check other_violation_not_hidden fail core/types.h           '#include "alloc/vec.h"' 'core/types.h: "std/rt/fatal.h"'
check stale_allow_entry          fail ""                     ""                        'core/types.h: "alloc/vec.h"'

echo "$((cases - fails)) passed, $fails failed"
[[ $fails -eq 0 ]]

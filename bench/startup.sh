#!/usr/bin/env bash
# Start-up cost of a program that enters through the library, beside a C hello-world:
# the median of many paired whole-process runs. Then what the difference is made of, each
# piece as the ratio of a peer that adds just that piece to one that lacks it (medians of
# paired runs too, with the median minor page faults of both):
#   - the objects the library needs, one at a time beside the plain C program: the
#     unwinder's library, the thread library (an empty stub on current glibc), and the
#     loader's search of the library's folder (the program's run path);
#   - the library's own loading: C with the library loaded but never entered, beside C with
#     those three pieces and no library (mapping it, its relocations and lookups);
#   - start-up: the main thread's stack query of the stack-overflow set-up (the same C
#     library calls, made by the C program with the library loaded), then the other steps.
# Before those, the goal table: the library installed into a prefix and found through the
# loader's cache, against a C program that loads only what the library needs (the floor), a
# C++ iostream hello-world and the plain C one, and the floor against itself opening the
# kernel's mapping list (the kernel's charge for the file the main thread's stack range is
# read from, which no exact answer avoids). Last, the loader's view: the objects it maps,
# the library's relocations and imports, its own statistics, and the system calls of each
# process.
#
#   bench/startup.sh [BUILD_DIR] [ROUNDS]
#   ratio quon/c startup: 1.40
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-${QUON_BUILD_DIR:-$root/build}}" && pwd)
rounds=${2:-400}
dir=$build/bench/startup
quon=$dir/hello_quon peer=$dir/hello_c

"$dir/runner" "$rounds" "$quon" "$peer"

# The goal table: the library installed into a prefix and found, like everything else,
# through the loader's cache, with no run path (the run path's own search is the loader's
# cost, not the library's). The cache is a private one: ldconfig writes it beside the
# prefix, and a private mount namespace lays it over the system's for the runs alone. The
# floor is a C hello-world that loads the two objects the library needs.
goal_runs() {
  echo "found: $(LD_TRACE_LOADED_OBJECTS=1 "$dir/installed_quon" |
    awk '$1 ~ /libquonstd/ {print $3}')"
  "$dir/runner" "$rounds" "$dir/installed_quon" "$dir/installed_floor" \
    "quon/floor startup (the library's own loading and start-up)" | tail -1
  "$dir/runner" "$rounds" "$dir/installed_quon" "$dir/installed_cxx" \
    "quon/c++ startup (libstdc++, iostream)" | tail -1
  "$dir/runner" "$rounds" "$dir/installed_quon" "$dir/installed_c" \
    "quon/c startup (installed; shown, not a goal)" | tail -1
  "$dir/runner" "$rounds" "$dir/installed_floor" "$dir/installed_cxx" \
    "floor/c++ startup (the least the quon/c++ ratio can be)" | tail -1
  "$dir/runner" "$rounds" "$dir/installed_floor_maps" "$dir/installed_floor" \
    "floor opening /proc/self/maps/floor startup (the kernel's share of the stack range)" | tail -1
}
goal_table() {
  local prefix=$dir/prefix real
  real=$(readlink -f "$build/library/libquonstd.so")
  rm -rf "$prefix" && mkdir -p "$prefix/lib"
  cp "$real" "$prefix/lib/"
  ln -s "$(basename "$real")" \
    "$prefix/lib/$(readelf -dW "$real" | sed -n 's/.*soname: \[\(.*\)\]/\1/p')"
  { echo "$prefix/lib"; cat /etc/ld.so.conf; } >"$prefix/ld.so.conf"
  if [[ $(id -u) == 0 ]] && unshare -m true 2>/dev/null &&
     ldconfig -X -C "$prefix/ld.so.cache" -f "$prefix/ld.so.conf" 2>/dev/null; then
    echo "--- goal table (installed, found through the loader's cache;" \
         "goals: floor <= 1.15, c++ <= 0.80)"
    unshare -m bash -c "mount --bind \"\$1\" /etc/ld.so.cache && dir='$dir' rounds=$rounds &&
      $(declare -f goal_runs) && goal_runs" \
      - "$prefix/ld.so.cache"
  else
    echo "--- goal table through LD_LIBRARY_PATH (no private loader cache here: needs root" \
         "and a mount namespace), so each program pays the path search"
    LD_LIBRARY_PATH=$prefix/lib goal_runs
  fi
}
goal_table
# PROGRAM PEER LABEL: the ratio line, with both programs' median minor faults.
piece() {
  "$dir/runner" "$rounds" "$dir/$1" "$dir/$2" "$3" |
    awk -v a="$1" -v b="$2" '
      /^minor faults/ {n = split($0, f, /[:,] /); fa = f[2]; fb = f[4]}
      /^ratio/ {printf "%-72s faults %s %s, %s %s\n", $0, a, fa, b, fb}'
}
echo "--- where it goes"
piece hello_c_unwinder hello_c "c with libgcc_s loaded/c"
piece hello_c_pthread hello_c "c with libpthread.so.0 loaded/c"
piece hello_c_run_path hello_c "c with the library's run path/c"
piece hello_c_deps hello_c "c with all three/c"
piece hello_c_loaded hello_c "c with libquonstd loaded/c"
piece hello_c_loaded hello_c_deps "c with libquonstd loaded/c with all three (its own loading)"
piece hello_c_stack_query hello_c_loaded "c with libquonstd loaded and the stack query/c with libquonstd loaded"
piece hello_quon hello_c_stack_query "quon/c with libquonstd loaded and the query (the other steps)"
piece hello_quon hello_c_loaded "quon/c with libquonstd loaded (all start-up steps)"

echo "--- objects loaded (besides the program and the loader)"
for p in "$quon" "$peer"; do
  echo "$(basename "$p"): $(LD_TRACE_LOADED_OBJECTS=1 "$p" | awk '$1 !~ /linux-gate|ld-linux/ {print $1}' | tr '\n' ' ')"
done
lib=$build/library/libquonstd.so
# Symbol relocations are the loader's lookups (all bound at load: -z now, and -fno-plt
# sends every call of an import through its GOT slot): the imports, and the library's own
# exported data, which stays preemptible. Weak imports that nothing defines are the
# lookups that search every object in vain.
relocs=$(readelf -rW "$lib")
defined=$(nm -D --defined-only "$lib" | awk '{print $3}' | sort -u)
bound=$(awk '/R_386_GLOB_DAT|R_386_TLS_DTPMOD32|R_386_TLS_DTPOFF32/ && NF >= 5 {print $5}' <<<"$relocs" |
  sed 's/@.*//' | sort)
own=$(comm -12 <(uniq <<<"$bound") <(echo "$defined") | wc -l)
echo "--- libquonstd.so: $(wc -l <<<"$defined") exported symbols;" \
     "relocations: $(awk '/R_386_/ {print $3}' <<<"$relocs" | sort | uniq -c | tr -s ' ' | tr '\n' ',')"
echo "  symbols bound at load: $(uniq <<<"$bound" | wc -l) ($own of them the library's own data);" \
     "imports $(nm -D --undefined-only "$lib" | wc -l), weak $(nm -D --undefined-only "$lib" | awk '$1 ~ /^[wv]$/' | wc -l)"
segments=0 mapped=0
for size in $(readelf -lW "$lib" | awk '$1 == "LOAD" {print $6}'); do
  segments=$((segments + 1)) mapped=$((mapped + size))
done
echo "  mapped: $segments segments, $((mapped / 1024)) KiB"
echo "--- dynamic loader statistics"
for p in "$quon" "$peer"; do
  echo "$(basename "$p"):"
  LD_DEBUG=statistics "$p" 2>&1 >/dev/null |
    sed -n 's/^ *[0-9]*:[[:space:]]*//; /total startup time\|time needed\|number of relocations:\|relative relocations/p' |
    sed 's/^/  /'
done
if command -v strace >/dev/null; then
  echo "--- system calls"
  for p in "$quon" "$peer" "$dir/hello_c_stack_query" "$dir/hello_c_loaded"; do
    # The last "total" row is the 32-bit process's: calls, then errors when there are any.
    read -r total failed < <(strace -f -c -o /dev/stdout "$p" 2>/dev/null |
      awk '$NF == "total" {t = $4; f = NF == 6 ? $5 : 0} END {print t, f}')
    echo "$(basename "$p"): $total calls, $failed failed"
  done
fi

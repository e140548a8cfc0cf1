#!/usr/bin/env bash
# Start-up cost of a program that enters through the library, beside a C hello-world:
# the median of many paired whole-process runs. Then what the difference is made of:
# the same C program with only the unwinder's library loaded, with this library loaded but
# never entered (so the start-up steps are the last ratio), the objects the loader maps,
# its relocation work and the system calls of each process.
#
#   bench/startup.sh [BUILD_DIR] [ROUNDS]
#   ratio quon/c startup: 1.40
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-${QUON_BUILD_DIR:-$root/build}}
rounds=${2:-400}
dir=$build/bench/startup
quon=$dir/hello_quon peer=$dir/hello_c

"$dir/runner" "$rounds" "$quon" "$peer"
echo "--- where it goes"
"$dir/runner" "$rounds" "$dir/hello_c_unwinder" "$peer" "c with libgcc_s loaded/c" | tail -1
"$dir/runner" "$rounds" "$dir/hello_c_loaded" "$peer" "c with libquonstd loaded/c" | tail -1
"$dir/runner" "$rounds" "$quon" "$dir/hello_c_loaded" "quon/c with libquonstd loaded (start-up steps)" | tail -1

echo "--- objects loaded (besides the program and the loader)"
for p in "$quon" "$peer"; do
  echo "$(basename "$p"): $(LD_TRACE_LOADED_OBJECTS=1 "$p" | awk '$1 !~ /linux-gate|ld-linux/ {print $1}' | tr '\n' ' ')"
done
lib=$build/library/libquonstd.so
echo "--- libquonstd.so: $(nm -D --defined-only "$lib" | wc -l) exported symbols;" \
     "relocations: $(readelf -rW "$lib" | awk '/R_386_/ {print $3}' | sort | uniq -c | tr -s ' ' | tr '\n' ',')"
echo "--- dynamic loader statistics"
for p in "$quon" "$peer"; do
  echo "$(basename "$p"):"
  LD_DEBUG=statistics "$p" 2>&1 >/dev/null |
    sed -n 's/^ *[0-9]*:[[:space:]]*//; /total startup time\|time needed\|number of relocations:\|relative relocations/p' |
    sed 's/^/  /'
done
if command -v strace >/dev/null; then
  echo "--- system calls"
  for p in "$quon" "$peer"; do
    # The last "total" row is the 32-bit process's: calls, then errors when there are any.
    read -r total failed < <(strace -f -c -o /dev/stdout "$p" 2>/dev/null |
      awk '$NF == "total" {t = $4; f = NF == 6 ? $5 : 0} END {print t, f}')
    echo "$(basename "$p"): $total calls, $failed failed"
  done
fi

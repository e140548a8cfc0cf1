#!/usr/bin/env bash
# Installs the build into a temporary prefix, moves the prefix elsewhere (the package
# must describe itself relative to where it lies), checks the layout, then builds the
# outside program against it twice, through pkg-config and through find_package(QuonStd)
# in a CMake project configured without any toolchain file, and runs both.
#
# CXX is the program's compiler, which need not be the library's: any supported one (g++
# 12, clang 14 or later). One that is not installed skips the test (exit 77) with the reason.
#
#   install_test.sh BUILD_DIR OUTSIDE_CPP CXX GENERATOR MAKE_PROGRAM
set -euo pipefail
build=$1 outside=$2 cxx=$3 generator=$4 make_program=$5
if ! command -v "$cxx" >/dev/null; then
  echo "SKIP: $cxx is not installed (scripts/install-deps.sh installs it)"
  exit 77
fi
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail=0
bad() { echo "FAIL: $*"; fail=1; }

cmake --install "$build" --prefix "$tmp/staged" >/dev/null
mv "$tmp/staged" "$tmp/prefix"
prefix=$tmp/prefix
libdir=$(dirname "$(find "$prefix" -name libquonstd.so -print -quit)")
[[ -d "$libdir" ]] || { echo "FAIL: no libquonstd.so installed"; exit 1; }

# The shared object by its SONAME, the linker's name pointing at it, the real file last.
[[ -L "$libdir/libquonstd.so" ]] || bad "libquonstd.so is not a symbolic link"
[[ $(readlink "$libdir/libquonstd.so") == libquonstd.so.0 ]] ||
  bad "libquonstd.so points at $(readlink "$libdir/libquonstd.so")"
[[ -L "$libdir/libquonstd.so.0" && -f "$(readlink -f "$libdir/libquonstd.so.0")" ]] ||
  bad "libquonstd.so.0 is not a link to the installed object"
soname=$(readelf -d "$libdir/libquonstd.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[[ $soname == libquonstd.so.0 ]] || bad "SONAME is '$soname'"

# Every library header by its path under library/, and the entry header beside them.
while IFS= read -r h; do
  [[ -f "$prefix/include/quon/$h" ]] || bad "header $h not installed"
done < <(cd "$source_dir/library" && find . -name '*.h' | sed 's|^\./||')
[[ -f "$prefix/include/quon/quon_main.h" ]] || bad "quon_main.h not installed"
extra=$(find "$prefix/include" -type f ! -name '*.h')
[[ -z "$extra" ]] || bad "not headers: $extra"

# Nothing in the package may still point into the build or source tree.
if grep -rl -e "$source_dir" -e "$build" "$libdir/pkgconfig" "$libdir/cmake" >/dev/null; then
  bad "package files name the build or source tree"
fi

expected='[  100|100 | caught ] outside'
check_run() {  # how, program
  local out status=0
  out=$("$2" 2>"$tmp/$1.err") || status=$?
  [[ $status -eq 0 ]] || bad "$1: program exited with $status: $(cat "$tmp/$1.err")"
  [[ "$out" == "$expected" ]] || bad "$1: printed '$out', expected '$expected'"
  grep -q "panicked at .*outside.cpp" "$tmp/$1.err" || bad "$1: no panic report on stderr"
  local class
  class=$(readelf -h "$2" | sed -n 's/.*Class: *//p')
  [[ $class == ELF32 ]] || bad "$1: program is $class"
}

# 1. pkg-config: the flags come from quonstd.pc alone.
mkdir "$tmp/pc"
cp "$outside" "$tmp/pc/outside.cpp"
flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs quonstd)
(cd "$tmp/pc" && "$cxx" outside.cpp -o outside $flags -Wall -Wextra -Werror -Wl,-rpath,"$libdir") ||
  bad "pkg-config: build failed"
[[ -x "$tmp/pc/outside" ]] && check_run pkg-config "$tmp/pc/outside"

# 2. CMake: a project that knows nothing but find_package(QuonStd); the imported target
#    brings -m32 and the rest, so the project is configured as for the host.
mkdir "$tmp/cm"
cp "$outside" "$tmp/cm/outside.cpp"
cat >"$tmp/cm/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(outside LANGUAGES CXX)
find_package(QuonStd 0.1 REQUIRED)
add_executable(outside outside.cpp)
target_link_libraries(outside PRIVATE QuonStd::quonstd)
CMAKE
if cmake -S "$tmp/cm" -B "$tmp/cm/build" -G "$generator" -DCMAKE_MAKE_PROGRAM="$make_program" \
     -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$prefix" >"$tmp/cm.log" 2>&1 &&
   cmake --build "$tmp/cm/build" >>"$tmp/cm.log" 2>&1; then
  check_run find_package "$tmp/cm/build/outside"
else
  cat "$tmp/cm.log"
  bad "find_package: configure or build failed"
fi

[[ $fail -eq 0 ]] && echo "installed package builds and runs both ways with $cxx"
exit $fail

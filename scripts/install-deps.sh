#!/usr/bin/env bash
# Installs what building and testing the library needs on a Debian 12 x86-64 machine.
# Skips whatever is already present.
#
#   install-deps.sh [group...]
#
# The base group is always installed: the multilib compiler, CMake, Ninja, and the i386
# builds of GoogleTest, Google Benchmark and {fmt} (the benchmark peer), the float-text
# peers (double-conversion, and fast_float, which is headers only), the inflate peer (the
# i386 zlib, for the symbolisation benchmark only), the DWARF compressor the symbolisation
# tests use for supplementary files (they skip without it), pkg-config for the install
# tests, clang 14 for the install tests that build outside programs with a second
# compiler, and gdb for the debugger printers' test. Optional groups:
#   fuzz      clang 16 and its runtimes (libFuzzer, ASan and UBSan for i386): scripts/fuzz.sh
#             and the fuzz.smoke test that scripts/test.sh runs
#   sanitize  g++'s 32-bit ASan and UBSan runtimes: scripts/sanitize.sh
#   valgrind  valgrind (memcheck, DRD): scripts/valgrind.sh, scripts/races.sh
#   races     the x86-64 compiler and its ThreadSanitizer runtime: scripts/races.sh
set -euo pipefail

need_arch=0
dpkg --print-foreign-architectures | grep -x i386 >/dev/null || need_arch=1

pkgs=(g++-multilib cmake ninja-build python3 libgtest-dev:i386 libgmock-dev:i386
      libbenchmark-dev:i386 libfmt-dev:i386 libdouble-conversion-dev:i386 libfast-float-dev
      zlib1g-dev:i386 dwz binutils pkgconf clang-14 gdb)
for group in "$@"; do
  case "$group" in
    base) ;;
    fuzz) pkgs+=(clang-16 libclang-rt-16-dev) ;;
    sanitize) pkgs+=(lib32asan8 lib32ubsan1) ;;
    valgrind) pkgs+=(valgrind libc6-dbg:i386) ;;
    races) pkgs+=(g++ libtsan2 valgrind libc6-dbg:i386) ;;
    *) echo "install-deps: unknown group '$group' (base, fuzz, sanitize, valgrind, races)" >&2
       exit 2 ;;
  esac
done

missing=()
for p in "${pkgs[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done

if [[ $need_arch -eq 0 && ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

if [[ $(id -u) -ne 0 ]]; then
  echo "install-deps: missing packages: ${missing[*]}" >&2
  [[ $need_arch -eq 1 ]] && echo "install-deps: the i386 architecture is not enabled" >&2
  echo "install-deps: run this script as root (or install them by hand) and try again" >&2
  exit 1
fi

echo "install-deps: installing ${missing[*]}" >&2
[[ $need_arch -eq 1 ]] && dpkg --add-architecture i386
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null

#!/usr/bin/env bash
# Checks that the library built on this machine loads and runs on an older glibc: makes a
# Debian i386 root (Debian 11, glibc 2.31, unless a suite is given) from the Debian package
# registry with debootstrap, copies the built shared object into it, and runs every
# example program there, comparing its output and exit status with a run on this machine.
#
#   sudo bash scripts/check-old-glibc.sh            # Debian 11 "bullseye"
#   sudo bash scripts/check-old-glibc.sh SUITE      # another Debian suite
#
# Needs root (debootstrap, chroot) and the Debian registry; not part of CI. The root is
# made once and kept in $QUON_OLD_ROOT (default /var/tmp/quon-roots/SUITE-i386); the
# mirror is $QUON_DEBIAN_MIRROR (default http://deb.debian.org/debian).
#
# The examples are compiled here, against this machine's headers, but linked inside the
# root by that system's own toolchain: an executable's start-up code comes from the C
# library it is linked against, and this machine's would need a newer glibc by itself.
# The library is used exactly as built here.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUON_BUILD_DIR:-$root/build}
suite=${1:-bullseye}
old_root=${QUON_OLD_ROOT:-/var/tmp/quon-roots/$suite-i386}
mirror=${QUON_DEBIAN_MIRROR:-http://deb.debian.org/debian}

[[ $(id -u) -eq 0 ]] || { echo "check-old-glibc: run as root (debootstrap, chroot)" >&2; exit 1; }
if ! command -v debootstrap >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq debootstrap >/dev/null
fi

bash "$root/scripts/build.sh" --target quonstd

if [[ ! -x "$old_root/usr/bin/g++" ]]; then
  echo "check-old-glibc: making the $suite i386 root in $old_root" >&2
  rm -rf "$old_root.partial"
  mkdir -p "$(dirname "$old_root")"
  debootstrap --arch=i386 --variant=minbase --include=g++,binutils \
    "$suite" "$old_root.partial" "$mirror" >&2
  rm -rf "$old_root"
  mv "$old_root.partial" "$old_root"
fi

inside=/opt/quon
rm -rf "$old_root$inside"
mkdir -p "$old_root$inside/lib" "$old_root$inside/examples"
cp -P "$build"/library/libquonstd.so* "$old_root$inside/lib/"

glibc=$(chroot "$old_root" /usr/bin/ldd --version | sed -n 1p)
echo "check-old-glibc: $suite i386: $glibc"

# The thread id in panic reports differs from run to run.
normalise() { sed -E "s/^thread '([^']*)' \([0-9]+\)/thread '\1' (TID)/"; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fails=0
count=0
for src in "$root"/examples/*.cpp; do
  name=$(basename "$src" .cpp)
  count=$((count + 1))
  g++ -m32 -msse2 -mfpmath=sse -O2 -std=c++20 -fPIE -I"$root/support" -I"$root/library" \
    -c "$src" -o "$old_root$inside/examples/$name.o"
  chroot "$old_root" g++ -pie -o "$inside/examples/$name" "$inside/examples/$name.o" \
    -L"$inside/lib" -lquonstd -Wl,-rpath,"$inside/lib"
  g++ -m32 -pie -o "$work/$name" "$old_root$inside/examples/$name.o" \
    -L"$build/library" -lquonstd -Wl,-rpath,"$build/library"

  set +e
  "$work/$name" >"$work/$name.here.out" 2>"$work/$name.here.err"; here=$?
  chroot "$old_root" "$inside/examples/$name" >"$work/$name.there.out" 2>"$work/$name.there.err"
  there=$?
  set -e
  if [[ $here -ne $there ]] ||
     ! cmp -s "$work/$name.here.out" "$work/$name.there.out" ||
     ! diff <(normalise <"$work/$name.here.err") <(normalise <"$work/$name.there.err") >/dev/null; then
    echo "FAILED: $name (exit $there there, $here here)"
    diff <(cat "$work/$name.here.out"; normalise <"$work/$name.here.err") \
         <(cat "$work/$name.there.out"; normalise <"$work/$name.there.err") | head -20 || true
    fails=$((fails + 1))
  else
    echo "ok: $name (exit $there, $(wc -c <"$work/$name.there.out") bytes out, $(wc -c <"$work/$name.there.err") bytes err)"
  fi
done
echo "check-old-glibc: $((count - fails)) of $count examples ran alike on $suite"
exit $(( fails > 0 ))

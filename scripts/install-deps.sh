#!/usr/bin/env bash
# Installs what the project needs on a Debian machine: the native compilers and libraries,
# the mingw-w64 cross compiler, Wine (32-bit) for the Windows tests, GoogleTest sources,
# Google Benchmark and clang. Installs only what is missing; as root with apt-get, otherwise
# it prints the commands to run and stops with an error.
set -euo pipefail

packages=(g++ make cmake googletest libbenchmark-dev clang g++-mingw-w64-i686-posix wine wine32:i386)

installed() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
need_i386=no
dpkg --print-foreign-architectures | grep -qx i386 || need_i386=yes

if [ ${#missing[@]} -eq 0 ] && [ "$need_i386" = no ]; then
  echo "install-deps: every package is present (${packages[*]})"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  {
    echo "install-deps: missing: ${missing[*]:-none}$([ "$need_i386" = yes ] && echo ' (and the i386 architecture)')"
    echo "install-deps: not root, so nothing was installed. Run as root:"
    [ "$need_i386" = yes ] && echo "    dpkg --add-architecture i386"
    echo "    apt-get update"
    echo "    DEBIAN_FRONTEND=noninteractive apt-get install -y ${missing[*]}"
  } >&2
  exit 1
fi

if [ "$need_i386" = yes ]; then
  echo "install-deps: adding the i386 architecture (for wine32)"
  dpkg --add-architecture i386
fi
echo "install-deps: installing ${missing[*]:-nothing}"
apt-get update
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
fi

# What the builds call, checked after installing.
for tool in g++ cmake clang i686-w64-mingw32-g++-posix wine wineserver wineboot; do
  command -v "$tool" >/dev/null || { echo "install-deps: $tool is still missing after installing" >&2; exit 1; }
done
[ -f /usr/src/googletest/CMakeLists.txt ] ||
  { echo "install-deps: GoogleTest sources missing in /usr/src/googletest after installing" >&2; exit 1; }
echo "install-deps: done"

#!/usr/bin/env bash
# Installs what the project needs on a Debian machine: the native compilers and libraries,
# the mingw-w64 cross compiler, Wine (32-bit) for the Windows tests, GoogleTest sources,
# Google Benchmark, clang with libFuzzer, and the command line's libraries (argument parsing,
# JSON, the case file's schema validator, drawing) and valgrind for bench/run-instructions.sh. Installs only what is missing; as root
# with apt-get, otherwise it prints the commands to run and stops with an error. With --native
# only what the native build needs.
set -euo pipefail

native_packages=(g++ make cmake pkg-config googletest libbenchmark-dev libcli11-dev nlohmann-json3-dev rapidjson-dev libcairo2-dev valgrind)
windows_packages=(clang libclang-rt-14-dev g++-mingw-w64-i686-posix wine wine32:i386)
mode="${1:-all}"
case "$mode" in
  --native) packages=("${native_packages[@]}") ;;
  all) packages=("${native_packages[@]}" "${windows_packages[@]}") ;;
  *) echo "install-deps: unknown option '$mode'; use --native or nothing" >&2; exit 2 ;;
esac

installed() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done
need_i386=no
if [ "$mode" = all ]; then
  dpkg --print-foreign-architectures | grep -qx i386 || need_i386=yes
fi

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
tools=(g++ cmake pkg-config)
[ "$mode" = all ] && tools+=(clang i686-w64-mingw32-g++-posix wine wineserver wineboot)
for tool in "${tools[@]}"; do
  command -v "$tool" >/dev/null || { echo "install-deps: $tool is still missing after installing" >&2; exit 1; }
done
[ -f /usr/src/googletest/CMakeLists.txt ] ||
  { echo "install-deps: GoogleTest sources missing in /usr/src/googletest after installing" >&2; exit 1; }
echo "install-deps: done"

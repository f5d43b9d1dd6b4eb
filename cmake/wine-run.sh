#!/bin/sh
# Runs a Windows program under Wine, headless and quiet. "--boot" creates the prefix.
: "${WINEPREFIX:=${TMPDIR:-/tmp}/wineprefix-$(id -u)}"
export WINEPREFIX WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [ "${1:-}" = "--boot" ]; then
  # Services started here must not inherit ctest's output pipes, or ctest waits for them.
  exec wineboot --init </dev/null >/dev/null 2>&1
fi
exec wine "$@"

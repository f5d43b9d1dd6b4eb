#!/bin/sh
# Runs a Windows program under Wine, headless and quiet. "--boot" creates the prefix.
#
# A Windows program's own failures (a failed test, an unhandled exception) come back as its
# exit code. Wine itself, on a loaded machine, now and then dies of SIGSEGV while a process
# shuts down, after the program has finished; such a run, and only such a run, is made once
# more, and the first death is reported on stderr so that it stays visible in the log.
# Only 139 (128 + SIGSEGV) counts: an unhandled floating-point or integer exception leaves
# the low byte of its code (0xC000008E gives 142, 0xC0000094 gives 148), which must fail.
: "${WINEPREFIX:=${TMPDIR:-/tmp}/wineprefix-$(id -u)}"
export WINEPREFIX WINEDEBUG="${WINEDEBUG:--all}" WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
if [ "${1:-}" = "--boot" ]; then
  # Services started here must not inherit ctest's output pipes, or ctest waits for them.
  exec wineboot --init </dev/null >/dev/null 2>&1
fi
wine "$@"
status=$?
if [ "$status" -eq 139 ]; then
  echo "wine-run: Wine died of SIGSEGV running $1; running it once more" >&2
  wine "$@"
  status=$?
fi
exit "$status"

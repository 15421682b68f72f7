#!/usr/bin/env bash
# Installs what is missing, builds the two programs, and starts Tallyvane
# Journal. The programs are built in a folder of their own, without the tests
# and benchmarks, which take far longer to build than the programs.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
build=build/run
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTALLYVANE_TESTS=OFF -DTALLYVANE_BENCH=OFF -DTALLYVANE_FUZZ=OFF >/dev/null
cmake --build "$build" -j"$(nproc)"
if [[ -x "$build/app/qt/tallyvane-journal" ]]; then
  if [[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]]; then
    exec "$build/app/qt/tallyvane-journal"
  fi
  echo "No display to open the window on; showing the journal as text instead." >&2
fi
exec "$build/cli/tallyvane-report" "$@"

#!/usr/bin/env bash
# scripts/run.sh as on a fresh checkout: it configures a build folder of its
# own with the tests and benchmarks turned off, builds that folder, and starts
# the program built there. The script runs against stand-ins for deps.sh,
# cmake and the programs, which note what they were asked, so the check takes
# no time.
# Usage: run-script-test.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/checkout/scripts" "$work/bin"
cp "$source_dir/scripts/run.sh" "$work/checkout/scripts/run.sh"
cat >"$work/checkout/scripts/deps.sh" <<'EOF'
#!/usr/bin/env bash
echo "deps $*" >>"$LOG"
EOF
cat >"$work/bin/cmake" <<'EOF'
#!/usr/bin/env bash
echo "cmake $*" >>"$LOG"
# A build leaves the command-line tool in the folder it built.
if [[ "$1" == "--build" ]]; then
  mkdir -p "$2/cli"
  printf '#!/bin/sh\necho "report $*" >>"$LOG"\n' >"$2/cli/tallyvane-report"
  chmod +x "$2/cli/tallyvane-report"
fi
EOF
chmod +x "$work/checkout/scripts/run.sh" "$work/checkout/scripts/deps.sh" "$work/bin/cmake"

export LOG="$work/log" PATH="$work/bin:$PATH"
touch "$LOG"
fail() {
  echo "run.sh: $1" >&2
  cat "$LOG" >&2
  exit 1
}

# No display: the script shows the journal as text. It is started from
# elsewhere and finds its checkout by itself.
(cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY checkout/scripts/run.sh --csv 2>/dev/null) ||
  fail "the script failed"

mapfile -t calls <"$LOG"
[[ ${#calls[@]} -eq 4 ]] || fail "expected deps, configure, build and the program"
[[ "${calls[0]}" == "deps build" ]] || fail "the build packages are not installed first"
configure=${calls[1]}
for part in "-S ." "-B build/run" "-DTALLYVANE_TESTS=OFF" "-DTALLYVANE_BENCH=OFF"; do
  [[ " $configure " == *" $part "* ]] || fail "the configure step lacks $part"
done
[[ "$configure" != *--preset* ]] || fail "a preset would bring the tests back"
[[ "${calls[2]}" == "cmake --build build/run "* ]] || fail "the build is not of build/run"
[[ "${calls[2]}" != *--target* ]] || fail "the build names targets of its own"
[[ "${calls[3]}" == "report --csv" ]] || fail "the program is not started with the arguments"
echo "run.sh builds the programs alone, in build/run"

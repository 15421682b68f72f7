#!/usr/bin/env bash
# Checks the layering the build cannot see: operating-system headers and
# `_WIN32` only in platform/ and the two windows, file formats that do not
# reach into an operating system's implementation, windows that do not link
# the command-line tool's library, and no source file of our own over 1,000
# lines (the units named after the original library's units aside).
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
fail() {
  echo "layout: $*"
  status=1
}

portable=(base formats platform/*.h platform/*.cpp present storage sysinfo components eventlog
          journal sources cli app/common)
os_headers='#\s*include\s*[<"](windows\.h|unistd\.h|sys/[^>"]*|systemd/[^>"]*|io\.h|dlfcn\.h|grp\.h|pwd\.h|utmpx?\.h|fcntl\.h)[>"]'
while IFS= read -r hit; do
  fail "an operating-system header outside platform/: $hit"
done < <(grep -rnE "$os_headers" "${portable[@]}" --include='*.cpp' --include='*.h' || true)
while IFS= read -r hit; do
  fail "_WIN32 outside platform/ and the windows: $hit"
done < <(grep -rn '_WIN32' "${portable[@]}" --include='*.cpp' --include='*.h' || true)
while IFS= read -r hit; do
  fail "a file format includes an operating system's implementation: $hit"
done < <(grep -rnE '#\s*include\s*"platform/(linux|win32)/' formats --include='*.cpp' --include='*.h' || true)
for window in app/qt/CMakeLists.txt app/win32/CMakeLists.txt; do
  if grep -q 'tallyvane::report' "$window"; then
    fail "$window links the command-line tool's library"
  fi
done
while IFS= read -r file; do
  lines=$(wc -l <"$file")
  name=$(basename "$file")
  if ((lines > 1000)) && [[ "$name" != Orvex_* && "$name" != Qzi_* ]]; then
    fail "$file has $lines lines"
  fi
done < <(git ls-files '*.cpp' '*.h' | grep -v '^tests/')
if ((status == 0)); then
  echo "layout: as it should be"
fi
exit "$status"

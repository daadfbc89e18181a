#!/usr/bin/env bash
# Checks that every C and C++ file of the tree is formatted as .clang-format
# says (clang-format from Debian's archive); with --fix, formats them instead.
# Exit status: 0 formatted, 1 files differ (each is named), 2 no clang-format.
set -euo pipefail
cd "$(dirname "$0")/.."

mode=check
case "${1:-}" in
  "") ;;
  --fix) mode=fix ;;
  -h|--help)
    echo "usage: tools/check_format.sh [--fix]"
    echo "Checks the formatting of the tree's C and C++ files; --fix formats them."
    exit 0 ;;
  *) echo "tools/check_format.sh: unknown option '$1' (see --help)" >&2; exit 2 ;;
esac

if ! command -v clang-format >/dev/null 2>&1; then
  echo "tools/check_format.sh: clang-format is not installed (tools/install-deps.sh installs it)" >&2
  exit 2
fi

# The files git knows, without the generated ones (they are checked against
# their generators instead).
mapfile -t files < <(git ls-files '*.c' '*.cpp' '*.h' | grep -v -x -F -f tools/format_exclude.txt)
if [ "$mode" = fix ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 50 clang-format -i
  exit 0
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if printf '%s\0' "${files[@]}" | xargs -0 -P "$(nproc)" -n 50 clang-format --dry-run -Werror 2> "$report"; then
  echo "All ${#files[@]} C and C++ files are formatted."
  exit 0
fi
grep -o '^[^:]*\.[ch]p*:' "$report" | sort -u | sed 's/:$//;s/^/not formatted: /' >&2
echo "Run tools/check_format.sh --fix (or make format) to format them." >&2
exit 1

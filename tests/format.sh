#!/bin/sh
# format.sh - every C++ source file of the tree is as clang-format makes
# it under the tree's .clang-format; a file that is not is named with the
# command that mends it.  clang-format 14 is the one the style is made
# for: without it the check is skipped (status 77), as another version
# lays some lines out otherwise.
#   format.sh SOURCE_DIR
src=$1
cf=""
for c in clang-format-14 clang-format; do
	if command -v $c >/dev/null 2>&1 &&
	    $c --version | grep -q 'version 14\.'; then
		cf=$c
		break
	fi
done
[ -n "$cf" ] || { echo "format: no clang-format 14, not checked" >&2; exit 77; }
cd "$src" || exit 1
files=$(find . \( -name 'build*' -o -path './.*' \) -prune -o \
    \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort)
[ -n "$files" ] || { echo "format: no source files under $src" >&2; exit 1; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
$cf --dry-run -Werror $files >"$log" 2>&1 && exit 0
# one line a file, then what clang-format would change
sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: \(warning\|error\): .*/\1/p' "$log" | uniq |
while read -r f; do
	echo "format: $f is not formatted; mend it with: clang-format -i $f" >&2
done
head -60 "$log" >&2
exit 1

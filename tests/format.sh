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
bad=0
for f in $(find . \( -name 'build*' -o -path './.*' \) -prune -o \
    \( -name '*.cpp' -o -name '*.h' \) -print | sed 's|^\./||' | sort); do
	if ! $cf --dry-run -Werror "$f" >/dev/null 2>&1; then
		echo "format: $f is not formatted; mend it with: clang-format -i $f" >&2
		$cf --dry-run "$f" 2>&1 | head -20 >&2
		bad=1
	fi
done
exit $bad

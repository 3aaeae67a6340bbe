#!/bin/sh
# layers_fault.sh - the layers check itself, on small trees of its own:
# a tree whose includes all point down passes; an include of a folder
# above, or of a folder outside the order, fails and is named with its
# file and line.
#   layers_fault.sh SOURCE_DIR
check=$1/tests/layers.sh
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
fail=0

# A tree of the nine folders, each file including the folder below its own.
tree()
{
	rm -rf "$t/src"
	below=""
	for d in host run console text settings preview macro join driver; do
		mkdir -p "$t/src/$d"
		{
			echo "#include <stdio.h>"
			[ -z "$below" ] || echo "#include \"$below/$below.h\""
			echo "#include \"$d/$d.h\""
		} >"$t/src/$d/$d.cpp"
		: >"$t/src/$d/$d.h"
		below=$d
	done
}

# case_is NAME STATUS LINE: the check on the tree gives STATUS, and LINE
# among what it says (the note of a known exception not in the tree aside).
case_is()
{
	sh "$check" "$t/src" >"$t/out" 2>&1
	st=$?
	if [ "$st" != "$2" ] || { [ -n "$3" ] && ! grep -qxF "$3" "$t/out"; } ||
	    grep -v 'the known exception' "$t/out" | grep -vxF "$3" | grep -q .; then
		echo "layers_fault: $1: status $st, said:" >&2
		cat "$t/out" >&2
		fail=1
	fi
}

order="driver join macro preview settings text console run host"
tree
case_is "all downward" 0 ""
tree
printf '\n#include "preview/preview.h"\n' >>"$t/src/console/console.h"
case_is "upward" 1 "layers: console/console.h:2 includes preview/preview.h: preview/ stands above console/ ($order)"
tree
echo '# include "tests/testutil.h"' >>"$t/src/host/host.cpp"
case_is "outside" 1 "layers: host/host.cpp:3 includes tests/testutil.h, of a folder outside the order ($order)"
exit $fail

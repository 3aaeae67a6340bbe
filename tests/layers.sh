#!/bin/sh
# layers.sh - the program's folders stand in one order, and a file
# includes headers of its own folder and of the folders below it only;
# an include of a folder above, or of a folder outside the order, is
# named with the file and line.  The order, top to bottom (README,
# Layout): driver, join, macro, preview, settings, text, console, run,
# host.  tests/, bench/ and fuzz/ stand outside it and may include any.
#   layers.sh SOURCE_DIR
src=$1
order="driver join macro preview settings text console run host"
# includes that go up and are being straightened: "file header", ";" between
known=""
cd "$src" || exit 1
files=""
for d in $order; do
	[ -d "$d" ] || { echo "layers: no folder $d under $src" >&2; exit 1; }
	files="$files $(find "$d" \( -name '*.cpp' -o -name '*.h' \) | sort)"
done
awk -v order="$order" -v known="$known" '
BEGIN {
	n = split(order, o, " ")
	for (i = 1; i <= n; i++)
		rank[o[i]] = n - i
	k = split(known, kl, ";")
	for (i = 1; i <= k; i++)
		if (kl[i] != "")
			ok[kl[i]] = 1
}
/^[ \t]*#[ \t]*include[ \t]*"/ {
	inc = $0
	sub(/^[^"]*"/, "", inc)
	sub(/".*$/, "", inc)
	if (index(inc, "/") == 0)
		next
	to = inc
	sub(/\/.*$/, "", to)
	from = FILENAME
	sub(/\/.*$/, "", from)
	if (!(to in rank)) {
		printf "layers: %s:%d includes %s, of a folder outside the order (%s)\n", FILENAME, FNR, inc, order > "/dev/stderr"
		bad = 1
	} else if (rank[to] > rank[from]) {
		if ((FILENAME " " inc) in ok) {
			seen[FILENAME " " inc] = 1
			next
		}
		printf "layers: %s:%d includes %s: %s/ stands above %s/ (%s)\n", FILENAME, FNR, inc, to, from, order > "/dev/stderr"
		bad = 1
	}
}
END {
	for (e in ok)
		if (!(e in seen))
			printf "layers: the known exception \"%s\" is gone: drop it from tests/layers.sh\n", e > "/dev/stderr"
	exit bad
}
' $files

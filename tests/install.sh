#!/bin/sh
# install.sh - the installed tree: `cmake --install` into a scratch
# prefix gives bin/moxel, the compressed manual page and the
# documentation with the examples, the copyright file and the changelog; the installed program, run from elsewhere, writes an
# example's kept output byte for byte; the manual page renders without a
# single warning (groff with -ww, and mandoc -T lint when it is there).
# The page and --version name the project's version.
#   install.sh CMAKE BUILD_DIR SOURCE_DIR VERSION
set -e
cmake=$1 build=$2 src=$3 version=$4
p=$(mktemp -d)
trap 'rm -rf "$p"' EXIT
fail() { echo "install: $*" >&2; exit 1; }

"$cmake" --install "$build" --prefix "$p/usr" >/dev/null
doc=$p/usr/share/doc/moxel
for f in bin/moxel share/man/man1/moxel.1.gz share/doc/moxel/README.md \
    share/doc/moxel/copyright share/doc/moxel/changelog.gz; do
	[ -f "$p/usr/$f" ] || fail "$f not installed"
done
[ -x "$p/usr/bin/moxel" ] || fail "bin/moxel is not executable"
(cd "$src/examples" && find . -type f | sort) >"$p/want"
(cd "$doc/examples" && find . -type f | sort) >"$p/got"
cmp -s "$p/want" "$p/got" || fail "examples differ: $(diff "$p/want" "$p/got")"

# The installed program on an example, in a directory of its own.
mkdir "$p/run"
cp "$doc/examples/BBSMSG.TXT" "$doc/examples/SIGN.SIG" "$p/run/"
(cd "$p/run" && "$p/usr/bin/moxel" /B /S+SIGN.SIG BBSMSG.TXT BBSMSG.UP \
	2>"$p/err") || fail "moxel failed: $(cat "$p/err")"
cmp "$p/run/BBSMSG.UP" "$doc/examples/expected/BBSMSG.UP" ||
	fail "installed moxel wrote other bytes"
"$p/usr/bin/moxel" --version >"$p/version" || fail "--version failed"
[ "$(head -1 "$p/version")" = "moxel $version" ] ||
	fail "--version says $(head -1 "$p/version")"

# The manual page is UTF-8: groff reads it through preconv (-k).
man=$p/moxel.1
gzip -dc "$p/usr/share/man/man1/moxel.1.gz" >"$man" || fail "moxel.1.gz is not gzip"
cmp -s "$man" "$src/doc/moxel.1" || fail "moxel.1.gz is not doc/moxel.1"
gzip -dc "$doc/changelog.gz" | cmp -s - "$src/CHANGELOG.md" ||
	fail "changelog.gz is not CHANGELOG.md"
grep -q "^\.TH MOXEL 1 [0-9-]* \"moxel $version\"" "$man" ||
	fail "the manual page is not of version $version: $(grep '^\.TH' "$man")"
if command -v groff >/dev/null 2>&1; then
	groff -k -man -Tutf8 -ww -z "$man" 2>"$p/warn"
	[ -s "$p/warn" ] && fail "groff: $(cat "$p/warn")"
	checked=groff
fi
if command -v mandoc >/dev/null 2>&1; then
	mandoc -T lint -W warning "$man" >"$p/warn" 2>&1 ||
		fail "mandoc: $(cat "$p/warn")"
	checked="$checked mandoc"
fi
if [ -z "$checked" ]; then
	echo "install: neither groff nor mandoc to check the manual page" >&2
	exit 77
fi
echo "installed tree and manual page checked ($checked)"

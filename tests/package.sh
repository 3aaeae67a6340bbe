#!/bin/sh
# package.sh - `cpack -G DEB` gives moxel_VERSION-REVISION_ARCH.deb
# holding the installed tree under /usr (program, compressed manual page,
# README, examples, the copyright file in Debian's machine-readable form
# with the text of LICENSE, CHANGELOG.md as changelog.gz and the
# package's own changelog.Debian.gz), whose control file names the
# package, version and a maintainer with a mail address, and depends on
# the C and C++ runtime libraries only (what dpkg-shlibdeps finds: the
# program needs the C library alone); it holds exactly the files that
# `cmake --install` puts under a prefix, and lintian finds no error and no
# warning in it.
#   package.sh CMAKE CPACK BUILD_DIR SOURCE_DIR VERSION REVISION
set -e
cmake=$1 cpack=$2 build=$3 src=$4 version=$5 rev=$6
for t in dpkg-deb dpkg-shlibdeps; do
	command -v $t >/dev/null 2>&1 || { echo "package: no $t" >&2; exit 77; }
done
p=$(mktemp -d)
trap 'rm -rf "$p"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$p" >"$p/log" 2>&1 ||
	fail "cpack failed: $(cat "$p/log")"
arch=$(dpkg --print-architecture)
deb=$p/moxel_${version}-${rev}_$arch.deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$p")"

[ "$(dpkg-deb -f "$deb" Package)" = moxel ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version-$rev" ] || fail "version"
dpkg-deb -f "$deb" Maintainer | grep -Eqx '[^<>]+ <[^<>@ ]+@[^<>@ ]+\.[a-z]+>' ||
	fail "maintainer: $(dpkg-deb -f "$deb" Maintainer)"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "architecture"
dpkg-deb -f "$deb" Description >"$p/desc"
cat >"$p/want" <<'END'
prepare Japanese Shift-JIS text for the PC-VAN online service
 moxel makes plain Japanese text, written in Shift-JIS as NEC PC-98
 computers write it, ready to post unchanged to the PC-VAN online
 service as an article, a BBS message or a mail.  It takes the first
 line of a file as the title and fits a signature to it, converts tabs,
 ruled lines and NEC half-width characters, warns of characters the
 service or its autopilot programs would mishandle, joins and breaks
 lines to the 80-column screen, expands macros such as the date or a
 page number, and splits long text into numbered page files.  It can
 also read UTF-8 text and write its output in UTF-8.
END
cmp -s "$p/desc" "$p/want" || fail "description: $(cat "$p/desc")"
dep=$(dpkg-deb -f "$deb" Depends)
for d in $(echo "$dep" | tr ',' '\n' | sed 's/(.*//; s/ //g'); do
	case $d in
	libc6|libgcc-s1|libstdc++6) ;;
	*) fail "depends on $d ($dep)" ;;
	esac
done
echo "$dep" | grep -q '^libc6 ' || fail "no C library in Depends: $dep"

dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '/$' | sort >"$p/files"
"$cmake" --install "$build" --prefix "$p/tree/usr" >/dev/null
(cd "$p/tree" && find . -type f | sort) >"$p/installed"
cmp -s "$p/files" "$p/installed" ||
	fail "package and install differ: $(diff "$p/installed" "$p/files")"
for f in ./usr/bin/moxel ./usr/share/man/man1/moxel.1.gz \
    ./usr/share/doc/moxel/README.md ./usr/share/doc/moxel/copyright \
    ./usr/share/doc/moxel/changelog.gz ./usr/share/doc/moxel/changelog.Debian.gz \
    ./usr/share/doc/moxel/examples/BBSMSG.TXT \
    ./usr/share/doc/moxel/examples/expected/BBSMSG.UP; do
	grep -qx "$f" "$p/files" || fail "$f missing from the package"
done
grep -v '^./usr/' "$p/files" && fail "files outside /usr"

# The documents as the package holds them.
mkdir "$p/x"
dpkg-deb -x "$deb" "$p/x"
doc=$p/x/usr/share/doc/moxel
gzip -dc "$doc/changelog.gz" | cmp -s - "$src/CHANGELOG.md" ||
	fail "changelog.gz is not CHANGELOG.md"
grep -q "^## \[$version\] - [0-9]" "$src/CHANGELOG.md" ||
	fail "CHANGELOG.md has no dated entry for $version"
gzip -dc "$doc/changelog.Debian.gz" | head -1 | grep -q "^moxel ($version-$rev) " ||
	fail "changelog.Debian.gz: $(gzip -dc "$doc/changelog.Debian.gz" | head -1)"
head -1 "$doc/copyright" |
	grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
	fail "copyright is not in the machine-readable format"
grep -qx 'License: Expat' "$doc/copyright" || fail "copyright names no Expat license"
# the license text of the copyright file, unindented, is that of LICENSE
sed -n '/^License: Expat$/,$p' "$doc/copyright" | sed '1d; s/^ //; s/^\.$//' >"$p/text"
sed '1,/^Copyright (c)/d' "$src/LICENSE" | sed '1{/^$/d}' >"$p/license"
cmp -s "$p/text" "$p/license" || fail "copyright text: $(diff "$p/license" "$p/text")"
grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$src/LICENSE")" "$doc/copyright" ||
	fail "copyright line: $(grep '^Copyright' "$doc/copyright")"

# lintian, when it is here (CI installs it): no error and no warning
if command -v lintian >/dev/null 2>&1; then
	lintian "$deb" >"$p/lintian" 2>"$p/lintian.err"
	grep -v 'running with root privileges' "$p/lintian.err" >>"$p/lintian" || true
	grep -q '^[EW]:' "$p/lintian" && fail "lintian: $(cat "$p/lintian")"
	[ -s "$p/lintian" ] && fail "lintian: $(cat "$p/lintian")"
	linted=", lintian clean"
else
	echo "package: no lintian here, not linted" >&2
fi
echo "package $(basename "$deb") checked: Depends: $dep$linted"

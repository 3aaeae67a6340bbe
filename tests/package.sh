#!/bin/sh
# package.sh - `cpack -G DEB` gives moxel_VERSION_ARCH.deb holding the
# installed tree under /usr (program, manual page, README, examples),
# whose control file names the package and version and depends on the C
# and C++ runtime libraries only (what dpkg-shlibdeps finds: the program
# needs the C library alone); it holds exactly the files that
# `cmake --install` puts under a prefix.
#   package.sh CMAKE CPACK BUILD_DIR VERSION
set -e
cmake=$1 cpack=$2 build=$3 version=$4
for t in dpkg-deb dpkg-shlibdeps; do
	command -v $t >/dev/null 2>&1 || { echo "package: no $t" >&2; exit 77; }
done
p=$(mktemp -d)
trap 'rm -rf "$p"' EXIT
fail() { echo "package: $*" >&2; exit 1; }

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$p" >"$p/log" 2>&1 ||
	fail "cpack failed: $(cat "$p/log")"
arch=$(dpkg --print-architecture)
deb=$p/moxel_${version}_$arch.deb
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$p")"

[ "$(dpkg-deb -f "$deb" Package)" = moxel ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "version"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "architecture"
dpkg-deb -f "$deb" Description >"$p/desc"
cat >"$p/want" <<'END'
prepare Shift-JIS Japanese text for posting to PC-VAN
 moxel turns plain Japanese text files in Shift-JIS into articles, BBS
 messages and mails ready to post to the PC-VAN network: titles fitted
 with a signature, lines normalised, checked and joined to 80 columns,
 macros expanded, long output split into page files.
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
for f in ./usr/bin/moxel ./usr/share/man/man1/moxel.1 \
    ./usr/share/doc/moxel/README.md ./usr/share/doc/moxel/examples/BBSMSG.TXT \
    ./usr/share/doc/moxel/examples/expected/BBSMSG.UP; do
	grep -qx "$f" "$p/files" || fail "$f missing from the package"
done
grep -v '^./usr/' "$p/files" && fail "files outside /usr"
echo "package $(basename "$deb") checked: Depends: $dep"

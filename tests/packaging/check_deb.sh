#!/usr/bin/env bash
# Builds the Debian package of the build with CPack into a scratch folder and checks
# its control fields, its dependencies and that it holds exactly the installed files.
# Usage: check_deb.sh BUILD_DIR CONFIGURED_PREFIX APP_ID EXPECTED_FILES VERSION
set -euo pipefail
build_dir=$1 prefix=$2 app_id=$3 expected_files=$4 version=$5

fail() { echo "FAIL: $*" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build_dir/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log" >&2; fail "cpack failed"; }
debs=("$out"/tonivel_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single tonivel_*.deb"
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tonivel ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', expected '$version'"
[ "$(field Section)" = education ] || fail "Section is '$(field Section)'"
[ "$(field Maintainer)" = "Projeto Tonivel" ] || fail "Maintainer is '$(field Maintainer)'"

# Depends, one alternative group per line.
depends=$(field Depends | tr ',' '\n' | sed 's/^ *//; s/ *$//')
echo "Depends:"
echo "$depends" | sed 's/^/  /'
has_dep() {
    echo "$depends" | grep -Eq "^$1( \(|$)" || fail "Depends lacks '$1'"
}
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libfluidsynth3 fonts-liberation2; do
    has_dep "$lib"
done
echo "$depends" | grep -Fxq 'fluid-soundfont-gm | timgm6mb-soundfont' ||
    fail "Depends lacks 'fluid-soundfont-gm | timgm6mb-soundfont'"

# Exactly the installed files, under the configured prefix.
diff -u <(sed "s|^|${prefix#/}/|" "$expected_files" | sort) \
    <(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort) ||
    fail "the package's files differ from the expected list (- expected, + in package)"

desktop=$(dpkg-deb --fsys-tarfile "$deb" |
    tar -xO "./${prefix#/}/share/applications/$app_id.desktop")
echo "$desktop" | grep -Fxq "Path=$prefix/share/tonivel" ||
    fail "the packaged desktop entry's Path= is not $prefix/share/tonivel"

echo "PASS: $(basename "$deb"), $(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -vc '/$') files"

#!/usr/bin/env bash
# Installs the build into a staging prefix and checks that it holds exactly the
# expected files, that the desktop entry's Path= (moved to the staging prefix) is the
# folder of the thirty recordings, and that the installed program starts there.
# Usage: check_install.sh BUILD_DIR CONFIGURED_PREFIX APP_ID EXPECTED_FILES RECORDINGS
set -euo pipefail
build_dir=$1 prefix=$2 app_id=$3 expected_files=$4 recordings=$5

fail() { echo "FAIL: $*" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cmake --install "$build_dir" --prefix "$stage" >/dev/null

# Exactly the expected files, nothing missing and nothing extra.
diff -u <(sort "$expected_files") <(cd "$stage" && find . -type f -printf '%P\n' | sort) ||
    fail "the installed files differ from the expected list (- expected, + installed)"

desktop="$stage/share/applications/$app_id.desktop"
desktop-file-validate "$desktop" || fail "installed desktop entry does not validate"
appstreamcli validate-tree --no-net "$stage" >/dev/null ||
    fail "installed metainfo does not validate against the installed tree"
cmp -s "$desktop" "$build_dir/packaging/$app_id.desktop" ||
    fail "installed desktop entry differs from the configured one"

# Each hicolor PNG has the size of the folder it is installed in.
for png in "$stage"/share/icons/hicolor/*x*/apps/"$app_id".png; do
    size=$(basename "$(dirname "$(dirname "$png")")")
    read -r w3 w2 w1 w0 h3 h2 h1 h0 < <(od -An -tu1 -j16 -N8 "$png")
    actual="$((w3 << 24 | w2 << 16 | w1 << 8 | w0))x$((h3 << 24 | h2 << 16 | h1 << 8 | h0))"
    [ "$actual" = "$size" ] || fail "icon in $size/ is $actual"
done

entry() { sed -n "s/^$1=//p" "$desktop"; }
[ "$(entry Exec)" = tonivel ] || fail "Exec= is '$(entry Exec)', expected 'tonivel'"
[ "$(entry Icon)" = "$app_id" ] || fail "Icon= is '$(entry Icon)', expected '$app_id'"
path=$(entry Path)
case "$path" in
    "$prefix"/*) ;;
    *) fail "Path='$path' is not under the configured prefix '$prefix'" ;;
esac
workdir="$stage${path#"$prefix"}"
[ -d "$workdir" ] || fail "Path= folder $workdir was not installed"

count=0
while IFS= read -r name; do
    [ -n "$name" ] || continue
    file="$workdir/$name"
    [ -f "$file" ] || fail "recording '$name' is not in the Path= folder"
    [ "$(head -c 4 "$file")" = MThd ] || fail "recording '$name' is not a Standard MIDI File"
    count=$((count + 1))
done <"$recordings"
[ "$count" -eq 30 ] || fail "expected 30 recordings, the list names $count"

# Started the way the desktop starts it: from Path=, by the name in Exec=. It must
# still be running after a few seconds; then it is stopped.
export QT_QPA_PLATFORM=offscreen
status=0
(cd "$workdir" && PATH="$stage/bin:$PATH" timeout 5 tonivel) || status=$?
[ "$status" -eq 124 ] || fail "the installed program ended by itself with status $status"

echo "PASS: $(wc -l <"$expected_files") files installed, $count recordings at Path=, program started"

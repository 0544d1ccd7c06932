#!/usr/bin/env bash
# Installs the build into a staging prefix and checks that it holds exactly the
# expected files, that the desktop entry's Path= (moved to the staging prefix) is the
# folder of the thirty recordings, that the installed program starts there, and that,
# started there on a virtual X server, it opens the recording of a key typed into its
# key list with the installed synthesizer module (and, started in an empty folder or
# with that module broken, shows its error box instead).
# Usage: check_install.sh BUILD_DIR CONFIGURED_PREFIX APP_ID EXPECTED_FILES RECORDINGS VERSION MODULE
# (MODULE: the synthesizer module's path under the prefix)
# Needs xvfb-run, xauth and xdotool; plays into the sound server of PULSE_SERVER, or
# into a private null sink started here when it is not set.
set -euo pipefail

# On the virtual X server, the started program's messages are kept in $log and shown
# with a failure.
log=""
fail() {
    echo "FAIL: $*" >&2
    if [ -n "$log" ] && [ -s "$log" ]; then
        echo "The program's messages:" >&2
        cat "$log" >&2
    fi
    exit 1
}

# Polls the command every tenth of a second until it succeeds (status 0) or the
# given number of seconds has passed (status 1).
wait_until() {
    local seconds=$1
    shift
    local tries=$((seconds * 10))
    until "$@"; do
        tries=$((tries - 1))
        [ "$tries" -gt 0 ] || return 1
        sleep 0.1
    done
}

# Seconds since the given $EPOCHREALTIME, to a tenth.
since() {
    local start=${1/[.,]/} now=${EPOCHREALTIME/[.,]/}
    local tenths=$(((now - start) / 100000))
    echo "$((tenths / 10)).$((tenths % 10))"
}

# Run on the virtual X server: starts the program named tonivel in BIN_DIR with its
# working directory at WORKDIR, waits for its main window (titled with the program's
# VERSION), types "Dó M" into the key
# list, which chooses "Dó Maior - Nenhuma Alteração" and opens "do maior.MID" from
# the working directory, and checks the outcome EXPECTED:
#   opens       Play, pressed, starts the program's sound stream (the program holds
#               one only while something sounds) from the synthesizer module MODULE
#               and no other, then no error box appears for two seconds and the main
#               window stays;
#   error-box   an error box (a window titled exactly "Tonivel") appears over the
#               main window.
# shellcheck disable=SC2317 # the small helpers below are run through wait_until
choose_key() {
    local bin_dir=$1 workdir=$2 expected=$3 version=$4 module=$5
    # The program opens files by their names in the working directory; ó is typed
    # from its UTF-8 spelling.
    export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
    # On X the keyboard library copies the keymap's names with strndup from buffers
    # that hold no terminating zero; AddressSanitizer's strict string checks read on
    # to the end of the string and report that as an overflow. In a build without
    # the sanitizer this option is ignored.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_strndup=0"

    # A virtual display that cannot be used is no fault of the program: status 3
    # asks the caller for another one.
    display_answers() { xdotool getmouselocation >/dev/null 2>&1; }
    if ! wait_until 10 display_answers; then
        echo "the virtual X server $DISPLAY does not answer" >&2
        exit 3
    fi

    log=$(mktemp)
    (cd "$workdir" && PATH="$bin_dir:$PATH" exec tonivel) 2>"$log" &
    pid=$!
    trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -f "$log"' EXIT
    trap 'exit 143' TERM INT HUP

    running() {
        local _pid _comm state
        read -r _pid _comm state _ <"/proc/$pid/stat" 2>/dev/null && [ "$state" != Z ]
    }
    # Only shown windows count: Qt also names an unmapped helper window "Tonivel".
    local caption="^Tonivel - Vers.*o ${version//./\\.}\$"
    main_window() { xdotool search --onlyvisible --name "$caption" 2>/dev/null | head -n 1; }
    error_box() { xdotool search --onlyvisible --name '^Tonivel$' >/dev/null 2>&1; }
    sound_stream() {
        pactl list sink-inputs 2>/dev/null | grep -q "application.process.id = \"$pid\""
    }
    shown_or_ended() { [ -n "$(main_window)" ] || ! running; }
    # Play is enabled once the recording is open; until then a click does nothing.
    played_or_failed() {
        if error_box || ! running; then return 0; fi
        xdotool mousemove --window "$window" 294 23 click 1 >/dev/null 2>&1
        sleep 0.2
        sound_stream || error_box || ! running
    }
    failed() { error_box || ! running; }

    if ! { wait_until 30 shown_or_ended && running; }; then
        if grep -q "could not connect to display" "$log"; then
            echo "the program could not connect to the virtual X server $DISPLAY" >&2
            exit 3
        fi
        fail "the program ended before its window appeared"
    fi
    local window
    window=$(main_window) || true
    [ -n "$window" ] || fail "the main window did not appear within 30 s"
    ! error_box || fail "an error box appeared before a key was chosen"

    xdotool mousemove --window "$window" 120 26 click 1 # the key list's text field
    sleep 0.3
    xdotool key ctrl+a
    local typed=$EPOCHREALTIME
    xdotool type --delay 100 "Dó M"

    case $expected in
    opens)
        wait_until 30 played_or_failed || fail "no sound stream within 30 s of choosing the key"
        ! error_box || fail "the error box appeared: the recording was not opened from $workdir"
        running || fail "the program ended after the key was chosen"
        # The sound comes from the installed module: the program looks nowhere else.
        local modules
        modules=$(grep -o '/.*tonivel-audio-backend.*' "/proc/$pid/maps" | sort -u) || true
        [ "$modules" = "$module" ] ||
            fail "the program loaded the synthesizer module '${modules:-none}', not the installed $module"
        local opened
        opened=$(since "$typed")
        ! wait_until 2 failed || fail "the error box appeared or the program ended after the open"
        [ -n "$(main_window)" ] || fail "the main window is gone after the key was chosen"
        echo "key typed in $workdir, Play pressed: sound stream after ${opened} s, no error box 2 s later"
        ;;
    error-box)
        wait_until 30 failed || fail "no error box within 30 s of choosing the key in $workdir"
        running || fail "the program ended instead of showing the error box"
        [ -n "$(main_window)" ] || fail "the main window is gone under the error box"
        echo "key typed in $workdir: error box after $(since "$typed") s"
        ;;
    esac
}

if [ "${1:-}" = --choose-key ]; then
    shift
    choose_key "$@"
    exit
fi

build_dir=$1 prefix=$2 app_id=$3 expected_files=$4 recordings=$5 version=$6 module_path=$7

stage=$(mktemp -d)
scratch=$(mktemp -d)
sink_started=""
x_group=""
cleanup() {
    if [ -n "$x_group" ]; then kill -- "-$x_group" 2>/dev/null || true; fi
    if [ -n "$sink_started" ]; then pulse_null_sink_stop; fi
    rm -rf "$stage" "$scratch"
}
trap cleanup EXIT
trap 'exit 143' TERM INT HUP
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
[ "$count" -gt 0 ] || fail "the list of recordings is empty"

mkdir -m 700 "$scratch/runtime" "$scratch/empty"
export XDG_RUNTIME_DIR="$scratch/runtime"

# Started the way the desktop starts it: from Path=, by the name in Exec=. It must
# still be running after a few seconds; then it is stopped.
export QT_QPA_PLATFORM=offscreen
status=0
(cd "$workdir" && PATH="$stage/bin:$PATH" timeout 5 tonivel) || status=$?
[ "$status" -eq 124 ] || fail "the installed program ended by itself with status $status"

# Started from Path= on a virtual X server, the program finds the recording of a key
# typed into its key list; the same started in an empty folder shows the error box,
# which shows that the check sees a recording that is not found.
if [ -z "${PULSE_SERVER:-}" ]; then
    source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/pulse-null-sink.sh"
    sink_started=1
    pulse_null_sink_start || fail "the private sound server did not start"
fi
# Runs choose_key on a virtual X server of its own, bounded in time. Whatever is
# left of it afterwards (xvfb-run does not wait for its X server to end) is stopped
# through the process group that timeout makes. A display that could not be used
# (status 3) is replaced by a new one, twice at most.
under_x() {
    local attempt status
    for attempt in 1 2 3; do
        timeout -k 5 90 xvfb-run -a -s "-screen 0 1280x600x24" \
            bash "${BASH_SOURCE[0]}" --choose-key "$stage/bin" "$@" &
        x_group=$!
        status=0
        wait "$x_group" || status=$?
        kill -- "-$x_group" 2>/dev/null || true
        x_group=""
        [ "$status" -eq 3 ] || return "$status"
        echo "note: virtual X server $attempt could not be used" >&2
    done
    return "$status"
}
module=$(realpath "$stage/$module_path")
[ -f "$module" ] || fail "the synthesizer module $module_path was not installed"
under_x "$workdir" opens "$version" "$module" ||
    fail "the installed program did not open its recording from Path= with its installed module"
under_x "$scratch/empty" error-box "$version" "$module" ||
    fail "no error box when started in an empty folder"
# With its installed module broken the program says so: it never falls back to another.
echo "not a shared library" >"$module"
under_x "$workdir" error-box "$version" "$module" ||
    fail "no error box when started with its installed synthesizer module broken"

echo "PASS: $(wc -l <"$expected_files") files installed, $count recordings at Path=, program started and played a recording there with its installed module, error box without it"

#!/usr/bin/env bash
# What a screen reader hears from the practice, over the accessibility bus itself (the
# bridge Qt talks to, not a handler put in its place): the program runs under openbox and a
# keyboard user answers three questions, then asks new questions over waiting ones with
# "Sortear a tonalidade" ticked. After each answer the screen reader is shown one
# notification, saying the result line and the score; a new question that replaces a
# waiting one in a drawn key is announced alone.
#
#   with-accessibility-bus.sh screen-reader-check.sh PROGRAM
#
# Needs a sound server (PULSE_SERVER): the answers open once the asked chord sounds.
# Exits 77 (skipped) without the AT-SPI bindings for Python.
set -euo pipefail
program=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
log=$work/events
pids=()
finish() {
    for pid in "${pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap finish EXIT

fail() {
    echo "FAIL: $*"
    echo "--- what the screen reader was sent:"
    cat "$log"
    exit 1
}

# wait_for PATTERN [SECONDS]: until a line of the log after the last mark matches.
wait_for() {
    local pattern=$1 tenths=$((${2:-20} * 10))
    for _ in $(seq "$tenths"); do
        Section | grep -qE "$pattern" && return 0
        sleep 0.1
    done
    fail "nothing matched '$pattern' after '$(grep '^MARK' "$log" | tail -1)'"
}

mark() {
    printf 'MARK\t%s\n' "$1" >>"$log"
}

# The lines since the last mark.
Section() {
    awk '/^MARK/ { lines = "" ; next } { lines = lines $0 "\n" } END { printf "%s", lines }' "$log"
}

# The notifications shown since the last mark, their text one a line.
Notifications() {
    Section | awk -F '\t' '$1 == "object:state-changed:showing" && $2 == 1 && $3 == "notification" { print $4 }'
}

# The last name given since the last mark to a label whose name matches PATTERN.
LabelNamed() {
    Section | awk -F '\t' -v pattern="$1" \
        '$1 == "object:property-change:accessible-name" && $3 == "label" && $4 ~ pattern { name = $4 } END { print name }'
}

: >"$log"
/usr/bin/python3 "$here/screen_reader_listener.py" Tonivel 120 >>"$log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    grep -q '^listening' "$log" && break
    grep -q '^no AT-SPI bindings' "$log" && {
        cat "$log"
        exit 77
    }
    sleep 0.1
done
grep -q '^listening' "$log" || fail "the listener did not start"

openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.05
done

cd "$(dirname "$program")"
"$program" >"$work/program.log" 2>&1 &
pids+=($!)
main=$(timeout 30 xdotool search --sync --name '^Tonivel - Vers' | head -1)
wait_for $'^object:state-changed:focused\t1\ttable\tCampo harmônico' 30

# The key typed into the key list, which the main window's click puts the focus in.
mark "key"
xdotool windowactivate --sync "$main"
xdotool mousemove --window "$main" 120 26 click 1
xdotool key ctrl+a
xdotool type --delay 50 'Sol M'
wait_for $'^object:text-changed:insert\t.*\tSol Maior - 1 Sustenido$'

mark "practice"
xdotool key ctrl+t
wait_for $'^object:state-changed:focused\t1\tcombo box\tNível 1'

for round in 1 2 3; do
    mark "question $round"
    xdotool key Return
    wait_for $'^object:state-changed:showing\t1\tnotification\tQual é a função'
    # The chord heard again at once: the answers open as it sounds.
    xdotool key r
    wait_for $'^object:state-changed:enabled\t1\tpush button\tI\t'
    mark "answer $round"
    xdotool key 1
    wait_for $'^object:state-changed:showing\t1\tnotification\t.*Acertos: '
    sleep 0.5
    said=$(Notifications)
    result=$(LabelNamed '^(Certo!|Errado:)')
    score=$(LabelNamed '^Acertos: ')
    echo "answer $round: $said"
    [ "$(printf '%s\n' "$said" | grep -c .)" = 1 ] || fail "answer $round was announced $(printf '%s\n' "$said" | grep -c .) times"
    [ "$said" = "$result $score." ] || fail "answer $round was announced as '$said', not '$result $score.'"
done

# "Sortear a tonalidade", two Tabs from the level list; then new questions over waiting
# ones, each in a key drawn anew.
mark "random key"
xdotool key Tab Tab space
wait_for $'^object:state-changed:checked\t1\tcheck box\tSortear a tonalidade'
xdotool key Return
wait_for $'^object:state-changed:showing\t1\tnotification\tQual é a função'
for press in 1 2 3 4; do
    mark "over a waiting question $press"
    xdotool key Return
    wait_for $'^object:state-changed:showing\t1\tnotification\tQual é a função'
    sleep 0.3
    said=$(Notifications)
    echo "new question $press: $said"
    [ "$(printf '%s\n' "$said" | grep -c .)" = 1 ] || fail "the new question $press was announced with more: $said"
done
mark "end"
echo "PASS"

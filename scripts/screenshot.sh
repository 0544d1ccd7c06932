#!/usr/bin/env bash
# Takes docs/screenshot.png: starts the built program under a virtual X server,
# chooses "Ré Maior - 2 Sustenidos" by typing into the key list, picks the
# transformation "ii7 >>>> V7 / V", clicks the small grid once, and saves the window.
# Then presses Play and, while the recording's third chord sounds, saves the window
# again with that chord marked as docs/screenshot-playing.png. Then opens the staff
# window (Ctrl+P), flips the chord grid to the secondary dominants on V / V's column,
# clicks the small grid twice so that the staff marks the tone that changes, and saves
# it as docs/screenshot-staff.png; last, exports the handout through the save dialog
# and saves its page as docs/handout.png.
#
#   scripts/screenshot.sh build/release/bin/tonivel
#
# Builds nothing; installs xvfb, xdotool and imagemagick when they are missing.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

if [ "${1:-}" != "--inside" ]; then
    if [ $# -ne 1 ] || [ ! -x "$1" ]; then
        echo "uso: $0 CAMINHO/DO/tonivel" >&2
        exit 2
    fi
    program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
    install_packages "${SCREENSHOT_PACKAGES[@]}"
    exec xvfb-run -a -s "-screen 0 1280x900x24 -dpi 96" "$0" --inside "$program"
fi

program=$2
output="$ROOT_DIR/docs/screenshot.png"
playing_output="$ROOT_DIR/docs/screenshot-playing.png"
staff_output="$ROOT_DIR/docs/screenshot-staff.png"
handout_output="$ROOT_DIR/docs/handout.png"
export XDG_RUNTIME_DIR
XDG_RUNTIME_DIR=$(mktemp -d)

# Choosing a key opens its recording, which needs a sound server: a private one
# with a null sink, unless one is already given.
source "$ROOT_DIR/scripts/pulse-null-sink.sh"
pulse_null_sink_unless_given

# The program opens its recordings from the folder it is started in.
cd "$(dirname "$program")"
"$program" &
pid=$!
trap 'kill "$pid" 2>/dev/null || true; pulse_null_sink_release; rm -rf "$XDG_RUNTIME_DIR"' EXIT

window=$(xdotool search --sync --onlyvisible --name "^Tonivel - Vers")
sleep 1

# Client-area coordinates of the window's design.
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.3; }

click 120 26                        # the key list's text field
xdotool key --window "$window" ctrl+a
xdotool type --window "$window" --delay 150 "Ré"
sleep 0.3
click 346 71                        # the second transformation
click 600 77                        # a white cell of the small grid
xdotool mousemove --window "$window" 700 120 # park the pointer off the controls
sleep 0.5

# An error box has the application's title alone.
no_error_box() {
    if [ "$(xdotool search --onlyvisible --name '^Tonivel$' 2>/dev/null | wc -l)" -ne 0 ]; then
        echo "O programa mostrou uma caixa de erro; nenhuma imagem foi salva." >&2
        exit 1
    fi
}

no_error_box
import -window "$window" "$output"
echo "Salvo em $output"

# Play; the row's chords start every 1.5 s, so at 3.8 s the third one (Fá # Menor) sounds.
xdotool mousemove --window "$window" 294 23 click 1
xdotool mousemove --window "$window" 700 120
sleep 3.8
no_error_box
import -window "$window" "$playing_output"
echo "Salvo em $playing_output"

# The staff window; the flip reopens the recording, which stops it.
xdotool key --window "$window" ctrl+p
staff=$(xdotool search --sync --onlyvisible --name "^Partitura")
sleep 1
click 193 197 # V / V's column of the chord grid
click 600 77  # the seventh chord back to ii7...
sleep 0.5     # (two clicks in quick succession are a double click, which counts once)
click 600 77  # ...and again to V7 / V, its third marked
xdotool mousemove --window "$window" 700 120
sleep 0.5
no_error_box
import -window "$staff" "$staff_output"
echo "Salvo em $staff_output"

# "Exportar PDF…" at the staff window's bottom left; the dialog's file name field
# holds the proposed name, typed over with a path of our own.
eval "$(xdotool getwindowgeometry --shell "$staff")"
xdotool mousemove --window "$staff" 50 $((HEIGHT - 22)) click 1
dialog=$(xdotool search --sync --onlyvisible --name "^Exportar PDF")
sleep 0.5
pdf="$XDG_RUNTIME_DIR/folha.pdf"
xdotool key --window "$dialog" ctrl+a
xdotool type --window "$dialog" --delay 20 "$pdf"
xdotool key --window "$dialog" Return
for _ in $(seq 50); do [ -s "$pdf" ] && break; sleep 0.2; done
no_error_box
pdftoppm -png -r 60 -singlefile "$pdf" "${handout_output%.png}"
echo "Salvo em $handout_output"

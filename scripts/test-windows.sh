#!/usr/bin/env bash
# Tests the Windows build under Wine, on a virtual X server, with sound into a private
# null sink: builds what is missing (scripts/windows.sh), runs the Qt-free unit tests
# built for Windows, then a black-box test of the installer as a user would meet it:
# a silent install into a fresh Wine prefix, the program started from its Start menu
# entry, a key chosen from the keyboard, Play heard at the sink's monitor, the practice
# and the staff opened by their shortcuts, the handout exported to a Windows folder,
# then the portable zip's program in a folder with accents, and a silent uninstall that
# leaves nothing behind. Every Wine prefix is a new one in a temporary folder.
#   scripts/test-windows.sh            everything
#   scripts/test-windows.sh --no-build the tests of what scripts/windows.sh last built
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
source "$ROOT_DIR/scripts/windows-sdk.sh"

if [ "${1:-}" != --no-build ]; then
    "$ROOT_DIR/scripts/windows.sh"
fi
install_packages "${WINDOWS_PACKAGES[@]}"

VERSION=$(sed -n 's/^project(tonivel VERSION \([0-9.]*\).*/\1/p' "$ROOT_DIR/CMakeLists.txt")
OUT_DIR=$ROOT_DIR/build/windows
setup=$OUT_DIR/Tonivel-$VERSION-setup.exe
zip_file=$OUT_DIR/Tonivel-$VERSION-windows-x64.zip
shots=$OUT_DIR/screenshots
mkdir -p "$shots"

work=$(mktemp -d /tmp/tonivel-windows-test.XXXXXX)
xvfb_pid=
cleanup() {
    set +e
    [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    pulse_null_sink_stop 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# new_prefix NAME: a fresh Wine prefix, set up before anything runs in it.
new_prefix() {
    [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null || true
    export WINEPREFIX=$work/$1
    wine wineboot --init >/dev/null 2>&1
    wineserver -w
}

failures=0
passed=0
check() { # check WHAT COMMAND...: one named step of the black-box test.
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
        passed=$((passed + 1))
    else
        echo "FALHOU: $what" >&2
        failures=$((failures + 1))
    fi
}

# --- The unit tests, each program under Wine (CMake's cross-compiling emulator).
new_prefix unit
unit_status=0
(cd "$ROOT_DIR/build/windows-release" && ctest --output-on-failure -j "$JOBS") || unit_status=$?

# --- The black-box test, on a virtual X server with a private sound server.
export XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR"
source "$ROOT_DIR/scripts/pulse-null-sink.sh"
pulse_null_sink_start
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1366x768x24 -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 display_number <&"$display_fd"
export DISPLAY=:$display_number

new_prefix smoke
windows_user=$(wine cmd /c echo %USERNAME% 2>/dev/null | tr -d '\r')
local_appdata=$WINEPREFIX/drive_c/users/$windows_user/AppData/Local
start_menu="$WINEPREFIX/drive_c/users/$windows_user/AppData/Roaming/Microsoft/Windows/Start Menu/Programs"
install_dir=$local_appdata/Programs/Tonivel

wine "$setup" /S
wineserver -w
check "o instalador silencioso instala o programa por usuário" test -x "$install_dir/tonivel.exe"
check "o menu Iniciar tem a entrada \"Tonivel\"" test -f "$start_menu/Tonivel.lnk"

# window_named PATTERN [SECONDS]: the id of the visible window whose title matches.
window_named() {
    local pattern=$1 seconds=${2:-60} id
    for _ in $(seq $((seconds * 5))); do
        id=$(xdotool search --onlyvisible --name "$pattern" 2>/dev/null | head -n 1) || true
        if [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.2
    done
    return 1
}
# peak_at_monitor SECONDS: the loudest sample the sink plays in that time (0..32767).
peak_at_monitor() {
    timeout "$1" parec -d tonivel_null.monitor --format=s16le --rate=44100 --channels=2 \
        --raw >"$work/monitor.raw" 2>/dev/null || true
    python3 -c '
import array, sys
samples = array.array("h", open(sys.argv[1], "rb").read()[: 2 * (len(open(sys.argv[1], "rb").read()) // 2)])
print(max((abs(s) for s in samples), default=0))' "$work/monitor.raw"
}
# keys KEY...: presses the keys as the keyboard would, into the window that has the
# focus (XTEST: Wine takes no synthetic events sent to a window).
keys() { xdotool key --delay 250 "$@"; }
# focus_main WINDOW: gives the main window the focus back with a click on its help text,
# as a user would (with no window manager, Wine moves the focus on clicks alone).
focus_main() {
    xdotool mousemove --window "$1" 150 110 click 1
    sleep 0.5
}
no_error_box() { ! xdotool search --onlyvisible --name '^Tonivel$' >/dev/null 2>&1; }

# The Start menu entry starts the program in its own folder, where its recordings are.
start_ms=$(date +%s%3N)
wine start /unix "$start_menu/Tonivel.lnk"
main=$(window_named "^Tonivel - Versão $VERSION\$" 90) || main=
shown_ms=$(date +%s%3N)
check "a janela \"Tonivel - Versão $VERSION\" aparece" test -n "$main"
if [ -n "$main" ]; then
    echo "início -> janela: $((shown_ms - start_ms)) ms"
    sleep 2
    # The key list comes after the chord grid in the Tab order; typing completes the key.
    focus_main "$main"
    keys Tab
    xdotool type --delay 200 "Ré"
    keys Return
    sleep 1
    check "escolher a tonalidade não mostra erro" no_error_box
    import -window "$main" "$shots/main.png"

    # Play comes after the key list.
    keys Tab
    keys space &
    peak=$(peak_at_monitor 6)
    echo "pico no monitor depois do Play: $peak"
    check "Play soa no monitor do dispositivo nulo" test "$peak" -gt 1000
    check "Play não mostra erro" no_error_box
    import -window "$main" "$shots/main-playing.png"

    keys ctrl+t
    practice=$(window_named "^Treino de ouvido" 30) || practice=
    check "Ctrl+T abre \"Treino de ouvido\"" test -n "$practice"
    [ -n "$practice" ] && sleep 1 && import -window "$practice" "$shots/practice.png"

    focus_main "$main"
    keys ctrl+p
    staff=$(window_named "^Partitura" 30) || staff=
    check "Ctrl+P abre \"Partitura\"" test -n "$staff"
    check "a partitura mostra Ré Maior" test -n "$(xdotool search --onlyvisible --name "^Partitura.*Ré Maior" 2>/dev/null)"
    if [ -n "$staff" ]; then
        sleep 1
        import -window "$staff" "$shots/staff.png"
        # "Exportar PDF…" (Alt+E), then the file's Windows path in the save dialog.
        keys alt+e
        dialog=$(window_named "^Exportar PDF" 30) || dialog=
        check "o diálogo \"Exportar PDF\" abre" test -n "$dialog"
        if [ -n "$dialog" ]; then
            sleep 1
            # Wine's own save dialog: a click into its "File name" field, near its bottom.
            eval "$(xdotool getwindowgeometry --shell "$dialog")"
            xdotool mousemove --window "$dialog" $((WIDTH - 283)) $((HEIGHT - 40)) click 1
            sleep 0.5
            # The proposed name typed over (Wine's edit field takes no Ctrl+A).
            keys End shift+Home BackSpace
            xdotool type --delay 30 'C:\users\Public\Documents\folha.pdf'
            sleep 0.5
            import -window "$dialog" "$shots/export-dialog.png"
            keys Return
            pdf=$WINEPREFIX/drive_c/users/Public/Documents/folha.pdf
            for _ in $(seq 50); do [ -s "$pdf" ] && break; sleep 0.2; done
            check "a folha é salva em C:\\users\\Public\\Documents\\folha.pdf" \
                bash -c "head -c 5 '$pdf' | grep -q '%PDF-'"
            check "exportar não mostra erro" no_error_box
        fi
    fi
fi
wineserver -k 2>/dev/null || true
sleep 1

# The zip runs from any folder, here one with accents.
new_prefix zip
portable="$WINEPREFIX/drive_c/Área de trabalho"
mkdir -p "$portable"
unzip -q "$zip_file" -d "$portable"
# Started in its own folder, as Explorer starts a program opened there.
(cd "$portable/Tonivel-$VERSION" && wine tonivel.exe >/dev/null 2>&1 &)
zip_main=$(window_named "^Tonivel - Versão $VERSION\$" 90) || zip_main=
check "o programa do zip abre numa pasta com acentos" test -n "$zip_main"
if [ -n "$zip_main" ]; then
    sleep 2
    focus_main "$zip_main"
    keys Tab
    xdotool type --delay 200 "Sol"
    keys Return Tab
    sleep 1
    keys space &
    peak=$(peak_at_monitor 5)
    check "o programa do zip toca a gravação (pico $peak)" test "$peak" -gt 1000
    check "o programa do zip não mostra erro" no_error_box
fi
wineserver -k 2>/dev/null || true

# Uninstalling removes everything the installer put in place.
export WINEPREFIX=$work/smoke
wine "$install_dir/uninstall.exe" /S
wineserver -w
for _ in $(seq 50); do [ -e "$install_dir" ] || break; sleep 0.2; done
check "desinstalar apaga a pasta do programa" test ! -e "$install_dir"
check "desinstalar apaga a entrada do menu Iniciar" test ! -e "$start_menu/Tonivel.lnk"
check "desinstalar apaga a chave de registro" \
    bash -c '! wine reg query "HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Tonivel" >/dev/null 2>&1'

echo "Capturas de tela em $shots"
[ "$unit_status" -eq 0 ] || echo "FALHOU: os testes de unidade do Windows" >&2
echo "windows: $passed passed, $failures failed"
[ "$failures" -eq 0 ] && [ "$unit_status" -eq 0 ]

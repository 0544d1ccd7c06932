#!/usr/bin/env bash
# A private sound server that speaks the PulseAudio protocol and whose only output is a
# null sink, for the tests through the real audio path and for the benchmark: either
# PulseAudio itself or PipeWire with its PulseAudio service, the sound server of a
# Debian desktop. Nothing of it is shared with the user's own sound: it lives in a
# folder of its own, with its own D-Bus session bus for PipeWire's session manager.
#
# Source this file, then:
#   pulse_null_sink_start [SERVER]  starts SERVER (pulseaudio, the default, or
#                                   pipewire) in a new private folder and exports
#                                   PULSE_SERVER for the programs started afterwards;
#   pulse_null_sink_stop            stops it and removes the folder;
#   pulse_null_sink_unless_given    starts one only when PULSE_SERVER names none yet;
#   pulse_null_sink_release         stops the server that one started, if it did.
# Or run it, for a server that outlives the command (a CTest fixture, a test's own):
#   pulse-null-sink.sh start SERVER FOLDER   starts SERVER in FOLDER (made if missing)
#                                            and prints its PULSE_SERVER address;
#   pulse-null-sink.sh stop FOLDER           stops it (SIGTERM, then SIGKILL) and
#                                            removes FOLDER;
#   pulse-null-sink.sh halt FOLDER           stops it, keeping FOLDER to start again;
#   pulse-null-sink.sh freeze|thaw FOLDER    SIGSTOP / SIGCONT to all its processes.
# The sink is the server's default, named tonivel_null; what it plays can be recorded
# from its monitor: parec -d tonivel_null.monitor

SOUND_SERVERS=(pulseaudio pipewire)

# sound_server_address FOLDER: the PULSE_SERVER address of a server started in FOLDER.
sound_server_address() {
    echo "unix:$1/pulse/native"
}

# The environment of a private server's processes: everything in FOLDER.
_sound_server_env() {
    local folder=$1
    echo XDG_RUNTIME_DIR="$folder" PULSE_RUNTIME_PATH="$folder/pulse" HOME="$folder" \
        XDG_CONFIG_HOME="$folder/config" XDG_STATE_HOME="$folder/state" \
        XDG_DATA_HOME="$folder/data" DBUS_SESSION_BUS_ADDRESS="unix:path=$folder/bus" \
        PIPEWIRE_RUNTIME_DIR="$folder"
}

# _sound_server_spawn FOLDER NAME COMMAND...: starts a process of the server in the
# background, its output in FOLDER/NAME.log, and notes its process id in FOLDER/pids.
_sound_server_spawn() {
    local folder=$1 name=$2
    shift 2
    # shellcheck disable=SC2046
    env $(_sound_server_env "$folder") "$@" </dev/null >"$folder/$name.log" 2>&1 &
    echo "$!" >>"$folder/pids"
}

# _sound_server_alive PID: the process runs (a zombie left to a parent that never
# reaps it does not).
_sound_server_alive() {
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != Z ] && [ "$state" != X ]
}

# _sound_server_wait FOLDER WHAT TEST...: waits up to 10 s for TEST to pass while the
# server's processes live.
_sound_server_wait() {
    local folder=$1 what=$2
    shift 2
    local tries=0
    until "$@" >/dev/null 2>&1; do
        tries=$((tries + 1))
        local pid
        while read -r pid; do
            if ! _sound_server_alive "$pid"; then tries=1000; fi
        done <"$folder/pids"
        if [ "$tries" -gt 100 ]; then
            echo "O servidor de som de teste não iniciou ($what); registros:" >&2
            tail -n 20 "$folder"/*.log >&2 2>/dev/null || true
            return 1
        fi
        sleep 0.1
    done
}

_pulse_default_sink_is_ours() {
    pactl info 2>/dev/null | grep -q '^Default Sink: tonivel_null$'
}

_sound_server_start_pulseaudio() {
    local folder=$1
    # -n: no configuration file, only the modules named here; no idle exit, no
    # autospawn; the log goes to a file in the private folder.
    _sound_server_spawn "$folder" pulseaudio \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        --disallow-exit --system=no --log-target="file:$folder/pulseaudio-server.log" \
        -L "module-native-protocol-unix socket=$folder/pulse/native auth-anonymous=1" \
        -L "module-null-sink sink_name=tonivel_null sink_properties=device.description=Tonivel"
    _sound_server_wait "$folder" "pulseaudio" pactl info || return 1
    pactl set-default-sink tonivel_null >/dev/null
}

_sound_server_start_pipewire() {
    local folder=$1
    # The null sink comes from the daemon's own configuration, so that it survives a
    # restart of the PulseAudio service (a sink loaded with pactl lives inside that
    # service and goes with it).
    mkdir -p "$folder/config/pipewire/pipewire.conf.d"
    cat >"$folder/config/pipewire/pipewire.conf.d/tonivel-null-sink.conf" <<'EOF'
context.objects = [
    {   factory = adapter
        args = {
            factory.name            = support.null-audio-sink
            node.name               = "tonivel_null"
            node.description        = "Tonivel"
            media.class             = Audio/Sink
            audio.position          = [ FL FR ]
            monitor.channel-volumes = true
            object.linger           = true
        }
    }
]
EOF
    # The session manager quits without a session bus: a private one.
    _sound_server_spawn "$folder" dbus \
        dbus-daemon --session --address="unix:path=$folder/bus" --nofork --nopidfile
    _sound_server_wait "$folder" "dbus-daemon" test -S "$folder/bus" || return 1
    _sound_server_spawn "$folder" pipewire pipewire
    _sound_server_wait "$folder" "pipewire" test -S "$folder/pipewire-0" || return 1
    _sound_server_spawn "$folder" wireplumber wireplumber
    _sound_server_spawn "$folder" pipewire-pulse pipewire-pulse
    # Ready once the session manager has made the null sink the default.
    _sound_server_wait "$folder" "pipewire-pulse, wireplumber" _pulse_default_sink_is_ours
}

# sound_server_start SERVER FOLDER: starts SERVER privately in FOLDER; PULSE_SERVER is
# set for this shell's own pactl calls only.
sound_server_start() {
    local server=$1 folder=$2
    case "$server" in
        pulseaudio | pipewire) ;;
        *)
            echo "Servidor de som desconhecido: $server (use: ${SOUND_SERVERS[*]})" >&2
            return 2
            ;;
    esac
    # A server left in the folder by a run that was cut short goes first.
    sound_server_halt "$folder"
    mkdir -p "$folder/pulse"
    chmod 700 "$folder"
    : >"$folder/pids"
    echo "$server" >"$folder/server"
    local status=0
    PULSE_SERVER=$(sound_server_address "$folder") "_sound_server_start_$server" "$folder" ||
        status=$?
    if [ "$status" -ne 0 ]; then
        sound_server_halt "$folder"
    fi
    return "$status"
}

# sound_server_signal FOLDER SIGNAL: sends SIGNAL to every process of the server.
sound_server_signal() {
    local folder=$1 signal=$2 pid
    [ -f "$folder/pids" ] || return 0
    while read -r pid; do
        kill "-$signal" "$pid" 2>/dev/null || true
    done <"$folder/pids"
}

# sound_server_halt FOLDER: stops the server's processes, newest first, waiting up to
# 5 s for each before killing it; FOLDER stays.
sound_server_halt() {
    local folder=$1 pid
    [ -f "$folder/pids" ] || return 0
    sound_server_signal "$folder" CONT
    local pids
    mapfile -t pids < <(tac "$folder/pids")
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || continue
    done
    for pid in "${pids[@]}"; do
        local tries=0
        while _sound_server_alive "$pid"; do
            tries=$((tries + 1))
            if [ "$tries" -gt 50 ]; then
                kill -KILL "$pid" 2>/dev/null || true
                break
            fi
            sleep 0.1
        done
        # Reaped here when this shell started it.
        wait "$pid" 2>/dev/null || true
    done
    : >"$folder/pids"
}

# sound_server_stop FOLDER: stops the server and removes FOLDER.
sound_server_stop() {
    sound_server_halt "$1"
    rm -rf "$1"
}

PULSE_NULL_SINK_DIR=""

pulse_null_sink_start() {
    local server=${1:-pulseaudio}
    PULSE_NULL_SINK_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tonivel-sound.XXXXXX")
    if ! sound_server_start "$server" "$PULSE_NULL_SINK_DIR"; then
        rm -rf "$PULSE_NULL_SINK_DIR"
        PULSE_NULL_SINK_DIR=""
        return 1
    fi
    PULSE_SERVER=$(sound_server_address "$PULSE_NULL_SINK_DIR")
    export PULSE_SERVER
}

pulse_null_sink_stop() {
    if [ -n "$PULSE_NULL_SINK_DIR" ]; then
        sound_server_stop "$PULSE_NULL_SINK_DIR"
        PULSE_NULL_SINK_DIR=""
    fi
    unset PULSE_SERVER
}


_PULSE_NULL_SINK_OWN=false
pulse_null_sink_unless_given() {
    if [ -z "${PULSE_SERVER:-}" ]; then
        pulse_null_sink_start
        _PULSE_NULL_SINK_OWN=true
    fi
}

pulse_null_sink_release() {
    if [ "$_PULSE_NULL_SINK_OWN" = true ]; then
        pulse_null_sink_stop
        _PULSE_NULL_SINK_OWN=false
    fi
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    usage() {
        echo "uso: $0 start SERVIDOR PASTA | stop|halt|freeze|thaw PASTA" >&2
        echo "     (SERVIDOR: ${SOUND_SERVERS[*]})" >&2
        exit 2
    }
    [ $# -ge 2 ] || usage
    case "$1" in
        start)
            [ $# -eq 3 ] || usage
            sound_server_start "$2" "$3"
            sound_server_address "$3"
            ;;
        stop) sound_server_stop "$2" ;;
        halt) sound_server_halt "$2" ;;
        freeze) sound_server_signal "$2" STOP ;;
        thaw) sound_server_signal "$2" CONT ;;
        *) usage ;;
    esac
fi

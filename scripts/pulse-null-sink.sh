# A private PulseAudio sound server whose only output is a null sink, for the test
# through the real audio path and for the benchmark. Source this file, then:
#   pulse_null_sink_start   starts the server in a private runtime folder and exports
#                           PULSE_SERVER for the programs started afterwards;
#   pulse_null_sink_stop    stops it by its process id and removes the folder.
# What the sink plays can be recorded from its monitor: parec -d @DEFAULT_MONITOR@

PULSE_NULL_SINK_DIR=""
PULSE_NULL_SINK_PID=""

pulse_null_sink_start() {
    PULSE_NULL_SINK_DIR=$(mktemp -d "${TMPDIR:-/tmp}/tonivel-pulse.XXXXXX")
    local socket="$PULSE_NULL_SINK_DIR/native"
    # -n: no configuration file, only the modules named here; no idle exit, no
    # autospawn; the log goes to a file in the private folder.
    env XDG_RUNTIME_DIR="$PULSE_NULL_SINK_DIR" PULSE_RUNTIME_PATH="$PULSE_NULL_SINK_DIR" \
        HOME="$PULSE_NULL_SINK_DIR" \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
        --disallow-exit --system=no --log-target="file:$PULSE_NULL_SINK_DIR/pulseaudio.log" \
        -L "module-native-protocol-unix socket=$socket auth-anonymous=1" \
        -L "module-null-sink sink_name=tonivel_null sink_properties=device.description=Tonivel" \
        </dev/null >/dev/null 2>&1 &
    PULSE_NULL_SINK_PID=$!
    export PULSE_SERVER="unix:$socket"

    local tries=0
    until pactl info >/dev/null 2>&1; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ] || ! kill -0 "$PULSE_NULL_SINK_PID" 2>/dev/null; then
            echo "O servidor de som de teste não iniciou; registro:" >&2
            cat "$PULSE_NULL_SINK_DIR/pulseaudio.log" >&2 2>/dev/null || true
            pulse_null_sink_stop
            return 1
        fi
        sleep 0.1
    done
    pactl set-default-sink tonivel_null >/dev/null
}

pulse_null_sink_stop() {
    if [ -n "$PULSE_NULL_SINK_PID" ]; then
        kill "$PULSE_NULL_SINK_PID" 2>/dev/null || true
        wait "$PULSE_NULL_SINK_PID" 2>/dev/null || true
        PULSE_NULL_SINK_PID=""
    fi
    if [ -n "$PULSE_NULL_SINK_DIR" ]; then
        rm -rf "$PULSE_NULL_SINK_DIR"
        PULSE_NULL_SINK_DIR=""
    fi
    unset PULSE_SERVER
}

#pragma once

/* A bare playback stream of PipeWire's own protocol, for the benchmark of what any
 * client gets from a sound server: a square wave or silence, switched at any moment.
 * In C, as PipeWire's headers are written for it. */

#ifdef __cplusplus
extern "C" {
#endif

struct bare_pipewire;

/* Connects to the PipeWire daemon whose socket is `socket` (a path). Null if it fails. */
struct bare_pipewire* bare_pipewire_connect(const char* socket);
/* Makes a stream at `rate` asking for `latency_frames` a cycle, linked to the default
 * sink, sounding if `loud`. Returns at once: the stream links and starts afterwards. */
void bare_pipewire_stream(struct bare_pipewire* pipewire, int latency_frames, int rate, int loud);
/* Switches the stream between the square wave and silence. */
void bare_pipewire_loud(struct bare_pipewire* pipewire, int loud);
/* When (CLOCK_MONOTONIC, in nanoseconds) the first loud block since the last switch was
 * made; 0 while none has been. */
long long bare_pipewire_first_loud(struct bare_pipewire* pipewire);
void bare_pipewire_drop_stream(struct bare_pipewire* pipewire);
void bare_pipewire_close(struct bare_pipewire* pipewire);

#ifdef __cplusplus
}
#endif

/*
 * Plays a stereo square wave or silence through a PipeWire stream and notes when the first loud
 * block is made. A connection owns a loop thread, a context and a core; a stream is then made on
 * it, switched between sound and silence, and dropped before another is made or the whole is
 * closed. The caller and the audio callback share only two atomics, the loud switch and the time
 * stamp, so the callback takes no lock. Calls that touch PipeWire objects from the caller's thread
 * hold the loop's lock.
 */
#include "bench/bare_pipewire_stream.h"

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

struct bare_pipewire
{
    struct pw_thread_loop* loop;
    struct pw_context* context;
    struct pw_core* core;
    struct pw_stream* stream;
    struct spa_hook listener;
    atomic_int loud;
    atomic_llong first_loud;
    unsigned long frame; /* on the stream's thread only */
};

static long long now_ns(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}

/* The stream's thread: the square wave, loud enough for the monitor to hear at once. */
static void on_process(void* data)
{
    struct bare_pipewire* pipewire = data;
    struct pw_buffer* buffer = pw_stream_dequeue_buffer(pipewire->stream);
    if (buffer == NULL) {
        return;
    }
    struct spa_data* block = &buffer->buffer->datas[0];
    float* samples = block->data;
    if (samples == NULL) {
        return;
    }
    const uint32_t stride = 2 * sizeof(float);
    /* A frame is two floats, 8 bytes: a block of 8192 bytes holds 1024 frames, and a request for
       256 cuts that to 256. A request of 0 means no suggestion, so the block is filled whole. */
    uint32_t frames = block->maxsize / stride;
    if (buffer->requested != 0 && buffer->requested < frames) {
        frames = (uint32_t)buffer->requested;
    }
    const int loud = atomic_load(&pipewire->loud);
    /* Zero stands for "not yet", so only the first loud block after a reset is stamped, before its
       samples are written. */
    if (loud && atomic_load(&pipewire->first_loud) == 0) {
        atomic_store(&pipewire->first_loud, now_ns());
    }
    for (uint32_t i = 0; i < frames; ++i) {
        /* Each level lasts 50 frames: frames 0 to 49 give -0.5, 50 to 99 give 0.5, which is 480 Hz
           at a rate of 48000. The counter stands still during silence. */
        const float level = !loud ? 0.0f : (pipewire->frame++ / 50) % 2 ? 0.5f : -0.5f;
        samples[2 * i] = level;
        samples[2 * i + 1] = level;
    }
    block->chunk->offset = 0;
    block->chunk->stride = (int32_t)stride;
    block->chunk->size = frames * stride;
    pw_stream_queue_buffer(pipewire->stream, buffer);
}

static const struct pw_stream_events stream_events = {
    .version = PW_VERSION_STREAM_EVENTS,
    .process = on_process,
};

struct bare_pipewire* bare_pipewire_connect(const char* socket)
{
    pw_init(NULL, NULL);
    /* Zeroed, so that a null stream or core tells the closing code what was never made. */
    struct bare_pipewire* pipewire = calloc(1, sizeof *pipewire);
    if (pipewire == NULL) {
        return NULL;
    }
    pipewire->loop = pw_thread_loop_new("bare-pipewire", NULL);
    /* Held across the start, so that the new thread cannot run the loop while the context and core
       are still being made. */
    pw_thread_loop_lock(pipewire->loop);
    pw_thread_loop_start(pipewire->loop);
    pipewire->context = pw_context_new(pw_thread_loop_get_loop(pipewire->loop), NULL, 0);
    pipewire->core = pw_context_connect(pipewire->context,
                                        pw_properties_new(PW_KEY_REMOTE_NAME, socket, NULL), 0);
    pw_thread_loop_unlock(pipewire->loop);
    if (pipewire->core == NULL) {
        bare_pipewire_close(pipewire);
        return NULL;
    }
    return pipewire;
}

void bare_pipewire_stream(struct bare_pipewire* pipewire, int latency_frames, int rate, int loud)
{
    char latency[32];
    /* A fraction of a second as PipeWire reads it: 256 frames at 48000 become "256/48000". */
    snprintf(latency, sizeof latency, "%d/%d", latency_frames, rate);
    atomic_store(&pipewire->first_loud, 0);
    atomic_store(&pipewire->loud, loud);
    pw_thread_loop_lock(pipewire->loop);
    pipewire->stream = pw_stream_new(
        pipewire->core, "bare stream",
        pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback",
                          PW_KEY_MEDIA_ROLE, "Music", PW_KEY_NODE_LATENCY, latency, NULL));
    pw_stream_add_listener(pipewire->stream, &pipewire->listener, &stream_events, pipewire);
    struct spa_audio_info_raw format = {
        .format = SPA_AUDIO_FORMAT_F32,
        .rate = (uint32_t)rate,
        .channels = 2,
        .position = {SPA_AUDIO_CHANNEL_FL, SPA_AUDIO_CHANNEL_FR},
    };
    /* The format is built in this buffer and params points into it, so it must last until the
       connect call returns. */
    uint8_t pod[1024];
    struct spa_pod_builder builder = SPA_POD_BUILDER_INIT(pod, sizeof pod);
    const struct spa_pod* params[1] = {
        spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &format)};
    pw_stream_connect(pipewire->stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                      PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                          PW_STREAM_FLAG_RT_PROCESS,
                      params, 1);
    pw_thread_loop_unlock(pipewire->loop);
}

void bare_pipewire_loud(struct bare_pipewire* pipewire, int loud)
{
    /* The stamp is cleared before the switch, so that a block made right after turning the sound
       on keeps its time. */
    atomic_store(&pipewire->first_loud, 0);
    atomic_store(&pipewire->loud, loud);
}

long long bare_pipewire_first_loud(struct bare_pipewire* pipewire)
{
    return atomic_load(&pipewire->first_loud);
}

void bare_pipewire_drop_stream(struct bare_pipewire* pipewire)
{
    pw_thread_loop_lock(pipewire->loop);
    if (pipewire->stream != NULL) {
        pw_stream_destroy(pipewire->stream);
        pipewire->stream = NULL;
    }
    pw_thread_loop_unlock(pipewire->loop);
    atomic_store(&pipewire->loud, 0);
}

void bare_pipewire_close(struct bare_pipewire* pipewire)
{
    bare_pipewire_drop_stream(pipewire);
    pw_thread_loop_lock(pipewire->loop);
    if (pipewire->core != NULL) {
        pw_core_disconnect(pipewire->core);
    }
    pw_thread_loop_unlock(pipewire->loop);
    /* Stopping joins the loop's thread, which may need the lock to finish, so the lock is released
       first. */
    pw_thread_loop_stop(pipewire->loop);
    pw_context_destroy(pipewire->context);
    pw_thread_loop_destroy(pipewire->loop);
    free(pipewire);
}

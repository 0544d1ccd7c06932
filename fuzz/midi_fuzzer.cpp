// libFuzzer entry point for the strict MIDI file reader: any bytes must either be
// summarised or refused with MidiFileError; anything else (another exception, a crash,
// a sanitizer report) is a fault in the reader.
#include "audio/midi_file.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    try {
        const audio::MidiSummary summary = audio::CheckMidi(std::span(data, size));
        (void)summary;
    } catch (const audio::MidiFileError&) {
    }
    return 0;
}

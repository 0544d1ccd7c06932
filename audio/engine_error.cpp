#include "audio/midi_engine.h"

namespace audio {

// MidiEngineError's key function: its virtual table and type information are written
// here, with default visibility, into the program and into the synthesizer's module,
// which both build this file.
MidiEngineError::~MidiEngineError() = default;

} // namespace audio

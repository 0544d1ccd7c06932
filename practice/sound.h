#pragma once

#include "harmony/chord_tones.h"
#include "practice/levels.h"
#include "practice/session.h"
#include "practice/tempo.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace practice {

// What a question sounds like, in beats (their length is the tempo's): the cadence
// I - IV - V - I sets the key, a silence, then the chord to name, held.
inline constexpr std::uint32_t CadenceChordBeats = 1;
inline constexpr std::uint32_t CadenceTonicBeats = 2; // the cadence's last chord
inline constexpr std::uint32_t SilenceBeats = 1;
inline constexpr std::uint32_t ChordBeats = 3;
// A secondary dominant's resolution, once the question has been answered.
inline constexpr std::uint32_t ResolutionBeats = 3;

// The parts of a sound that the practice waits for: a chord to name (a question names one,
// a progression several, counted from 0) and the resolution that follows a secondary
// dominant.
enum class Cue
{
    Chord,
    Resolution,
};

// Where such a part begins: a Marker event of the sound's file, which the player reports
// as the engine's position reaches it.
struct SoundMarker
{
    Cue cue;
    int chord;                       // the chord it belongs to, from 0
    std::string text;                // the Marker event's text: "acorde 1", "resolução 1"
    std::chrono::milliseconds at{0}; // from the start of the sound

    friend bool operator==(const SoundMarker&, const SoundMarker&) = default;
};

// The text of a part's Marker event.
std::string CueText(Cue cue, int chord);

// A sound of the practice: a Standard MIDI File and where its parts begin, in order.
struct Sound
{
    std::vector<std::uint8_t> bytes;
    std::vector<SoundMarker> markers;

    // The position in markers of the one with that text, if the sound has one.
    std::optional<std::size_t> MarkerNamed(std::string_view text) const;
};

// The chords of a cadence in a key (2 to 16), as the diatonic row shows them, V7 as the
// seventh-chord grid names it.
std::vector<harmony::ChordTones> Cadence(std::int32_t keyIndex, std::span<const Answer> cadence);
// I, IV, V, I, or with the dominant seventh V7 in the place of V.
std::vector<harmony::ChordTones> Cadence(std::int32_t keyIndex, bool dominantSeventh = false);

// The sounds of the practice, composed by the recordings' composer. The cadence and a
// secondary dominant with its resolution are led in four voices by the recordings' voice
// leading; a chord heard alone is voiced as the recordings voice it, over its root an
// octave below. A chord to name and a resolution are marked where they begin.
// The question: the cadence, the silence and the chord.
Sound QuestionSound(std::int32_t keyIndex, const harmony::ChordTones& chord,
                    bool dominantSeventh = false, Tempo tempo = DefaultTempo);
// The cadence alone.
Sound CadenceSound(std::int32_t keyIndex, bool dominantSeventh = false, Tempo tempo = DefaultTempo);
// The chord alone, or a secondary dominant followed by its resolution.
Sound ChordSound(const harmony::ChordTones& chord,
                 const std::optional<harmony::ChordTones>& resolution = {},
                 Tempo tempo = DefaultTempo);

// What the practice plays for a question, at its level and a tempo. The cadence is the
// level's; a secondary dominant sounds as it will resolve, the same chord before and after
// the answer.
// The question: the cadence, the silence and the chord.
Sound QuestionSound(const Question& question, Tempo tempo);
// The question's cadence alone.
Sound CadenceSound(const Question& question, Tempo tempo);
// The question's chord: alone before its answer; once answered, a secondary dominant
// followed by its resolution.
Sound AskedChordSound(const Question& question, bool answered, Tempo tempo);

} // namespace practice

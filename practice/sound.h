#pragma once

#include "harmony/chord_tones.h"
#include "practice/session.h"
#include "practice/tempo.h"

#include <cstdint>
#include <optional>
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

// The cadence of a key (2 to 16): I, IV, V, I as the diatonic row shows them, or with the
// dominant seventh V7 in the place of V.
std::vector<harmony::ChordTones> Cadence(std::int32_t keyIndex, bool dominantSeventh = false);

// The sounds of the practice, as Standard MIDI Files composed by the recordings'
// composer. The cadence and a secondary dominant with its resolution are led in four
// voices by the recordings' voice leading; a chord heard alone is voiced as the
// recordings voice it, over its root an octave below.
// The question: the cadence, the silence and the chord.
std::vector<std::uint8_t> QuestionSound(std::int32_t keyIndex, const harmony::ChordTones& chord,
                                        bool dominantSeventh = false, Tempo tempo = DefaultTempo);
// The cadence alone.
std::vector<std::uint8_t> CadenceSound(std::int32_t keyIndex, bool dominantSeventh = false,
                                       Tempo tempo = DefaultTempo);
// The chord alone, or a secondary dominant followed by its resolution.
std::vector<std::uint8_t> ChordSound(const harmony::ChordTones& chord,
                                     const std::optional<harmony::ChordTones>& resolution = {},
                                     Tempo tempo = DefaultTempo);

// What the practice window plays for a question, at its level and a tempo. The cadence
// has V7 at the level that asks for it; a secondary dominant sounds as it will resolve,
// the same chord before and after the answer.
// The question: the cadence, the silence and the chord.
std::vector<std::uint8_t> QuestionSound(const Question& question, Tempo tempo);
// The question's cadence alone.
std::vector<std::uint8_t> CadenceSound(const Question& question, Tempo tempo);
// The question's chord: alone before its answer; once answered, a secondary dominant
// followed by its resolution.
std::vector<std::uint8_t> AskedChordSound(const Question& question, bool answered, Tempo tempo);

} // namespace practice

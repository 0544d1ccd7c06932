// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercises/solution.h"

#include "exercises/correction.h"
#include "harmony/notes.h"
#include "harmony/voice_leading.h"
#include "voicing/voicing.h"

#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace exercises {

namespace {

// The chord's tone a key sounds, as a written note; nothing for a key outside the chord.
std::optional<Note> Spelt(const DegreeChord& chord, int key)
{
    // The remainder is brought into 0 to 11 before comparing, and the first tone that matches
    // gives the spelling.
    for (int tone : chord.tones)
        if (harmony::PitchClassOf(tone) == (key % 12 + 12) % 12)
            return Note{tone, key};
    return std::nullopt;
}

// The last step of both ways of finding a solution: it spells the keys as notes and returns them
// only if Correct finds nothing. One key outside its chord rejects the whole line.
std::optional<std::vector<ChordNotes>> Written(const Exercise& exercise,
                                               const std::vector<std::array<int, 4>>& keys)
{
    std::vector<ChordNotes> notes(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        for (std::size_t voice = 0; voice < VoiceCount; ++voice) {
            notes[i][voice] = Spelt(exercise.chords[i], keys[i][voice]);
            if (!notes[i][voice])
                return std::nullopt;
        }
    // The given notes replace the ones just spelt, so the solution shows them exactly as the
    // exercise does. This comes before Correct, which must judge the notes that are returned.
    for (std::size_t i = 0; i < exercise.given.size() && i < notes.size(); ++i)
        notes[i][static_cast<std::size_t>(exercise.givenVoice)] = exercise.given[i];
    if (!Correct({exercise, notes}).empty())
        return std::nullopt;
    return notes;
}

// The program's voicing over the given bass.
std::optional<std::vector<ChordNotes>> LedOverBass(const Exercise& exercise)
{
    // Reads a given note for every chord, which FindSolution has made sure of.
    std::vector<voicing::ProgressionChord> progression;
    for (std::size_t i = 0; i < exercise.chords.size(); ++i)
        progression.push_back(
            {exercise.chords[i].tones, exercise.given[i].key, exercise.chords[i].dominant});
    try {
        std::vector<std::array<int, 4>> keys;
        for (const voicing::FourVoices& voices : voicing::LeadFourVoices(progression))
            keys.push_back({voices[0], voices[1], voices[2], voices[3]});
        return Written(exercise, keys);
    } catch (const std::logic_error&) {
        // A logic_error counts as finding no voicing, so FindSolution goes on to the search
        // instead of failing.
        return std::nullopt;
    }
}

harmony::SoundingChord Sounding(const DegreeChord& chord, const std::array<int, 4>& keys)
{
    const auto tone = [&](std::size_t i) {
        // A chord of three tones gets -1 for the fourth, a value no pitch class has.
        return i < chord.tones.size() ? harmony::PitchClassOf(chord.tones[i]) : -1;
    };
    return {chord.degree,  {keys.begin(), keys.end()}, tone(0), tone(1), tone(2), tone(3),
            chord.dominant};
}

// Every voicing of a chord that the chord rules and the checker pass, the given voice on
// its key.
std::vector<harmony::SoundingChord> Voicings(const DegreeChord& chord, int givenVoice, int givenKey)
{
    std::vector<harmony::SoundingChord> voicings;
    // The given voice's range is narrowed to its single key, so the loops below need no special
    // case for it.
    std::array<harmony::VoiceRange, 4> ranges{};
    for (int voice = 0; voice < VoiceCount; ++voice)
        ranges[static_cast<std::size_t>(voice)] = voice == givenVoice
                                                      ? harmony::VoiceRange{givenKey, givenKey}
                                                      : harmony::FourVoiceRange(voice);
    std::array<int, 4> keys{};
    // Each voice starts no lower than the one under it, so voices may meet but never cross. The
    // upper three also stay within an octave of their neighbour: with keys[1] at 55, keys[2] runs
    // from 55 to 67 at most. Between the lowest two there is no such limit.
    for (keys[0] = ranges[0].lowest; keys[0] <= ranges[0].highest; ++keys[0])
        for (keys[1] = std::max(ranges[1].lowest, keys[0]); keys[1] <= ranges[1].highest; ++keys[1])
            for (keys[2] = std::max(ranges[2].lowest, keys[1]);
                 keys[2] <= std::min(ranges[2].highest, keys[1] + 12); ++keys[2])
                for (keys[3] = std::max(ranges[3].lowest, keys[2]);
                     keys[3] <= std::min(ranges[3].highest, keys[2] + 12); ++keys[3]) {
                    if (!ChordRulesHold(chord, keys))
                        continue;
                    harmony::SoundingChord sounding = Sounding(chord, keys);
                    // Given a single chord, so this judges the voicing by itself; how it follows
                    // another chord is left to LeadsWell in Searched.
                    if (harmony::CheckVoiceLeading({sounding}).empty())
                        voicings.push_back(std::move(sounding));
                }
    return voicings;
}

// Adds up the semitones each voice moves: from 48, 55, 64, 72 to 43, 55, 62, 71 is 5 + 0 + 2 + 1 =
// 8. The given voice adds the same amount for every candidate, so it doesn't sway the choice.
int Motion(const harmony::SoundingChord& from, const harmony::SoundingChord& to)
{
    int motion = 0;
    for (std::size_t voice = 0; voice < VoiceCount; ++voice)
        motion += std::abs(to.keys[voice] - from.keys[voice]);
    return motion;
}

// Whether a voicing leaves out its fifth: a little dearer than a complete one.
int Incomplete(const harmony::SoundingChord& chord)
{
    for (int key : chord.keys)
        if ((key % 12 + 12) % 12 == chord.fifth)
            return 0;
    // On the same scale as Motion: leaving out the fifth costs as much as two semitones of
    // movement.
    return 2;
}

// Finds the cheapest path through the candidates of each chord, as BassLine does with keys: cost
// holds the best total ending at each candidate and from its predecessor's place. It needs at
// least one chord, and a given note for each.
std::optional<std::vector<ChordNotes>> Searched(const Exercise& exercise)
{
    constexpr int Unreachable = std::numeric_limits<int>::max();
    const std::size_t count = exercise.chords.size();
    std::vector<std::vector<harmony::SoundingChord>> candidates;
    for (std::size_t i = 0; i < count; ++i)
        candidates.push_back(
            Voicings(exercise.chords[i], exercise.givenVoice, exercise.given[i].key));
    std::vector<std::vector<int>> cost(count), from(count);
    for (const harmony::SoundingChord& first : candidates[0])
        cost[0].push_back(Incomplete(first));
    from[0].assign(candidates[0].size(), -1);
    for (std::size_t i = 1; i < count; ++i) {
        cost[i].assign(candidates[i].size(), Unreachable);
        from[i].assign(candidates[i].size(), -1);
        for (std::size_t c = 0; c < candidates[i].size(); ++c)
            for (std::size_t p = 0; p < candidates[i - 1].size(); ++p) {
                // An unreachable predecessor can't be extended, and adding to the largest int
                // would overflow.
                if (cost[i - 1][p] == Unreachable)
                    continue;
                const int total = cost[i - 1][p] + Incomplete(candidates[i][c]) +
                                  Motion(candidates[i - 1][p], candidates[i][c]);
                // LeadsWell is asked only about a step that would lower the cost. With a
                // predecessor at 10, an incomplete chord and a motion of 8, the total is 10 + 2 +
                // 8 = 20, and a candidate already at 20 or less is left alone.
                if (total >= cost[i][c] ||
                    !harmony::LeadsWell(candidates[i - 1][p], candidates[i][c]))
                    continue;
                cost[i][c] = total;
                from[i][c] = static_cast<int>(p);
            }
    }
    int best = -1;
    for (std::size_t c = 0; c < cost.back().size(); ++c)
        if (cost.back()[c] != Unreachable && (best < 0 || cost.back()[c] < cost.back()[best]))
            best = static_cast<int>(c);
    // Also the result when any chord has no candidates at all, since nothing after it can be
    // reached.
    if (best < 0)
        return std::nullopt;
    std::vector<std::array<int, 4>> keys(count);
    // Follows from backwards from the cheapest end. The candidate is read before best is replaced
    // by its predecessor's place.
    for (std::size_t i = count; i-- > 0;) {
        const harmony::SoundingChord& chosen = candidates[i][static_cast<std::size_t>(best)];
        keys[i] = {chosen.keys[0], chosen.keys[1], chosen.keys[2], chosen.keys[3]};
        best = from[i][static_cast<std::size_t>(best)];
    }
    // The search compared neighbouring chords only; Written has Correct judge the line as a whole.
    return Written(exercise, keys);
}

} // namespace

std::optional<std::vector<ChordNotes>> FindSolution(const Exercise& exercise)
{
    // Both ways below read a given note for each chord, and the search reads the first chord
    // without asking whether there is one.
    if (exercise.chords.empty() || exercise.given.size() != exercise.chords.size())
        return std::nullopt;
    if (exercise.givenVoice == Bass)
        if (std::optional<std::vector<ChordNotes>> led = LedOverBass(exercise))
            return led;
    return Searched(exercise);
}

} // namespace exercises

// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercises/levels.h"

#include "exercises/degrees.h"
#include "harmony/notes.h"

#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

namespace exercises {

namespace {

// The band the given bass keeps to, within the bass's range (Mi 2 to Dó 4), the key it
// starts nearest and its largest leap, a major sixth.
constexpr int LowestBass = 40;
constexpr int HighestBass = 60;
// Only the first note is measured against this key; later notes are weighed by their leaps alone.
constexpr int MiddleBass = 48;
constexpr int LargestLeap = 9;

std::vector<std::string> Tokens(std::string_view text)
{
    std::vector<std::string> tokens;
    for (std::size_t start = 0; start < text.size();) {
        // At the last token find returns npos, which min turns into the text's size; start then
        // becomes size + 1 and ends the loop. A run of spaces gives end == start and adds no
        // token.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start)
            tokens.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return tokens;
}

// The first key at or above lowest with the pitch class. From 40, whose class is 4, class 0 gives
// 40 + (0 - 4 + 12) % 12 = 48, and class 4 gives 40 itself. The added 12 keeps the remainder from
// going negative.
int KeyFrom(int lowest, int pitchClass)
{
    return lowest + (pitchClass - lowest % 12 + 12) % 12;
}

} // namespace

const std::vector<Level>& Levels()
{
    static const std::vector<Level> levels{
        {"Nível 1 – I, IV e V",
         {"I IV V I", "I V I IV V I", "I IV I V I", "I IV V I IV V I", "I IV I IV V I",
          "I V I IV I V I", "I IV V I IV I V I"}},
        {"Nível 2 – com ii e vi",
         {"I vi ii V I", "I ii V I", "I vi IV V I", "I IV ii V I", "I vi ii V I IV V I",
          "I vi IV ii V I", "I ii V I vi ii V I"}},
        {"Nível 3 – com V7",
         {"I IV V7 I", "I ii V7 I", "I vi ii V7 I", "I IV V I ii V7 I", "I vi IV V7 I",
          "I V7 I IV V7 I", "I ii V7 I vi ii V7 I"}},
        {"Nível 4 – dominantes secundárias",
         {"I V/V V I", "I V7/V V I", "I V7/ii ii V7 I", "I V7/IV IV V7 I", "I V/vi vi ii V I",
          "I vi V/V V7 I", "I V7/IV IV V/V V7 I", "I V/ii ii V/V V I", "I V7/IV IV V/V V I V7 I"}},
    };
    return levels;
}

std::vector<Note> BassLine(const std::vector<DegreeChord>& chords)
{
    // Each chord's root on every key of the bass's band; of all the lines whose leaps are
    // at most a major sixth, the one that leaps least in all, then the one starting nearest the
    // middle of the band.
    struct Way
    {
        int key;
        // The largest int marks a key that no allowed line has reached.
        int cost = std::numeric_limits<int>::max();
        // The place of the previous key in the chord before's list, not the key itself; -1 for the
        // first chord.
        int from = -1;
    };
    std::vector<std::vector<Way>> ways;
    for (const DegreeChord& chord : chords) {
        std::vector<Way> keys;
        // The band spans 21 keys, so a root has one or two places in it: class 0 has 48 and 60,
        // class 3 only 51.
        for (int key = KeyFrom(LowestBass, harmony::PitchClassOf(chord.tones.front()));
             key <= HighestBass; key += 12)
            keys.push_back({key});
        ways.push_back(std::move(keys));
    }
    if (ways.empty())
        return {};
    // The first chord has no leap, so its cost is the distance from the middle: 48 costs 0 and 60
    // costs 12.
    for (Way& way : ways.front())
        way.cost = std::abs(way.key - MiddleBass);
    for (std::size_t i = 1; i < ways.size(); ++i)
        for (Way& way : ways[i])
            for (std::size_t p = 0; p < ways[i - 1].size(); ++p) {
                const Way& before = ways[i - 1][p];
                const int leap = std::abs(way.key - before.key);
                // Skipping unreached keys also keeps the sum below from overflowing the largest
                // int.
                if (before.cost == std::numeric_limits<int>::max() || leap > LargestLeap)
                    continue;
                // Leaps weigh more than the start.
                const int cost = before.cost + 4 * leap;
                // On a tie the earlier, lower previous key stays.
                if (cost < way.cost) {
                    way.cost = cost;
                    way.from = static_cast<int>(p);
                }
            }
    int best = -1;
    for (std::size_t k = 0; k < ways.back().size(); ++k)
        if (ways.back()[k].cost != std::numeric_limits<int>::max() &&
            (best < 0 || ways.back()[k].cost < ways.back()[static_cast<std::size_t>(best)].cost))
            best = static_cast<int>(k);
    // Reached when some chord has no key within LargestLeap of a reachable key of the chord
    // before.
    if (best < 0)
        throw std::logic_error("BassLine: no line leaps at most a sixth");
    std::vector<Note> bass(chords.size());
    // Goes from the last chord to the first, since from points backwards. The index is unsigned,
    // so it is tested before it is decremented. Each note takes its spelling from the chord's
    // first tone and its key from the line.
    for (std::size_t i = chords.size(); i-- > 0;) {
        const Way& way = ways[i][static_cast<std::size_t>(best)];
        bass[i] = {chords[i].tones.front(), way.key};
        best = way.from;
    }
    return bass;
}

// The arguments are checked before anything is indexed, and the bass is made last because BassLine
// needs the whole list of chords. A degree of the level's own text that ChordOfDegree can't read
// is a logic_error, not an out_of_range, as no argument caused it.
Exercise ExerciseOf(int level, int progression, std::int32_t keyIndex)
{
    const std::vector<Level>& levels = Levels();
    if (level < 0 || level >= static_cast<int>(levels.size()))
        throw std::out_of_range("ExerciseOf: no level " + std::to_string(level));
    const Level& chosen = levels[static_cast<std::size_t>(level)];
    if (progression < 0 || progression >= static_cast<int>(chosen.progressions.size()))
        throw std::out_of_range("ExerciseOf: no progression " + std::to_string(progression));
    if (!harmony::IsKey(keyIndex))
        throw std::out_of_range("ExerciseOf: " + std::to_string(keyIndex) + " is not a key");
    Exercise exercise;
    exercise.title = std::string(chosen.name);
    exercise.keyIndex = keyIndex;
    exercise.level = level;
    exercise.givenVoice = Bass;
    for (const std::string& token :
         Tokens(chosen.progressions[static_cast<std::size_t>(progression)])) {
        std::optional<DegreeChord> chord = ChordOfDegree(keyIndex, token);
        if (!chord)
            throw std::logic_error("ExerciseOf: the level's degree " + token + " is unknown");
        exercise.chords.push_back(std::move(*chord));
    }
    exercise.given = BassLine(exercise.chords);
    return exercise;
}

Exercise DrawExercise(int level, std::int32_t keyIndex, std::mt19937& random, int avoid)
{
    if (level < 0 || level >= static_cast<int>(Levels().size()))
        throw std::out_of_range("DrawExercise: no level " + std::to_string(level));
    const int count =
        static_cast<int>(Levels()[static_cast<std::size_t>(level)].progressions.size());
    // An avoid outside the list, such as the default -1, or a list of one progression leaves the
    // draw unrestricted.
    const bool avoiding = avoid >= 0 && avoid < count && count > 1;
    std::uniform_int_distribution<int> pick(0, count - (avoiding ? 2 : 1));
    int progression = pick(random);
    // The draw has one value fewer and steps over avoid, so the others stay equally likely. With 7
    // progressions and avoid 2, pick gives 0 to 5: 0 and 1 stay, and 2 to 5 become 3 to 6.
    if (avoiding && progression >= avoid)
        ++progression;
    return ExerciseOf(level, progression, keyIndex);
}

// The exercise doesn't keep its progression's place, so this finds it by comparing degrees; the
// key plays no part. An unknown level gives -1 here instead of throwing.
int ProgressionOf(const Exercise& exercise)
{
    if (exercise.level < 0 || exercise.level >= static_cast<int>(Levels().size()))
        return -1;
    const Level& level = Levels()[static_cast<std::size_t>(exercise.level)];
    for (std::size_t i = 0; i < level.progressions.size(); ++i) {
        const std::vector<std::string> tokens = Tokens(level.progressions[i]);
        if (tokens.size() != exercise.chords.size())
            continue;
        bool same = true;
        // The level's text goes through NormalDegree first, because the exercise's chords are
        // compared by their degree field and the two spellings could differ.
        for (std::size_t c = 0; c < tokens.size() && same; ++c)
            same = NormalDegree(tokens[c]) == exercise.chords[c].degree;
        if (same)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace exercises

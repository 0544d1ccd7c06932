/*
 * Turns chord tones, given as note positions with the root first, into MIDI keys. Single chords
 * are stacked directly above a root that KeyFrom places in a fixed octave. Progressions take a
 * search: Candidates lists the voicings of each chord over its given bass, LeadFourVoices finds
 * the cheapest chain of them that the harmony checker accepts, and VoicesOf strips the result to
 * keys. CadenceVoices and ResolutionVoices choose the basses and mark the dominants, then hand
 * over to that search. The functions share no mutable state.
 */
#include "voicing/voicing.h"

#include "harmony/notes.h"
#include "harmony/voice_leading.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>
#include <string>

namespace voicing {

namespace {

// Lowest and highest root of a voiced chord: G3 and F#4.
constexpr int LowestRoot = 55;
constexpr int HighestRoot = 66;

// The key of a pitch class at or above a lowest key, within the octave above it.
int KeyFrom(int lowest, int pitchClass)
{
    // The added 12 keeps the dividend from going negative, since % would then give a negative
    // remainder. For lowest 55 and class 0: (0 - 7 + 12) % 12 = 5, so key 60.
    return lowest + (pitchClass - lowest % 12 + 12) % 12;
}

// Where the first chord of a progression puts its soprano, near the middle of the
// treble staff.
constexpr int SopranoHome = 69;

// What leaving out a tone costs, against a semitone of motion: a seventh chord is heard
// as well without its fifth, a triad loses more.
constexpr int SeventhWithoutFifth = 1;
constexpr int TriadWithoutFifth = 4;

struct Candidate
{
    harmony::SoundingChord chord;
    // Candidates fills in the doubling part alone; LeadFourVoices adds the soprano's distance from
    // SopranoHome when it seeds the first chord.
    int cost; // of its doubling, and for the first chord of its register
};

// Every close voicing of a chord's upper three voices over its bass, with what its
// doubling costs.
std::vector<Candidate> Candidates(const ProgressionChord& chord)
{
    if (chord.notePositions.size() < 3 || chord.notePositions.size() > 4)
        throw std::invalid_argument("LeadFourVoices: a chord needs three or four tones");
    std::vector<int> classes;
    for (int position : chord.notePositions)
        classes.push_back(harmony::PitchClassOf(position));
    const bool seventh = classes.size() == 4;
    // The upper voices' tones: complete, or without the fifth and the root doubled.
    std::vector<std::pair<std::vector<int>, int>> doublings;
    if (seventh) {
        doublings.push_back({{classes[1], classes[2], classes[3]}, 0});
        doublings.push_back({{classes[0], classes[1], classes[3]}, SeventhWithoutFifth});
    } else {
        doublings.push_back({{classes[0], classes[1], classes[2]}, 0});
        doublings.push_back({{classes[0], classes[0], classes[1]}, TriadWithoutFifth});
    }
    // Sorted here and again for each trial voicing, so that comparing the vectors compares the
    // tones whatever voice sings them, doublings included.
    for (auto& [tones, cost] : doublings)
        std::sort(tones.begin(), tones.end());

    // One chord serves as the template: its keys are overwritten for each match and the vector
    // stores a copy. The -1 stands for no seventh.
    harmony::SoundingChord sounding{
        {}, {}, classes[0], classes[1], classes[2], seventh ? classes[3] : -1, chord.dominant};
    const harmony::VoiceRange tenor = harmony::FourVoiceRange(1);
    const harmony::VoiceRange alto = harmony::FourVoiceRange(2);
    const harmony::VoiceRange soprano = harmony::FourVoiceRange(3);
    std::vector<Candidate> candidates;
    // Each voice starts a key above the one below, so voices neither cross nor share a key. The
    // limit t + 12 is inclusive because a doubled root needs it: tenor and soprano then stand
    // exactly an octave apart, as in 60, 64, 72.
    for (int t = std::max(tenor.lowest, chord.bassKey + 1); t <= tenor.highest; ++t)
        for (int a = std::max(alto.lowest, t + 1); a <= alto.highest; ++a)
            for (int s = std::max(soprano.lowest, a + 1); s <= std::min(soprano.highest, t + 12);
                 ++s) {
                std::vector<int> tones{t % 12, a % 12, s % 12};
                std::sort(tones.begin(), tones.end());
                for (const auto& [wanted, cost] : doublings) {
                    if (tones != wanted)
                        continue;
                    sounding.keys = {chord.bassKey, t, a, s};
                    candidates.push_back({sounding, cost});
                    break;
                }
            }
    return candidates;
}

// Semitones moved by the upper three voices: 60, 64, 67 to 60, 65, 69 gives 0 + 1 + 2 = 3. The
// bass is left out because the caller fixes it, so it cannot tell one candidate from another.
int Motion(const harmony::SoundingChord& from, const harmony::SoundingChord& to)
{
    int motion = 0;
    for (std::size_t voice = 1; voice < 4; ++voice)
        motion += std::abs(to.keys[voice] - from.keys[voice]);
    return motion;
}

FourVoices VoicesOf(const harmony::SoundingChord& chord)
{
    return {chord.keys[0], chord.keys[1], chord.keys[2], chord.keys[3]};
}

} // namespace

int PitchClass(int notePosition)
{
    return harmony::PitchClassOf(notePosition);
}

int RootKey(int notePosition)
{
    // Twelve consecutive keys hold each pitch class exactly once, so KeyFrom cannot pass
    // HighestRoot.
    static_assert(HighestRoot - LowestRoot == 11);
    return KeyFrom(LowestRoot, PitchClass(notePosition));
}

std::vector<int> VoiceTones(const std::vector<int>& notePositions)
{
    if (notePositions.empty())
        throw std::invalid_argument("VoiceTones: a chord needs at least its root");
    const int root = RootKey(notePositions.front());
    std::vector<int> keys;
    // Offsets are taken from the root, not from the previous tone, so all keys lie within eleven
    // semitones of it. Classes 7, 11, 2 give 55, 59, 62.
    for (int position : notePositions)
        keys.push_back(root + (PitchClass(position) - PitchClass(notePositions.front()) + 12) % 12);
    return keys;
}

int FieldTonicKey(int tonicPosition)
{
    return KeyFrom(56, PitchClass(tonicPosition));
}

int FieldTonicBassKey(int tonicPosition)
{
    // Starting at 42 rather than 56 puts the bass one octave below FieldTonicKey, or two for
    // classes 6 and 7 (42 under 66, 43 under 67).
    return KeyFrom(42, PitchClass(tonicPosition));
}

FieldVoicing VoiceFieldChord(int tonicPosition, int column, const std::vector<int>& notePositions)
{
    // Column 12 passes with the same root class as column 0: it is the upper tonic, sounded an
    // octave higher. The empty test must come first, as front() needs an element.
    if (notePositions.empty() || column < 0 || column > 12 ||
        PitchClass(notePositions.front()) != (PitchClass(tonicPosition) + column) % 12)
        throw std::invalid_argument("VoiceFieldChord: the chord's root is not column " +
                                    std::to_string(column) + " of the field");
    const int root = FieldTonicKey(tonicPosition) + column;
    std::vector<int> keys;
    for (int position : notePositions)
        keys.push_back(root + (PitchClass(position) - PitchClass(notePositions.front()) + 12) % 12);
    return {FieldTonicBassKey(tonicPosition) + column, keys};
}

std::vector<FourVoices> LeadFourVoices(const std::vector<ProgressionChord>& chords)
{
    if (chords.empty())
        return {};
    // The cheapest way to each voicing of each chord, from the first chord on; a motion
    // the checker faults is no way at all.
    constexpr int Unreachable = std::numeric_limits<int>::max();
    std::vector<std::vector<Candidate>> candidates;
    for (const ProgressionChord& chord : chords)
        candidates.push_back(Candidates(chord));
    std::vector<std::vector<int>> cost(chords.size());
    // For each candidate, the index of its predecessor on the cheapest way, or -1 where there is
    // none.
    std::vector<std::vector<int>> from(chords.size());
    for (const Candidate& first : candidates[0])
        cost[0].push_back(harmony::CheckVoiceLeading({first.chord}).empty()
                              ? first.cost + std::abs(first.chord.keys[3] - SopranoHome)
                              : Unreachable);
    from[0].assign(candidates[0].size(), -1);
    for (std::size_t i = 1; i < chords.size(); ++i) {
        cost[i].assign(candidates[i].size(), Unreachable);
        from[i].assign(candidates[i].size(), -1);
        for (std::size_t c = 0; c < candidates[i].size(); ++c) {
            for (std::size_t p = 0; p < candidates[i - 1].size(); ++p) {
                // Skipping these also keeps the sum below from overflowing, Unreachable being the
                // largest int.
                if (cost[i - 1][p] == Unreachable)
                    continue;
                const Candidate& previous = candidates[i - 1][p];
                const Candidate& next = candidates[i][c];
                const int total = cost[i - 1][p] + next.cost + Motion(previous.chord, next.chord);
                // The cost test runs first and spares the checker any motion that could not win.
                // On a tie the earlier predecessor stays.
                if (total >= cost[i][c] || !harmony::LeadsWell(previous.chord, next.chord))
                    continue;
                cost[i][c] = total;
                from[i][c] = static_cast<int>(p);
            }
        }
    }
    const auto best = std::min_element(cost.back().begin(), cost.back().end());
    // The end iterator means that the last chord had no candidates at all; Unreachable means that
    // none of them could be reached.
    if (best == cost.back().end() || *best == Unreachable)
        throw std::logic_error("LeadFourVoices: no voicing leads well");
    std::vector<FourVoices> voices(chords.size());
    int c = static_cast<int>(best - cost.back().begin());
    // Walks back from the cheapest last chord. The -1 read at the first chord is never used as an
    // index, because the loop ends there.
    for (std::size_t i = chords.size(); i-- > 0;) {
        voices[i] = VoicesOf(candidates[i][static_cast<std::size_t>(c)].chord);
        c = from[i][static_cast<std::size_t>(c)];
    }
    return voices;
}

int CadenceBassKey(int tonicPosition)
{
    return KeyFrom(42, PitchClass(tonicPosition));
}

std::vector<FourVoices> CadenceVoices(const std::vector<std::vector<int>>& chords)
{
    if (chords.empty())
        throw std::invalid_argument("CadenceVoices: no chords");
    const int tonicBass = CadenceBassKey(chords.front().front());
    const int tonicClass = PitchClass(chords.front().front());
    std::vector<ProgressionChord> progression;
    for (const std::vector<int>& chord : chords) {
        const int root = PitchClass(chord.front());
        // The dominant is the chord on the fifth degree.
        progression.push_back(
            {chord, KeyFrom(tonicBass, root), (root - tonicClass + 12) % 12 == 7});
    }
    return LeadFourVoices(progression);
}

std::array<FourVoices, 2> ResolutionVoices(const std::vector<int>& dominant,
                                           const std::vector<int>& resolution)
{
    if (dominant.empty() || resolution.empty())
        throw std::invalid_argument("ResolutionVoices: a chord needs its tones");
    // The dominant's bass is derived from the target, not from its own tones, so it matches them
    // only if the dominant's root lies a fifth above the resolution's: target 48, bass 43.
    const int target = KeyFrom(45, PitchClass(resolution.front()));
    const std::vector<FourVoices> voices =
        LeadFourVoices({{dominant, target - 5, true}, {resolution, target, false}});
    return {voices[0], voices[1]};
}

} // namespace voicing

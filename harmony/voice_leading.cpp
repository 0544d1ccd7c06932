/*
 * Checks chords laid out as one key number per voice, lowest voice first, for faults of part
 * writing, and words the faults in Portuguese. CheckChord looks at one chord and CheckMotion at a
 * pair; both hand what they find to a Report callback, whose answer decides whether the search
 * goes on. CheckVoiceLeading's callback collects everything, while LeadsWell's stops at the first
 * fault. SoundingChordOf supplies the pitch classes that the motion rules compare keys with, so a
 * key divisible by 12 must be a Dó.
 */
#include "harmony/voice_leading.h"

#include <array>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <utility>

namespace harmony {

namespace {

constexpr int PerfectFifthClass = 7;
constexpr int OctaveClass = 0;

int ClassOf(int key)
{
    // Brings a negative remainder into 0 to 11: -5 gives 7.
    return (key % 12 + 12) % 12;
}

// Called for each fault found; returns false to stop looking.
using Report = std::function<bool(Fault, int voice, int otherVoice)>;

int VoiceCount(const SoundingChord& chord)
{
    return static_cast<int>(chord.keys.size());
}

int KeyOf(const SoundingChord& chord, int voice)
{
    return chord.keys[static_cast<std::size_t>(voice)];
}

// A chord's own faults.
bool CheckChord(const SoundingChord& chord, const Report& report)
{
    const int count = VoiceCount(chord);
    for (int voice = 0; voice + 1 < count; ++voice) {
        if (KeyOf(chord, voice) > KeyOf(chord, voice + 1) &&
            !report(Fault::CrossedVoices, voice, voice + 1))
            return false;
        // The bass may stand further from the tenor; the upper voices may not.
        if (voice > 0 && KeyOf(chord, voice + 1) - KeyOf(chord, voice) > 12 &&
            !report(Fault::Spacing, voice, voice + 1))
            return false;
    }
    // The ranges belong to four-part writing; chords with another number of voices are not held to
    // any.
    if (count == 4) {
        for (int voice = 0; voice < count; ++voice) {
            const VoiceRange range = FourVoiceRange(voice);
            if ((KeyOf(chord, voice) < range.lowest || KeyOf(chord, voice) > range.highest) &&
                !report(Fault::Range, voice, -1))
                return false;
        }
    }
    return true;
}

// The faults of the motion from one chord to the next.
bool CheckMotion(const SoundingChord& from, const SoundingChord& to, const Report& report)
{
    // Taken from the first chord alone, so callers run RequireSameVoices first; a shorter second
    // chord would be read past its end.
    const int count = VoiceCount(from);
    for (int lower = 0; lower < count; ++lower) {
        for (int upper = lower + 1; upper < count; ++upper) {
            const int a1 = KeyOf(from, lower), b1 = KeyOf(from, upper);
            const int a2 = KeyOf(to, lower), b2 = KeyOf(to, upper);
            const int before = b1 - a1, after = b2 - a2;
            const bool bothMove = a1 != a2 && b1 != b2;
            // Both voices leaping an octave onto the same notes repeat the interval.
            const bool sameNotes = ClassOf(a1) == ClassOf(a2) && ClassOf(b1) == ClassOf(b2);
            // A held voice makes no parallel, and a negative interval means a crossed pair, which
            // CheckChord looks for.
            if (!bothMove || sameNotes || before < 0 || after < 0)
                continue;
            // Compared as classes, so a fifth widening to a twelfth (7 to 19) counts as parallel,
            // even in contrary motion.
            if (ClassOf(before) == ClassOf(after)) {
                if (ClassOf(after) == PerfectFifthClass &&
                    !report(Fault::ParallelFifths, lower, upper))
                    return false;
                if (ClassOf(after) == OctaveClass && !report(Fault::ParallelOctaves, lower, upper))
                    return false;
                continue;
            }
            // Hidden fifths and octaves: the outer voices only, allowed when the soprano
            // moves by step.
            const bool outer = lower == 0 && upper == count - 1;
            // Both voices are known to move here, so differing comparisons mean contrary motion.
            const bool similar = (a2 > a1) == (b2 > b1);
            if (!outer || !similar || std::abs(b2 - b1) <= 2)
                continue;
            // Bass 48 to 53 and soprano 64 to 72: the interval 16 (class 4) becomes 19 (class 7),
            // both rise and the soprano leaps 8, so it is reported.
            if (ClassOf(after) == PerfectFifthClass && !report(Fault::HiddenFifths, lower, upper))
                return false;
            if (ClassOf(after) == OctaveClass && !report(Fault::HiddenOctaves, lower, upper))
                return false;
        }
    }

    for (int voice = 0; voice < count; ++voice) {
        const int key = KeyOf(from, voice), next = KeyOf(to, voice);
        if (from.dominant && ClassOf(key) == from.third) {
            // The semitone alone is not enough: 59 to 60 passes here only if the next root is
            // class 0, so the same step into a chord on Lá is reported.
            const bool rises = next == key + 1 && ClassOf(next) == to.root;
            // An inner voice may leave the leading tone for the fifth below.
            const bool inner = voice > 0 && voice < count - 1;
            // Any lower key of that class passes, such as 59 to 55 when the next chord's fifth is
            // class 7.
            const bool dropsToFifth = inner && next < key && ClassOf(next) == to.fifth;
            if (!rises && !dropsToFifth && !report(Fault::LeadingTone, voice, -1))
                return false;
        }
        if (from.seventh >= 0 && ClassOf(key) == from.seventh) {
            // Applies to a chord with a seventh whether or not it is dominant. 53 to 52 falls 1
            // and passes; a held 53 falls 0 and is reported.
            const int fall = key - next;
            if ((fall < 1 || fall > 2) && !report(Fault::Seventh, voice, -1))
                return false;
        }
    }
    return true;
}

// For a fault of motion, chord is the index of the chord being left, and the one after it is named
// as the goal.
std::string FaultText(Fault fault, const std::vector<SoundingChord>& chords, int chord, int voice,
                      int otherVoice)
{
    const int count = VoiceCount(chords[static_cast<std::size_t>(chord)]);
    const std::string& name = chords[static_cast<std::size_t>(chord)].name;
    // Faults of a single voice pass -1 as otherVoice, which must not reach VoiceName.
    const std::string pair =
        otherVoice >= 0 ? VoiceName(voice, count) + " e " + VoiceName(otherVoice, count) : "";
    const std::string motion =
        chord + 1 < static_cast<int>(chords.size())
            ? ", de " + name + " para " + chords[static_cast<std::size_t>(chord + 1)].name + "."
            : ".";
    switch (fault) {
    case Fault::ParallelFifths:
        return "Quintas paralelas entre " + pair + motion;
    case Fault::ParallelOctaves:
        return "Oitavas paralelas entre " + pair + motion;
    case Fault::HiddenFifths:
        return "Quintas ocultas entre " + pair + motion;
    case Fault::HiddenOctaves:
        return "Oitavas ocultas entre " + pair + motion;
    case Fault::LeadingTone:
        return "A sensível no " + VoiceName(voice, count) +
               " não sobe meio tom para a fundamental" + motion;
    case Fault::Seventh:
        return "A sétima no " + VoiceName(voice, count) + " não desce por grau" + motion;
    case Fault::CrossedVoices:
        return "Vozes cruzadas: " + pair + " em " + name + ".";
    case Fault::Spacing:
        return "Mais de uma oitava entre " + pair + " em " + name + ".";
    case Fault::Range:
        return "O " + VoiceName(voice, count) + " sai da sua extensão em " + name + ".";
    }
    return {};
}

void RequireSameVoices(const SoundingChord& from, const SoundingChord& to)
{
    if (from.keys.size() != to.keys.size())
        throw std::invalid_argument("voice leading: " + from.name + " and " + to.name +
                                    " have different numbers of voices");
}

} // namespace

SoundingChord SoundingChordOf(const ChordTones& chord, std::vector<int> keys, bool dominant)
{
    if (chord.positions.size() < 3)
        throw std::invalid_argument("SoundingChordOf: " + chord.name + " is not a chord");
    const auto tone = [&](std::size_t i) { return PitchClassOf(chord.positions[i]); };
    // The -1 marks a triad; no pitch class equals it, so the rule for sevenths is skipped.
    return {chord.name, std::move(keys), tone(0),
            tone(1),    tone(2),         chord.positions.size() > 3 ? tone(3) : -1,
            dominant};
}

std::string VoiceName(int voice, int voiceCount)
{
    static constexpr std::array<const char*, 4> FourVoices{"baixo", "tenor", "contralto",
                                                           "soprano"};
    if (voiceCount == 4 && voice >= 0 && voice < 4)
        return FourVoices[static_cast<std::size_t>(voice)];
    return "voz " + std::to_string(voice + 1);
}

VoiceRange FourVoiceRange(int voice)
{
    // Lowest and highest key of each voice from the bass up, both ends allowed.
    static constexpr std::array<VoiceRange, 4> Ranges{{{40, 60}, {48, 67}, {55, 74}, {60, 79}}};
    if (voice < 0 || voice >= 4)
        throw std::out_of_range("FourVoiceRange: no voice " + std::to_string(voice));
    return Ranges[static_cast<std::size_t>(voice)];
}

std::vector<VoiceLeadingFault> CheckVoiceLeading(const std::vector<SoundingChord>& chords)
{
    std::vector<VoiceLeadingFault> faults;
    for (std::size_t i = 0; i < chords.size(); ++i) {
        const int chord = static_cast<int>(i);
        const Report collect = [&](Fault fault, int voice, int otherVoice) {
            faults.push_back({fault, chord, voice, otherVoice,
                              FaultText(fault, chords, chord, voice, otherVoice)});
            return true;
        };
        // Each chord is checked before the motion out of it, so faults follow the order of the
        // list and a chord shared by two motions is checked once.
        CheckChord(chords[i], collect);
        if (i + 1 < chords.size()) {
            RequireSameVoices(chords[i], chords[i + 1]);
            CheckMotion(chords[i], chords[i + 1], collect);
        }
    }
    return faults;
}

bool LeadsWell(const SoundingChord& from, const SoundingChord& to)
{
    // Comes first so that unequal voices throw even when a chord has a fault of its own.
    RequireSameVoices(from, to);
    const Report stop = [](Fault, int, int) { return false; };
    // Each check returns false at its first fault and && then skips the rest, so no fault text is
    // built.
    return CheckChord(from, stop) && CheckChord(to, stop) && CheckMotion(from, to, stop);
}

} // namespace harmony

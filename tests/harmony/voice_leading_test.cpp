// The voice-leading checker against textbook examples written out by hand, good and bad:
// each case lists every fault a teacher marks in it, and nothing else.

#include "harmony/voice_leading.h"
#include "support/chord_spellings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

using namespace harmony;

namespace {

// "Sol", 2 is Sol 2 (MIDI 43); the middle Dó is Dó 4 (60).
int K(std::string_view note, int octave)
{
    // MIDI key 0 is Dó -1, hence the + 1: Lá 2 is 12 * 3 + 9 = 45.
    return 12 * (octave + 1) + testsupport::NotePitchClass(note);
}

// A chord by its name, its tones' spelling and its keys bass to soprano.
SoundingChord C(std::string name, std::vector<std::string_view> tones, std::vector<int> keys,
                bool dominant = false)
{
    // The keys say what sounds and where; root, third, fifth and seventh are pitch classes without
    // an octave, so Sol, Si, Ré give 7, 11 and 2. At least three tones are needed, in that order.
    SoundingChord chord{std::move(name), std::move(keys)};
    chord.root = testsupport::NotePitchClass(tones[0]);
    chord.third = testsupport::NotePitchClass(tones[1]);
    chord.fifth = testsupport::NotePitchClass(tones[2]);
    // A triad has no seventh, and -1 can match no pitch class.
    chord.seventh = tones.size() > 3 ? testsupport::NotePitchClass(tones[3]) : -1;
    chord.dominant = dominant;
    return chord;
}

// Dó Maior's chords and a few of Ré Maior's.
SoundingChord I(std::vector<int> keys)
{
    return C("I", {"Dó", "Mi", "Sol"}, std::move(keys));
}
SoundingChord IV(std::vector<int> keys)
{
    return C("IV", {"Fá", "Lá", "Dó"}, std::move(keys));
}
SoundingChord V(std::vector<int> keys)
{
    return C("V", {"Sol", "Si", "Ré"}, std::move(keys), true);
}
SoundingChord V7(std::vector<int> keys)
{
    return C("V7", {"Sol", "Si", "Ré", "Fá"}, std::move(keys), true);
}

using Found = std::tuple<Fault, int, int, int>; // fault, chord, voice, other voice
// Takes the place of the other voice when a fault concerns a single voice, as Range does.
constexpr int None = -1;
// Voice numbers are positions in a chord's keys, counted up from the bass.
constexpr int B = 0, T = 1, A = 2, S = 3;

// A fault of a motion carries the index of the chord it starts from; a chord's own fault
// (crossing, spacing, range) carries that chord's index. The faults are compared in order, so a
// new case must list them chord by chord and, within a motion, parallels before the leading tone.
struct Case
{
    std::string_view what;
    std::vector<SoundingChord> chords;
    std::vector<Found> faults;
};

std::vector<Case> Cases()
{
    // Neighbouring cases fix where a rule stops. An inner leading tone may drop to the fifth
    // (tenor, 59 to 55), but the soprano's drop from 71 to 67 is a fault. Rising into an octave
    // with the bass is a fault when the soprano leaps from 62 to 72, not when it steps from 71 to
    // 72. Contralto and soprano 15 semitones apart are too wide; bass and tenor 16 apart are not.
    // A bass on 36 and a soprano on 81 are out of range, while 41 and 79 pass.
    return {
        {"I - IV - V - I on common tones and steps",
         {I({K("Dó", 3), K("Dó", 4), K("Mi", 4), K("Sol", 4)}),
          IV({K("Fá", 3), K("Dó", 4), K("Fá", 4), K("Lá", 4)}),
          V({K("Sol", 3), K("Si", 3), K("Ré", 4), K("Sol", 4)}),
          I({K("Dó", 3), K("Dó", 4), K("Mi", 4), K("Sol", 4)})},
         {}},
        {"V7 without its fifth to a complete I, the seventh prepared and falling",
         {V7({K("Sol", 2), K("Sol", 3), K("Si", 3), K("Fá", 4)}),
          I({K("Dó", 3), K("Sol", 3), K("Dó", 4), K("Mi", 4)})},
         {}},
        {"complete V7 to I, the leading tone of the tenor dropping to the fifth",
         {V7({K("Sol", 2), K("Si", 3), K("Fá", 4), K("Ré", 5)}),
          I({K("Dó", 3), K("Sol", 3), K("Mi", 4), K("Dó", 5)})},
         {}},
        {"V / V to V, the raised fourth rising",
         {C("V / V", {"Ré", "Fá #", "Lá"}, {K("Ré", 3), K("Ré", 4), K("Fá #", 4), K("Lá", 4)},
            true),
          V({K("Sol", 2), K("Ré", 4), K("Sol", 4), K("Si", 4)})},
         {}},
        {"V7 / ii to ii: the raised tonic rises, the seventh falls, the diminished fifth "
         "Dó # - Sol closes to the third Ré - Fá",
         {C("V7 / ii", {"Lá", "Dó #", "Mi", "Sol"},
            {K("Lá", 2), K("Lá", 3), K("Dó #", 4), K("Sol", 4)}, true),
          C("ii", {"Ré", "Fá", "Lá"}, {K("Ré", 3), K("Lá", 3), K("Ré", 4), K("Fá", 4)})},
         {}},
        {"the cadence as four blocks in root position, all voices moving together",
         {I({K("Dó", 3), K("Dó", 4), K("Mi", 4), K("Sol", 4)}),
          IV({K("Fá", 3), K("Fá", 4), K("Lá", 4), K("Dó", 5)}),
          V({K("Sol", 2), K("Sol", 3), K("Si", 3), K("Ré", 4)}),
          I({K("Dó", 3), K("Dó", 4), K("Mi", 4), K("Sol", 4)})},
         {{Fault::ParallelOctaves, 0, B, T},
          {Fault::ParallelFifths, 0, B, S},
          {Fault::ParallelFifths, 0, T, S},
          {Fault::ParallelOctaves, 1, B, T},
          {Fault::ParallelFifths, 1, B, S},
          {Fault::ParallelFifths, 1, T, S},
          {Fault::ParallelOctaves, 2, B, T},
          {Fault::ParallelFifths, 2, B, S},
          {Fault::ParallelFifths, 2, T, S},
          {Fault::LeadingTone, 2, A, None}}},
        {"Ré Maior's V / vi falling as a block to vi: the leading tone Lá # falls to Ré",
         {C("V / vi", {"Fá #", "Lá #", "Dó #"},
            {K("Fá #", 3), K("Fá #", 4), K("Lá #", 4), K("Dó #", 5)}, true),
          C("vi", {"Si", "Ré", "Fá #"}, {K("Si", 2), K("Si", 3), K("Ré", 4), K("Fá #", 4)})},
         {{Fault::ParallelOctaves, 0, B, T},
          {Fault::ParallelFifths, 0, B, S},
          {Fault::ParallelFifths, 0, T, S},
          {Fault::LeadingTone, 0, A, None}}},
        {"V7 / ii to ii with the seventh rising",
         {C("V7 / ii", {"Lá", "Dó #", "Mi", "Sol"},
            {K("Lá", 2), K("Lá", 3), K("Dó #", 4), K("Sol", 4)}, true),
          C("ii", {"Ré", "Fá", "Lá"}, {K("Ré", 3), K("Lá", 3), K("Ré", 4), K("Lá", 4)})},
         {{Fault::Seventh, 0, S, None}}},
        {"V7 to I with the seventh held over in the tenor",
         {V7({K("Sol", 2), K("Fá", 3), K("Si", 3), K("Ré", 4)}),
          I({K("Dó", 3), K("Fá", 3), K("Dó", 4), K("Mi", 4)})},
         {{Fault::Seventh, 0, T, None}}},
        {"the leading tone of the soprano dropping to the fifth",
         {V({K("Sol", 2), K("Sol", 3), K("Ré", 4), K("Si", 4)}),
          I({K("Dó", 3), K("Sol", 3), K("Mi", 4), K("Sol", 4)})},
         {{Fault::LeadingTone, 0, S, None}}},
        {"hidden octaves: bass and soprano rise into an octave, the soprano by leap",
         {V({K("Sol", 2), K("Sol", 3), K("Si", 3), K("Ré", 4)}),
          I({K("Dó", 3), K("Sol", 3), K("Dó", 4), K("Dó", 5)})},
         {{Fault::HiddenOctaves, 0, B, S}}},
        {"parallel octaves in outer voices already in octaves are no hidden octaves",
         {V({K("Sol", 2), K("Si", 3), K("Ré", 4), K("Sol", 4)}),
          I({K("Dó", 3), K("Dó", 4), K("Mi", 4), K("Dó", 5)})},
         {{Fault::ParallelOctaves, 0, B, S}}},
        {"hidden fifths: bass and soprano rise into a twelfth, the soprano by leap",
         {I({K("Dó", 3), K("Sol", 3), K("Dó", 4), K("Mi", 4)}),
          IV({K("Fá", 3), K("Lá", 3), K("Dó", 4), K("Dó", 5)})},
         {{Fault::HiddenFifths, 0, B, S}}},
        {"hidden octaves are allowed when the soprano moves by step",
         {V({K("Sol", 2), K("Ré", 4), K("Sol", 4), K("Si", 4)}),
          I({K("Dó", 3), K("Mi", 4), K("Sol", 4), K("Dó", 5)})},
         {}},
        {"IV to V: tenor and contralto fall into a fifth, the contralto by leap; only the "
         "outer voices are held to hidden fifths",
         {IV({K("Fá", 2), K("Lá", 3), K("Fá", 4), K("Dó", 5)}),
          V({K("Sol", 2), K("Sol", 3), K("Ré", 4), K("Si", 4)})},
         {}},
        {"vi to ii with its third doubled: tenor and contralto rise into an octave, the "
         "contralto by leap; only the outer voices are held to hidden octaves",
         {C("vi", {"Lá", "Dó", "Mi"}, {K("Lá", 2), K("Mi", 3), K("Dó", 4), K("Lá", 4)}),
          C("ii", {"Ré", "Fá", "Lá"}, {K("Ré", 3), K("Fá", 3), K("Fá", 4), K("Lá", 4)})},
         {}},
        {"the contralto below the tenor",
         {I({K("Dó", 3), K("Mi", 4), K("Dó", 4), K("Sol", 4)})},
         {{Fault::CrossedVoices, 0, T, A}}},
        {"contralto and soprano more than an octave apart",
         {I({K("Dó", 3), K("Dó", 4), K("Mi", 4), K("Sol", 5)})},
         {{Fault::Spacing, 0, A, S}}},
        {"bass and tenor more than an octave apart are well spaced",
         {I({K("Dó", 3), K("Mi", 4), K("Sol", 4), K("Dó", 5)})},
         {}},
        {"a bass below its range and a soprano above it",
         {I({K("Dó", 2), K("Sol", 3), K("Mi", 4), K("Sol", 4)}),
          IV({K("Fá", 3), K("Fá", 4), K("Dó", 5), K("Lá", 5)})},
         {{Fault::Range, 0, B, None}, {Fault::Range, 1, S, None}}},
    };
}

TEST(VoiceLeading, MarksWhatATeacherMarksInTextbookCases)
{
    for (const Case& c : Cases()) {
        SCOPED_TRACE(std::string(c.what));
        // The tuples leave out the message text, which the next test checks.
        std::vector<Found> found;
        for (const VoiceLeadingFault& fault : CheckVoiceLeading(c.chords))
            found.emplace_back(fault.fault, fault.chord, fault.voice, fault.otherVoice);
        EXPECT_EQ(found, c.faults);
        // Adding 1 to i, rather than taking 1 from the unsigned size, cannot wrap on an empty
        // list. A case of one chord has no pair and skips the loop.
        for (std::size_t i = 0; i + 1 < c.chords.size(); ++i) {
            // The pair's motion and both chords' own faults; not the next motion's.
            const bool pairFaults =
                std::any_of(c.faults.begin(), c.faults.end(), [&](const Found& f) {
                    const auto [fault, chord, voice, other] = f;
                    const bool own = fault == Fault::CrossedVoices || fault == Fault::Spacing ||
                                     fault == Fault::Range;
                    // In the block cadence the pair IV, V (i = 1) counts the faults of chord 1 but
                    // not LeadingTone at chord 2, which arises on the way to I. In the range case
                    // Range at chord 1 does count for i = 0, as that chord is the pair's second.
                    return chord == static_cast<int>(i) ||
                           (own && chord == static_cast<int>(i) + 1);
                });
            EXPECT_EQ(LeadsWell(c.chords[i], c.chords[i + 1]), !pairFaults) << "chord " << i;
        }
    }
}

TEST(VoiceLeading, NamesTheVoicesAndTheChords)
{
    const std::vector<VoiceLeadingFault> faults =
        CheckVoiceLeading({V({K("Sol", 2), K("Sol", 3), K("Si", 3), K("Ré", 4)}),
                           I({K("Dó", 3), K("Dó", 4), K("Mi", 4), K("Sol", 4)}),
                           I({K("Dó", 3), K("Mi", 4), K("Dó", 4), K("Sol", 4)})});
    // ASSERT ends the test on a wrong count, because the lines below index up to faults[4].
    ASSERT_EQ(faults.size(), 5u);
    EXPECT_EQ(faults[0].text, "Oitavas paralelas entre baixo e tenor, de V para I.");
    EXPECT_EQ(faults[1].text, "Quintas paralelas entre baixo e soprano, de V para I.");
    EXPECT_EQ(faults[3].text,
              "A sensível no contralto não sobe meio tom para a fundamental, de V para I.");
    EXPECT_EQ(faults[4].text, "Vozes cruzadas: tenor e contralto em I.");
    // Five voices do not fit the four voice names, so a number counted from 1 is used: index 2
    // gives voz 3.
    EXPECT_EQ(VoiceName(2, 5), "voz 3");
}

TEST(VoiceLeading, ChordsOfDifferentSizesCannotBeCompared)
{
    const SoundingChord four = I({K("Dó", 3), K("Dó", 4), K("Mi", 4), K("Sol", 4)});
    const SoundingChord five = V7({K("Sol", 2), K("Sol", 3), K("Si", 3), K("Ré", 4), K("Fá", 4)});
    // Voices are matched by position from the bass, so the fifth voice has no partner in the next
    // chord; both functions throw rather than compare the other four.
    EXPECT_THROW(CheckVoiceLeading({five, four}), std::invalid_argument);
    EXPECT_THROW(LeadsWell(five, four), std::invalid_argument);
}

} // namespace

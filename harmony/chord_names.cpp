/*
 * Names a chord in Portuguese words and as a chord symbol, working from its tones' positions on
 * the line of fifths. Both forms find the chord's quality by matching its intervals above the root
 * against one table, then put the root in front: the words take it from the shared note names, the
 * symbol computes a letter with its accidentals. A chord that matches no row is refused with
 * std::invalid_argument.
 */
#include "harmony/chord_names.h"

#include <array>
#include <stdexcept>
#include <string_view>

namespace harmony {

namespace {

// A diminished seventh above the root, along the line of fifths.
constexpr FifthsOffset DiminishedSeventh = -9;

// Intervals are counted in fifths from the root, so spelling matters: a diminished seventh is -9,
// while the major sixth that sounds the same is +3 and does not match it.
struct Kind
{
    FifthsOffset third;
    FifthsOffset fifth;
    FifthsOffset seventh; // 0 for a triad
    std::string_view words;
    std::string_view cifra;
};

constexpr std::array<Kind, 9> Kinds{{
    {MajorThird, PerfectFifth, 0, " Maior", ""},
    {MinorThird, PerfectFifth, 0, " Menor", "m"},
    {MinorThird, DiminishedFifth, 0, " Dim.", "°"},
    {MajorThird, PerfectFifth, MinorSeventh, " Maior com sétima", "7"},
    {MajorThird, PerfectFifth, MajorSeventh, " Maior com sétima maior", "7M"},
    {MinorThird, PerfectFifth, MinorSeventh, " Menor com sétima", "m7"},
    {MinorThird, DiminishedFifth, MinorSeventh, " Meio-diminuto", "m7(b5)"},
    {MinorThird, DiminishedFifth, DiminishedSeventh, " Diminuto com sétima diminuta", "°7"},
    {MinorThird, PerfectFifth, MajorSeventh, " Menor com sétima maior", "m7M"},
}};

// Expects the tones in the order root, third, fifth, seventh; an inversion listed from its bass
// would not match. The reference returned points into the constant table, so it stays valid.
const Kind& KindOf(const ChordTones& chord)
{
    const std::vector<int>& p = chord.positions;
    if (p.size() == 3 || p.size() == 4) {
        const FifthsOffset seventh = p.size() == 4 ? p[3] - p[0] : 0;
        for (const Kind& kind : Kinds)
            if (kind.third == p[1] - p[0] && kind.fifth == p[2] - p[0] && kind.seventh == seventh)
                return kind;
    }
    throw std::invalid_argument("no name for the chord " + chord.name);
}

const std::string& RootName(const ChordTones& chord)
{
    const int root = chord.positions.front();
    // Checked while still signed, since a negative position cast to size_t would become a huge
    // index.
    if (root < 0 || root >= NoteCount)
        throw std::out_of_range("no note at position " + std::to_string(root));
    return NoteNames[static_cast<std::size_t>(root)];
}

// Position 8 is Fá; seven positions up the line of fifths is a sharp more.
constexpr int FaPosition = 8;

std::string RootLetter(int position)
{
    static constexpr std::string_view letters = "FCGDAEB";
    const int steps = position - FaPosition;
    // Rounds down, where plain division would round towards zero and leave a negative letter
    // index. Position 15 is 7 steps, one sharp, index 0: "F#". Position 7 is -1 step, one flat,
    // index 6: "Bb".
    const int accidentals = steps >= 0 ? steps / 7 : -((-steps + 6) / 7);
    std::string text(1, letters[static_cast<std::size_t>(steps - 7 * accidentals)]);
    for (int i = 0; i < accidentals; ++i)
        text += '#';
    for (int i = 0; i > accidentals; --i)
        text += 'b';
    return text;
}

} // namespace

std::string ChordName(const ChordTones& chord)
{
    // Looked up before the root is read: it throws unless there are three or four tones, so
    // front() never meets an empty list.
    const Kind& kind = KindOf(chord);
    return RootName(chord) + std::string(kind.words);
}

std::string Cifra(const ChordTones& chord)
{
    const Kind& kind = KindOf(chord);
    return RootLetter(chord.positions.front()) + std::string(kind.cifra);
}

std::string NameWithCifra(const ChordTones& chord)
{
    return ChordName(chord) + " (" + Cifra(chord) + ")";
}

} // namespace harmony

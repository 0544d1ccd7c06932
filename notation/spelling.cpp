#include "notation/spelling.h"

#include "harmony/notes.h"

#include <stdexcept>
#include <string>

namespace notation {

namespace {

// NoteNames positions of Fá and Si, the first and last naturals along the line of fifths.
constexpr int FaPosition = 8;
constexpr int SiPosition = FaPosition + LetterCount - 1;

// The letters along the line of fifths from Fá: Fá, Dó, Sol, Ré, Lá, Mi, Si.
constexpr std::array<int, LetterCount> LettersByFifths{3, 0, 4, 1, 5, 2, 6};

// Semitones of each natural above Dó.
constexpr std::array<int, LetterCount> NaturalSemitones{0, 2, 4, 5, 7, 9, 11};

// Staff steps (Dó 0 = 0) of each staff's bottom line: Mi 4 and Sol 2.
constexpr int TrebleBottomStep = LetterCount * 4 + 2;
constexpr int BassBottomStep = LetterCount * 2 + 4;

// Where the signature's accidentals stand on the treble staff, left to right: the
// sharps Fá 5, Dó 5, Sol 5, Ré 5, Lá 4, Mi 5, Si 4, and the flats Si 4, Mi 5, Lá 4,
// Ré 5, Sol 4, Dó 5, Fá 4. On the bass staff the same letters stand two steps lower
// (a bass staff's lines are a third below the treble's letter by letter).
constexpr std::array<int, LetterCount> TrebleSharpPositions{8, 5, 9, 6, 3, 7, 4};
constexpr std::array<int, LetterCount> TrebleFlatPositions{4, 7, 3, 6, 2, 5, 1};
constexpr int BassBelowTreble = 2;

int FloorDiv(int a, int b)
{
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

} // namespace

Spelling SpellingOf(int notePosition)
{
    const int fromFa = notePosition - FaPosition;
    const int index = fromFa - LetterCount * FloorDiv(fromFa, LetterCount);
    return {LettersByFifths[static_cast<std::size_t>(index)], FloorDiv(fromFa, LetterCount)};
}

WrittenNote WriteNote(int notePosition, int midiKey)
{
    const Spelling spelling = SpellingOf(notePosition);
    const int natural = midiKey - spelling.alter;
    const int semitone = natural % 12;
    if (natural < 0 || semitone != NaturalSemitones[static_cast<std::size_t>(spelling.letter)])
        throw std::invalid_argument("WriteNote: position " + std::to_string(notePosition) +
                                    " does not sound on key " + std::to_string(midiKey));
    // MIDI key 60 is Dó 4.
    return {spelling.letter, spelling.alter, natural / 12 - 1};
}

int SoundingKey(const WrittenNote& note)
{
    return 12 * (note.octave + 1) + NaturalSemitones[static_cast<std::size_t>(note.letter)] +
           note.alter;
}

int StaffPosition(const WrittenNote& note, Clef clef)
{
    return note.Step() - (clef == Clef::Treble ? TrebleBottomStep : BassBottomStep);
}

Accidental AccidentalFor(int alter)
{
    switch (alter) {
    case -2:
        return Accidental::DoubleFlat;
    case -1:
        return Accidental::Flat;
    case 0:
        return Accidental::Natural;
    case 1:
        return Accidental::Sharp;
    case 2:
        return Accidental::DoubleSharp;
    default:
        throw std::invalid_argument("no accidental alters by " + std::to_string(alter));
    }
}

int KeySignature::AlterOf(int letter) const
{
    for (int position : NotePositions()) {
        const Spelling spelling = SpellingOf(position);
        if (spelling.letter == letter)
            return spelling.alter;
    }
    return 0;
}

std::vector<int> KeySignature::NotePositions() const
{
    // The sharps are the seven positions after the naturals, the flats the seven before,
    // taken from the naturals outwards.
    std::vector<int> positions;
    for (int i = 0; i < fifths; ++i)
        positions.push_back(SiPosition + 1 + i);
    for (int i = 0; i < -fifths; ++i)
        positions.push_back(FaPosition - 1 - i);
    return positions;
}

KeySignature KeySignatureOf(std::int32_t keyIndex)
{
    if (!harmony::IsKey(keyIndex))
        throw std::out_of_range("KeySignatureOf: " + std::to_string(keyIndex) + " is not a key");
    // A major key has as many sharps as its tonic is fifths above Dó (one past Fá).
    return {keyIndex - (FaPosition + 1)};
}

std::vector<SignatureAccidental> SignatureAccidentals(const KeySignature& signature, Clef clef)
{
    std::vector<SignatureAccidental> accidentals;
    const std::vector<int> positions = signature.NotePositions();
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const Spelling spelling = SpellingOf(positions[i]);
        const int treble = signature.fifths > 0 ? TrebleSharpPositions[i] : TrebleFlatPositions[i];
        accidentals.push_back({AccidentalFor(spelling.alter), spelling.letter,
                               clef == Clef::Treble ? treble : treble - BassBelowTreble});
    }
    return accidentals;
}

} // namespace notation

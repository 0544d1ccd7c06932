#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace notation {

// Letters as steps of the scale from Dó: 0 Dó, 1 Ré, 2 Mi, 3 Fá, 4 Sol, 5 Lá, 6 Si.
inline constexpr int LetterCount = 7;

// A note name as it is spelt: its letter and how far it is raised (+1 sharp, +2 double
// sharp) or lowered (-1 flat, -2 double flat).
struct Spelling
{
    int letter;
    int alter;
    bool operator==(const Spelling&) const = default;
};

// The spelling of a NoteNames position: along the line of fifths the seven naturals
// run from Fá (8) to Si (14), each seven positions further adds a sharp, each seven
// back a flat.
Spelling SpellingOf(int notePosition);

// A written note: its spelling and the octave of its spelled pitch (scientific
// numbering, the middle Dó being Dó 4).
struct WrittenNote
{
    int letter;
    int alter;
    int octave;

    // Steps of the scale from Dó 0: the written height, whatever the accidental.
    int Step() const { return LetterCount * octave + letter; }
    bool operator==(const WrittenNote&) const = default;
};

// The note a NoteNames position sounds on a MIDI key is written at: its letter, and the
// octave of the natural the accidental applies to. "Dó b" sounding on Si 3 (59) is Dó b 4;
// "Si #" sounding on Dó 4 (60) is Si # 3. The key must be one the spelling can sound on
// (std::invalid_argument otherwise).
WrittenNote WriteNote(int notePosition, int midiKey);

// The MIDI key a written note sounds on.
int SoundingKey(const WrittenNote& note);

enum class Clef
{
    Treble,
    Bass
};

// Height on a staff in steps: 0 the bottom line, 1 the space above it, up to 8 the top
// line; below the staff negative. The treble staff's bottom line is Mi 4, the bass
// staff's Sol 2.
int StaffPosition(const WrittenNote& note, Clef clef);

enum class Accidental
{
    None,
    DoubleFlat,
    Flat,
    Natural,
    Sharp,
    DoubleSharp
};

// The accidental that writes an alteration: the natural for none.
Accidental AccidentalFor(int alter);

// A major key's signature: 1 to 7 sharps (fifths > 0) or flats (fifths < 0), or none.
struct KeySignature
{
    int fifths = 0;

    // How the signature alters a letter: +1, -1 or 0.
    int AlterOf(int letter) const;

    // The NoteNames positions of the signature's accidentals in the order they are
    // written: Fá #, Dó #, Sol #... or Si b, Mi b, Lá b...
    std::vector<int> NotePositions() const;
};

// The signature of a key given by its tonic's NoteNames position (2 to 16);
// std::out_of_range for any other.
KeySignature KeySignatureOf(std::int32_t keyIndex);

// One accidental of a key signature as it stands on a staff.
struct SignatureAccidental
{
    Accidental accidental;
    int letter;
    int staffPosition;
};

// The signature's accidentals left to right on a staff of the clef.
std::vector<SignatureAccidental> SignatureAccidentals(const KeySignature& signature, Clef clef);

} // namespace notation

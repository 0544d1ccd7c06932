/*
 * Puts a staff into Portuguese sentences: one for the key signature, then one for each chord. A
 * chord's sentence draws on two records side by side: ChordInput supplies its texts and the
 * changed tone, PlacedChord the clefs, the written accidentals and the state. Every note is named
 * through NoteName, so the wording follows whatever NoteNames holds at the time of the call.
 */
#include "notation/staff_description.h"

#include "harmony/chord_tones.h"
#include "harmony/notes.h"

#include <string_view>
#include <vector>

namespace notation {

namespace {

// The lookup is bounds-checked; a negative position becomes a huge index and is turned down as
// well.
const std::string& NoteName(int position)
{
    return harmony::NoteNames.at(static_cast<std::size_t>(position));
}

// "a", "a e b", "a, b e c".
std::string Listed(const std::vector<std::string>& items)
{
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += i + 1 == items.size() ? " e " : ", ";
        text += items[i];
    }
    return text;
}

std::string_view AccidentalWord(Accidental accidental)
{
    switch (accidental) {
    case Accidental::DoubleFlat:
        return "dobrado bemol";
    case Accidental::Flat:
        return "bemol";
    case Accidental::Natural:
        return "bequadro";
    case Accidental::Sharp:
        return "sustenido";
    case Accidental::DoubleSharp:
        return "dobrado sustenido";
    // Gives an empty word; ChordDescription tests for None first, so it doesn't ask for one.
    case Accidental::None:
        break;
    }
    return {};
}

} // namespace

std::string SignatureDescription(std::int32_t keyIndex)
{
    const std::string key = NoteName(keyIndex) + " Maior: armadura ";
    std::vector<std::string> accidentals;
    for (int position : KeySignatureOf(keyIndex).NotePositions())
        accidentals.push_back(NoteName(position));
    if (accidentals.empty())
        return key + "sem sustenidos nem bemóis";
    return key + "com " + Listed(accidentals);
}

std::string ChordDescription(const ChordInput& chord, const PlacedChord& placed)
{
    std::string text = chord.degree;
    if (!chord.name.empty())
        text += ", " + chord.name;
    std::string bass;
    std::vector<std::string> upper;
    std::vector<std::string> accidentals;
    // The notes are read in the order placed, which is therefore the order the treble names and
    // the accidentals are spoken in.
    for (const PlacedNote& note : placed.notes) {
        const std::string& name = NoteName(note.notePosition);
        const bool inBass = note.clef == Clef::Bass;
        if (inBass)
            bass = name;
        else
            upper.push_back(name);
        if (note.accidental != Accidental::None)
            accidentals.push_back(std::string(AccidentalWord(note.accidental)) + " em " + name +
                                  (inBass ? " no baixo" : ""));
    }
    text += ": baixo " + bass + "; " + Listed(upper) + "; ";
    if (accidentals.empty())
        text += "sem acidentes";
    else
        text += (accidentals.size() == 1 ? "acidente: " : "acidentes: ") + Listed(accidentals);
    // The changed tone is an index into the chord's positions, not into the placed notes. A value
    // outside them, such as -1, leaves the phrase out.
    if (chord.changedTone >= 0 && chord.changedTone < static_cast<int>(chord.positions.size()))
        text += "; nota que mudou: " +
                NoteName(chord.positions[static_cast<std::size_t>(chord.changedTone)]);
    if (placed.current)
        text += " (selecionado)";
    if (placed.sounding)
        text += harmony::SoundingSuffix;
    return text;
}

std::string StaffDescription(const StaffInput& input, const GrandStaff& staff)
{
    // Must come before SignatureDescription, since KeySignatureOf throws for a value that is not a
    // key.
    if (input.keyIndex < harmony::LowestKey || input.keyIndex > harmony::HighestKey)
        return "Pauta vazia: nenhuma tonalidade escolhida.";
    std::string text = SignatureDescription(input.keyIndex) + ".";
    // Both lists are read with the same index, so the staff must have been laid out from this
    // input, with its chords in the same order.
    for (std::size_t i = 0; i < staff.chords.size(); ++i) {
        text += input.chords[i].sectionStart ? " Depois da barra dupla, " : " ";
        text += ChordDescription(input.chords[i], staff.chords[i]) + ".";
    }
    return text;
}

} // namespace notation

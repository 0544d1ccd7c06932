/*
 * Builds the contents of a key's handout as plain data, without placing or drawing anything.
 * KeyHandout turns down a bad key first, then adds three sections in page order: two from
 * FieldStaff, which differ only in the view asked for, and one from SeventhsStaff. Both helpers
 * translate what the harmony code returns into ChordInput records, one staff per call.
 */
#include "notation/handout.h"

#include "harmony/chord_tones.h"
#include "harmony/harmonic_field.h"
#include "harmony/notes.h"
#include "harmony/transformations.h"

#include <stdexcept>

namespace notation {

namespace {

StaffInput FieldStaff(std::int32_t keyIndex, harmony::HarmonicView view)
{
    StaffInput staff{keyIndex, {}};
    for (const harmony::HarmonicColumn& column : harmony::HarmonicColumns) {
        // The result is dereferenced without a test, so the key must be checked beforehand, as
        // KeyHandout does.
        const auto chord = harmony::HarmonicChord(keyIndex, column.column, view);
        ChordInput input;
        input.positions = chord->positions;
        input.degree = std::string(column.Header(view));
        input.name = chord->name;
        input.showTones = true;
        input.fieldColumn = column.column;
        staff.chords.push_back(std::move(input));
    }
    return staff;
}

StaffInput SeventhsStaff(std::int32_t keyIndex)
{
    StaffInput staff{keyIndex, {}};
    for (int item = 0; item < harmony::TransformationCount; ++item) {
        // As the seventh-chord grid shows them: written, then clicked once.
        const harmony::SeventhChordShown shown = harmony::SeventhChordForm(keyIndex, item, false);
        // Pointers rather than copies, so that the address comparison below can tell the written
        // chord from its changed form.
        for (const harmony::ChordTones* chord : {&shown.chord, &shown.next}) {
            ChordInput input;
            input.positions = chord->positions;
            input.degree = chord->name;
            input.showTones = true;
            input.changedTone = shown.changedTone;
            // Starts a section at the first chord of each pair except the first pair: chords 2, 4
            // and so on, counting from 0.
            input.sectionStart = chord == &shown.chord && item > 0;
            staff.chords.push_back(std::move(input));
        }
    }
    return staff;
}

} // namespace

Handout KeyHandout(std::int32_t keyIndex)
{
    if (keyIndex < harmony::LowestKey || keyIndex > harmony::HighestKey)
        throw std::logic_error("KeyHandout: " + std::to_string(keyIndex) + " is not a key");
    Handout handout;
    handout.keyIndex = keyIndex;
    handout.keyName = harmony::KeyName(keyIndex);
    // The title stays empty if no entry of the table has this key.
    for (const harmony::KeyEntry& key : harmony::KeyTable)
        if (key.keyIndex == keyIndex)
            handout.title = "Campo harmônico de " + std::string(key.listText);
    handout.sections.push_back(
        {"Campo harmônico", FieldStaff(keyIndex, harmony::HarmonicView::Diatonic)});
    handout.sections.push_back({"Dominantes secundárias",
                                FieldStaff(keyIndex, harmony::HarmonicView::SecondaryDominants)});
    handout.sections.push_back(
        {"Acordes de sétima e suas dominantes secundárias com sétima", SeventhsStaff(keyIndex)});
    return handout;
}

std::string HandoutFileName(const Handout& handout)
{
    return "Campo harmônico - " + handout.keyName + ".pdf";
}

} // namespace notation

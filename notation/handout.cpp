#include "notation/handout.h"

#include "harmony/cell_grid.h"
#include "harmony/chord_tones.h"
#include "harmony/harmonic_field.h"
#include "harmony/notes.h"
#include "harmony/transformations.h"
#include "notation/chord_names.h"

#include <stdexcept>

namespace notation {

namespace {

StaffInput FieldStaff(harmony::HarmonicView view)
{
    StaffInput staff{harmony::KeyIndex, {}};
    for (const harmony::HarmonicColumn& column : harmony::HarmonicColumns) {
        const auto chord = harmony::HarmonicChord(harmony::KeyIndex, column.column, view);
        ChordInput input;
        input.positions = chord->positions;
        input.degree = std::string(column.Header(view));
        // With the chord's symbol, which students read beside the name.
        const std::string symbol = ChordSymbol(chord->positions);
        input.name = symbol.empty() ? chord->name : chord->name + " (" + symbol + ")";
        input.showTones = true;
        staff.chords.push_back(std::move(input));
    }
    return staff;
}

StaffInput SeventhsStaff()
{
    StaffInput staff{harmony::KeyIndex, {}};
    for (int item = 0; item < harmony::TransformationCount; ++item) {
        // The chords as the seventh-chord grid shows them: written, then clicked once.
        harmony::MemoryGrid grid(harmony::TransformationColCount, harmony::TransformationRowCount);
        harmony::ShowTransformationChord(grid, item);
        const auto shown = harmony::SeventhChordShowing(grid, item);
        if (!shown)
            throw std::logic_error("no seventh chord for transformation " + std::to_string(item));
        for (const harmony::ChordTones* chord : {&shown->chord, &shown->next}) {
            ChordInput input;
            input.positions = chord->positions;
            input.degree = chord->name;
            input.name = SeventhChordName(chord->positions);
            input.showTones = true;
            input.changedTone = shown->changedTone;
            input.sectionStart = chord == &shown->chord && item > 0;
            staff.chords.push_back(std::move(input));
        }
    }
    return staff;
}

} // namespace

Handout CurrentKeyHandout()
{
    if (!harmony::KeyChosen())
        throw std::logic_error("CurrentKeyHandout: no key is chosen");
    Handout handout;
    handout.keyName = harmony::NoteAt(0) + " Maior";
    for (const harmony::KeyEntry& key : harmony::KeyTable)
        if (key.keyIndex == harmony::KeyIndex)
            handout.title = "Campo harmônico de " + std::string(key.listText);
    handout.sections.push_back({"Campo harmônico", FieldStaff(harmony::HarmonicView::Diatonic)});
    handout.sections.push_back(
        {"Dominantes secundárias", FieldStaff(harmony::HarmonicView::SecondaryDominants)});
    handout.sections.push_back(
        {"Acordes de sétima e suas dominantes secundárias com sétima", SeventhsStaff()});
    return handout;
}

std::string HandoutFileName(const Handout& handout)
{
    return "Campo harmônico - " + handout.keyName + ".pdf";
}

} // namespace notation

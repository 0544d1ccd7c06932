#include "harmony/transformations.h"

namespace harmony {

namespace {

const Transformation* Selected(int itemIndex)
{
    if (!KeyChosen() || itemIndex < 0 || itemIndex >= TransformationCount)
        return nullptr;
    return &Transformations[static_cast<std::size_t>(itemIndex)];
}

// The three tones that the toggle leaves alone are those of the current key. They
// are not when a key change could not open its recording: the grid then still shows
// the previous key's chord, or nothing if no chord was shown yet.
bool ShowsCurrentKeysChord(const CellGrid& grid, const Transformation& chord)
{
    for (int column = 1; column <= 4; ++column)
        if (column != chord.alteredColumn &&
            grid.Cells(column, 0) != NoteAt(chord.DiatonicToneAt(column)))
            return false;
    return true;
}

void WriteChord(CellGrid& grid, const Transformation& chord, bool altered)
{
    grid.Cells(LabelColumn, 0) = altered ? chord.alteredLabel : chord.diatonicLabel;
    for (int column = 1; column <= 4; ++column)
        grid.Cells(column, 0) =
            NoteAt(altered && column == chord.alteredColumn ? chord.alteredTone
                                                            : chord.DiatonicToneAt(column));
}

} // namespace

void ShowTransformationChord(CellGrid& grid, int itemIndex)
{
    const Transformation* chord = Selected(itemIndex);
    if (chord)
        WriteChord(grid, *chord, false);
}

void ToggleTransformation(CellGrid& grid, int itemIndex)
{
    const Transformation* chord = Selected(itemIndex);
    if (!chord)
        return;
    const bool toAltered = grid.Cells(LabelColumn, 0) == chord->diatonicLabel;
    if (!ShowsCurrentKeysChord(grid, *chord)) {
        WriteChord(grid, *chord, toAltered);
        return;
    }
    if (toAltered) {
        grid.Cells(LabelColumn, 0) = chord->alteredLabel;
        grid.Cells(chord->alteredColumn, 0) = NoteAt(chord->alteredTone);
    } else {
        grid.Cells(LabelColumn, 0) = chord->diatonicLabel;
        grid.Cells(chord->alteredColumn, 0) = NoteAt(chord->DiatonicToneAt(chord->alteredColumn));
    }
}

} // namespace harmony

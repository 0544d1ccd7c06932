#include "harmony/transformations.h"

namespace harmony {

namespace {

const Transformation* Selected(int itemIndex)
{
    if (!KeyChosen() || itemIndex < 0 || itemIndex >= TransformationCount)
        return nullptr;
    return &Transformations[static_cast<std::size_t>(itemIndex)];
}

} // namespace

void ShowTransformationChord(CellGrid& grid, int itemIndex)
{
    const Transformation* chord = Selected(itemIndex);
    if (!chord)
        return;
    grid.Cells(LabelColumn, 0) = chord->diatonicLabel;
    for (int column = 1; column <= 4; ++column)
        grid.Cells(column, 0) = NoteAt(chord->DiatonicToneAt(column));
}

void ToggleTransformation(CellGrid& grid, int itemIndex)
{
    const Transformation* chord = Selected(itemIndex);
    if (!chord)
        return;
    if (grid.Cells(LabelColumn, 0) == chord->diatonicLabel) {
        grid.Cells(LabelColumn, 0) = chord->alteredLabel;
        grid.Cells(chord->alteredColumn, 0) = NoteAt(chord->alteredTone);
    } else {
        grid.Cells(LabelColumn, 0) = chord->diatonicLabel;
        grid.Cells(chord->alteredColumn, 0) = NoteAt(chord->DiatonicToneAt(chord->alteredColumn));
    }
}

} // namespace harmony

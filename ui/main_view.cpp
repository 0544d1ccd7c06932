/*
 * Searches the chord row for a name, and stores the published view, emitting Changed only when the
 * new value differs.
 */
#include "ui/main_view.h"

#include <algorithm>

namespace ui {

bool MainView::RowShows(std::string_view chordName) const
{
    return std::any_of(chords.begin(), chords.end(),
                       [chordName](const FieldChord& chord) { return chord.name == chordName; });
}

void PublishedView::Publish(MainView value)
{
    if (value == value_)
        return;
    value_ = std::move(value);
    emit Changed();
}

} // namespace ui

#pragma once

#include "harmony/cell_grid.h"
#include "harmony/harmonic_field.h"
#include "harmony/notes.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harmony {

// Intervals above a chord's root as distances along the line of fifths.
inline constexpr FifthsOffset MajorThird = +4;
inline constexpr FifthsOffset MinorThird = -3;
inline constexpr FifthsOffset PerfectFifth = +1;
inline constexpr FifthsOffset DiminishedFifth = -6;
inline constexpr FifthsOffset MajorSeventh = +5;
inline constexpr FifthsOffset MinorSeventh = -2;

// A chord named as a grid names it, with its tones as NoteNames positions.
struct ChordTones
{
    std::string name;           // "Ré Menor", "Si Dim.", "ii7", "V7 / V"
    std::vector<int> positions; // root, third, fifth (and seventh), as NoteNames positions

    // The tones as NoteNames texts: "Ré", "Fá", "Lá".
    std::vector<std::string> ToneNames() const;
};

// Third and fifth above the root of the triad that a chord suffix of the chord grid
// names (" Maior", " Menor", " Dim."); any other suffix throws std::invalid_argument.
struct TriadShape
{
    FifthsOffset third;
    FifthsOffset fifth;
};
TriadShape TriadShapeOf(std::string_view suffix);

// The chord that the chord grid's row 1 shows in a column for a key (2 to 16) and a
// view: its name exactly as the grid writes it and its tones. Nothing for the columns
// that are never written. Needs NoteNames filled; a key outside 2 to 16 throws
// std::out_of_range.
std::optional<ChordTones> HarmonicChord(std::int32_t keyIndex, int column, HarmonicView view);

// The seventh chord of a transformation item (0 to 3) for a key (2 to 16): the diatonic
// chord or, altered, its secondary dominant form, named by the grid's label ("ii7",
// "V7 / V"). Needs NoteNames filled; a key or item out of range throws std::out_of_range.
ChordTones SeventhChordOf(std::int32_t keyIndex, int itemIndex, bool altered);

// The dominant seventh of a key (2 to 16), named "V7": the chord on the fifth degree with
// the fourth degree as its seventh. No grid shows it. Needs NoteNames filled; a key out of
// range throws std::out_of_range.
ChordTones DominantSeventhOf(std::int32_t keyIndex);

// The chord that a chord grid shows in a column: the current key, the view read from
// the grid. Nothing with no key chosen or for a column that is never written.
std::optional<ChordTones> HarmonicChordShowing(const CellGrid& grid, int column);

// The seventh chord showing in the seventh-chord grid for a transformation item,
// the form read from the label cell as a click reads it, and what the next click
// makes of it: which tone changes (1 the third, 3 the seventh) into which.
struct SeventhChordShown
{
    ChordTones chord;
    ChordTones next;
    int changedTone;
};

// The seventh chord of a transformation item (0 to 3) for a key (2 to 16) in one form,
// and what a click makes of it. Needs NoteNames filled; a key or item out of range
// throws std::out_of_range.
SeventhChordShown SeventhChordForm(std::int32_t keyIndex, int itemIndex, bool altered);

// Nothing with no key chosen, no transformation selected (itemIndex outside 0 to 3),
// an empty label cell, or tones other than the current key's chord (the grid still
// shows another key's chord).
std::optional<SeventhChordShown> SeventhChordShowing(const CellGrid& grid, int itemIndex);

// "Ré – Fá – Lá".
std::string JoinedTones(const ChordTones& chord);

// "Ré Menor: Ré – Fá – Lá".
std::string ChordDescription(const ChordTones& chord);

// Said after a chord's description while it sounds.
inline constexpr std::string_view SoundingSuffix = " (tocando)";

// "ii7: Ré – Fá – Lá – Dó. Um clique eleva a terça Fá para Fá # e forma V7 / V."
std::string SeventhChordDescription(const SeventhChordShown& shown);

} // namespace harmony

/*
 * Works out chord tones as positions on the line of fifths, by adding a chord's offsets to the
 * key's position, and turns them into names and Portuguese sentences. HarmonicChord,
 * SeventhChordOf and DominantSeventhOf take the key as an argument and check it. The two Showing
 * functions use the global KeyIndex instead, read the view or form from grid cells and return
 * nothing when no key is chosen. SeventhChordForm pairs a seventh chord with its other form, and
 * SeventhChordDescription builds its sentence from that pair. NoteNames must be filled first,
 * since the texts come from it.
 */
#include "harmony/chord_tones.h"

#include "harmony/transformations.h"

#include <stdexcept>

namespace harmony {

namespace {

// Every seventh chord of the transformation table is spelt from its root: a major or
// minor third, a perfect fifth, a major or minor seventh. The altered tone keeps that
// true, so the tones a description gives are those the grid writes.
constexpr bool SpeltFromItsRoot(const Transformation& chord, bool altered)
{
    std::array<FifthsOffset, 4> tones = chord.tones;
    // Columns count from 1 because column 0 holds the label, so altered column 2 is tones[1]. For
    // V7 / V, {2, -1, 3, 0} becomes {2, 6, 3, 0}: third +4, fifth +1, seventh -2.
    if (altered)
        tones[static_cast<std::size_t>(chord.alteredColumn - 1)] = chord.alteredTone;
    const FifthsOffset third = tones[1] - tones[0];
    const FifthsOffset fifth = tones[2] - tones[0];
    const FifthsOffset seventh = tones[3] - tones[0];
    return (third == MajorThird || third == MinorThird) && fifth == PerfectFifth &&
           (seventh == MajorSeventh || seventh == MinorSeventh);
}

constexpr bool AllSpeltFromTheirRoots()
{
    for (const Transformation& chord : Transformations)
        if (!SpeltFromItsRoot(chord, false) || !SpeltFromItsRoot(chord, true))
            return false;
    return true;
}
// Checked at compile time, so an edit to the table that breaks this spelling in either form of a
// chord stops the build.
static_assert(AllSpeltFromTheirRoots());

const std::string& NoteNameAt(int position)
{
    // Valid keys keep the chords built here inside the table: their extreme offsets are -2 and +8,
    // so key 2 reaches down to position 0 and key 16 up to 24.
    if (position < 0 || position >= NoteCount)
        throw std::out_of_range("note position " + std::to_string(position) +
                                " is outside the note names");
    return NoteNames[static_cast<std::size_t>(position)];
}

// Does not check the key; its callers do so first. In Dó (9), the altered ii7 gives 11, 15, 12 and
// 9: Ré, Fá #, Lá, Dó.
ChordTones SeventhChord(std::int32_t keyIndex, const Transformation& chord, bool altered)
{
    ChordTones tones{std::string(altered ? chord.alteredLabel : chord.diatonicLabel), {}};
    for (int column = 1; column <= 4; ++column)
        tones.positions.push_back(keyIndex + (altered && column == chord.alteredColumn
                                                  ? chord.alteredTone
                                                  : chord.DiatonicToneAt(column)));
    return tones;
}

} // namespace

std::vector<std::string> ChordTones::ToneNames() const
{
    std::vector<std::string> names;
    for (int position : positions)
        names.push_back(NoteNameAt(position));
    return names;
}

TriadShape TriadShapeOf(std::string_view suffix)
{
    if (suffix == " Maior")
        return {MajorThird, PerfectFifth};
    if (suffix == " Menor")
        return {MinorThird, PerfectFifth};
    if (suffix == " Dim.")
        return {MinorThird, DiminishedFifth};
    throw std::invalid_argument("no triad for the chord suffix \"" + std::string(suffix) + "\"");
}

std::optional<ChordTones> HarmonicChord(std::int32_t keyIndex, int column, HarmonicView view)
{
    if (keyIndex < LowestKey || keyIndex > HighestKey)
        throw std::out_of_range("HarmonicChord: " + std::to_string(keyIndex) + " is not a key");
    for (const HarmonicColumn& entry : HarmonicColumns) {
        if (entry.column != column)
            continue;
        // Key 9, column 2 in the diatonic view: root 11 and shape {-3, +1} give 11, 8 and 12,
        // which read Ré, Fá, Lá.
        const int root = keyIndex + entry.root;
        const TriadShape shape = TriadShapeOf(entry.Suffix(view));
        return ChordTones{NoteNameAt(root) + std::string(entry.Suffix(view)),
                          {root, root + shape.third, root + shape.fifth}};
    }
    return std::nullopt;
}

ChordTones SeventhChordOf(std::int32_t keyIndex, int itemIndex, bool altered)
{
    if (keyIndex < LowestKey || keyIndex > HighestKey)
        throw std::out_of_range("SeventhChordOf: " + std::to_string(keyIndex) + " is not a key");
    if (itemIndex < 0 || itemIndex >= TransformationCount)
        throw std::out_of_range("SeventhChordOf: no transformation " + std::to_string(itemIndex));
    return SeventhChord(keyIndex, Transformations[static_cast<std::size_t>(itemIndex)], altered);
}

ChordTones DominantSeventhOf(std::int32_t keyIndex)
{
    if (keyIndex < LowestKey || keyIndex > HighestKey)
        throw std::out_of_range("DominantSeventhOf: " + std::to_string(keyIndex) + " is not a key");
    const int root = keyIndex + PerfectFifth;
    return {"V7", {root, root + MajorThird, root + PerfectFifth, root + MinorSeventh}};
}

std::optional<ChordTones> HarmonicChordShowing(const CellGrid& grid, int column)
{
    // NoKey would make HarmonicChord throw, so a missing key is answered before the call.
    if (!KeyChosen())
        return std::nullopt;
    return HarmonicChord(KeyIndex, column, ReadHarmonicView(grid));
}

SeventhChordShown SeventhChordForm(std::int32_t keyIndex, int itemIndex, bool altered)
{
    // This call checks both arguments, so it must come before the table is indexed below.
    const ChordTones chord = SeventhChordOf(keyIndex, itemIndex, altered);
    const Transformation& transformation = Transformations[static_cast<std::size_t>(itemIndex)];
    // The tone index is the column less one, and fits both chords since they list their tones in
    // the same order.
    return {chord, SeventhChord(keyIndex, transformation, !altered),
            transformation.alteredColumn - 1};
}

std::optional<SeventhChordShown> SeventhChordShowing(const CellGrid& grid, int itemIndex)
{
    if (!KeyChosen() || itemIndex < 0 || itemIndex >= TransformationCount)
        return std::nullopt;
    const std::string label = grid.Cells(LabelColumn, 0);
    if (label.empty())
        return std::nullopt;
    // Read as a click reads it: the diatonic label, or any other text for the altered form.
    const bool altered =
        label != Transformations[static_cast<std::size_t>(itemIndex)].diatonicLabel;
    const SeventhChordShown shown = SeventhChordForm(KeyIndex, itemIndex, altered);
    // A key change whose recording could not be opened leaves the previous key's chord.
    const std::vector<std::string> tones = shown.chord.ToneNames();
    // The label is the same in every key, so only the four tones can tell whose chord it is.
    for (int column = 1; column <= 4; ++column)
        if (grid.Cells(column, 0) != tones[static_cast<std::size_t>(column - 1)])
            return std::nullopt;
    return shown;
}

std::string JoinedTones(const ChordTones& chord)
{
    std::string text;
    for (const std::string& tone : chord.ToneNames()) {
        if (!text.empty())
            text += " – ";
        text += tone;
    }
    return text;
}

std::string ChordDescription(const ChordTones& chord)
{
    return chord.name + ": " + JoinedTones(chord);
}

std::string SeventhChordDescription(const SeventhChordShown& shown)
{
    const auto index = static_cast<std::size_t>(shown.changedTone);
    // In Dó, ii7 goes from position 8 (Fá) to 15 (Fá #), so the word is "eleva"; I7+ goes from 14
    // (Si) to 7 (Si b), so it is "abaixa".
    const int from = shown.chord.positions[index];
    const int to = shown.next.positions[index];
    // Seven positions up the line of fifths is a semitone up with the same letter.
    const std::string_view change = to > from ? "eleva" : "abaixa";
    const std::string_view tone = shown.changedTone == 1 ? "a terça" : "a sétima";
    return ChordDescription(shown.chord) + ". Um clique " + std::string(change) + " " +
           std::string(tone) + " " + NoteNameAt(from) + " para " + NoteNameAt(to) + " e forma " +
           shown.next.name + ".";
}

} // namespace harmony

#include "notation/grand_staff.h"

#include "harmony/notes.h"
#include "recordings/voicing.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace notation {

namespace {

// The vertical frame, in staff spaces: room above the treble staff for its clef and for
// the field's highest notes two ledger lines up (Sol Maior's upper I reaches Ré 6, whose
// notehead stands three spaces over the top line), the bass staff's top line eleven
// spaces below the treble's (room for the treble chords' ledger lines down to Sol 3 and
// the bass's up to Fá 4), the texts below the bass staff.
constexpr double TrebleTop = 3.5;
constexpr double StaffDistance = 11.0;
constexpr double StaffHeight = 4.0;
constexpr double TextGap = 1.2;
constexpr double BottomMargin = 0.5;

// The horizontal frame: brace, the line that opens the system, clefs, signature.
constexpr double LeftMargin = 0.2;
constexpr double BraceGap = 0.25;
constexpr double ClefGap = 0.8;
constexpr double SignatureGap = 0.7;
constexpr double SignatureSpacing = 0.15;
constexpr double FirstMeasureGap = 1.0;
constexpr double EmptyStaffLength = 36.0;
constexpr double RightMargin = 0.3;

// Inside a measure: room between a bar line and the chord, between the notehead and its
// accidentals and between two columns of accidentals; the narrowest measure; room
// around a text.
constexpr double MeasurePadding = 1.0;
constexpr double AccidentalGap = 0.25;
constexpr double AccidentalColumnGap = 0.12;
constexpr double MinMeasure = 5.5;
constexpr double TextPadding = 0.6;

// Two accidentals share a column when their glyphs keep this far apart.
constexpr double AccidentalClearance = 0.05;

double NoteheadWidth()
{
    return MetricsOf(Glyph::NoteheadWhole).advance;
}

double StaffBottom(double top)
{
    return top + StaffHeight;
}

struct StaffNote
{
    int tone;
    int notePosition;
    int midiKey;
    WrittenNote written;
    int staffPosition;
};

// One staff's part of a chord: notes bottom up, their accidentals, columns and
// notehead offsets, relative to the normal notehead's left edge.
struct StaffChord
{
    Clef clef;
    std::vector<StaffNote> notes;
    std::vector<Accidental> accidentals;
    std::vector<bool> displaced;
    std::vector<int> columns;
    std::vector<double> accidentalX;
    double left = 0;  // leftmost ink, <= 0
    double right = 0; // rightmost ink
};

StaffChord MakeStaffChord(Clef clef, std::vector<StaffNote> notes, const KeySignature& signature)
{
    StaffChord chord{clef, std::move(notes), {}, {}, {}, {}, 0, 0};
    std::stable_sort(
        chord.notes.begin(), chord.notes.end(),
        [](const StaffNote& a, const StaffNote& b) { return a.staffPosition < b.staffPosition; });
    // An accidental holds for its staff position to the end of the measure; each chord
    // has a measure of its own.
    std::map<int, int> altered;
    std::vector<int> positions;
    for (const StaffNote& note : chord.notes) {
        const auto held = altered.find(note.written.Step());
        const int expected =
            held != altered.end() ? held->second : signature.AlterOf(note.written.letter);
        if (note.written.alter == expected) {
            chord.accidentals.push_back(Accidental::None);
        } else {
            chord.accidentals.push_back(AccidentalFor(note.written.alter));
            altered[note.written.Step()] = note.written.alter;
        }
        positions.push_back(note.staffPosition);
    }
    chord.displaced = DisplacedNoteheads(positions);
    chord.columns = AccidentalColumns(positions, chord.accidentals);

    // Columns right to left from the noteheads, each as wide as its widest accidental;
    // an accidental stands at its column's right edge.
    const int columnCount = chord.columns.empty()
                                ? 0
                                : *std::max_element(chord.columns.begin(), chord.columns.end()) + 1;
    std::vector<double> widths(static_cast<std::size_t>(columnCount), 0.0);
    for (std::size_t i = 0; i < chord.notes.size(); ++i)
        if (chord.columns[i] >= 0) {
            double& width = widths[static_cast<std::size_t>(chord.columns[i])];
            width = std::max(width, MetricsOf(GlyphOf(chord.accidentals[i])).advance);
        }
    std::vector<double> columnRight(widths.size());
    double edge = -AccidentalGap;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        columnRight[c] = edge;
        edge -= widths[c] + AccidentalColumnGap;
    }
    chord.left = columnCount > 0 ? edge + AccidentalColumnGap : 0.0;
    for (std::size_t i = 0; i < chord.notes.size(); ++i) {
        double x = 0;
        if (chord.columns[i] >= 0)
            x = columnRight[static_cast<std::size_t>(chord.columns[i])] -
                MetricsOf(GlyphOf(chord.accidentals[i])).advance;
        chord.accidentalX.push_back(x);
        chord.right =
            std::max(chord.right, (chord.displaced[i] ? NoteheadWidth() : 0.0) + NoteheadWidth());
    }
    return chord;
}

std::vector<std::string> TextLines(const ChordInput& chord, std::vector<TextStyle>& styles,
                                   std::vector<bool>& marked)
{
    std::vector<std::string> lines;
    const auto add = [&](std::string text, TextStyle style, bool mark) {
        lines.push_back(std::move(text));
        styles.push_back(style);
        marked.push_back(mark);
    };
    add(chord.degree, TextStyle::Degree, false);
    if (!chord.name.empty())
        add(chord.name, TextStyle::Name, false);
    if (chord.showTones)
        for (std::size_t i = chord.positions.size(); i-- > 0;)
            add(harmony::NoteNames.at(static_cast<std::size_t>(chord.positions[i])),
                TextStyle::Tone, static_cast<int>(i) == chord.changedTone);
    return lines;
}

// Ledger lines of one staff's chord: every line position the notes pass beyond the staff,
// as long as the noteheads that reach it.
void AddLedgerLines(GrandStaff& staff, const StaffChord& chord, double anchor, double top,
                    int chordIndex)
{
    const double extension = bravura::LegerLineExtension;
    const auto span = [&](int line, bool below) {
        double from = 1e9, to = -1e9;
        for (std::size_t i = 0; i < chord.notes.size(); ++i) {
            const int position = chord.notes[i].staffPosition;
            if (below ? position > line : position < line)
                continue;
            const double x = anchor + (chord.displaced[i] ? NoteheadWidth() : 0.0);
            from = std::min(from, x);
            to = std::max(to, x + NoteheadWidth());
        }
        const double y = top + (8 - line) / 2.0;
        staff.lines.push_back({LineKind::Ledger, from - extension, y, to + extension, y,
                               bravura::LegerLineThickness, chordIndex});
    };
    if (chord.notes.empty())
        return;
    const int lowest = chord.notes.front().staffPosition;
    const int highest = chord.notes.back().staffPosition;
    for (int line = -2; line >= lowest; line -= 2)
        span(line, true);
    for (int line = 10; line <= highest; line += 2)
        span(line, false);
}

void AddVerticalLine(GrandStaff& staff, LineKind kind, double x, double thickness)
{
    staff.lines.push_back({kind, x, staff.trebleTop, x, StaffBottom(staff.bassTop), thickness, -1});
}

} // namespace

double GrandStaff::YOf(Clef clef, int staffPosition) const
{
    return (clef == Clef::Treble ? trebleTop : bassTop) + (8 - staffPosition) / 2.0;
}

Glyph GlyphOf(Accidental accidental)
{
    switch (accidental) {
    case Accidental::DoubleFlat:
        return Glyph::AccidentalDoubleFlat;
    case Accidental::Flat:
        return Glyph::AccidentalFlat;
    case Accidental::Natural:
        return Glyph::AccidentalNatural;
    case Accidental::Sharp:
        return Glyph::AccidentalSharp;
    case Accidental::DoubleSharp:
        return Glyph::AccidentalDoubleSharp;
    case Accidental::None:
        break;
    }
    throw std::invalid_argument("GlyphOf: no glyph writes the absence of an accidental");
}

std::vector<bool> DisplacedNoteheads(const std::vector<int>& staffPositions)
{
    std::vector<bool> displaced(staffPositions.size(), false);
    for (std::size_t i = 1; i < staffPositions.size(); ++i)
        displaced[i] = !displaced[i - 1] && staffPositions[i] - staffPositions[i - 1] <= 1;
    return displaced;
}

std::vector<int> AccidentalColumns(const std::vector<int>& staffPositions,
                                   const std::vector<Accidental>& accidentals)
{
    if (staffPositions.size() != accidentals.size())
        throw std::invalid_argument("AccidentalColumns: one accidental per note");
    std::vector<std::size_t> withAccidental;
    for (std::size_t i = 0; i < accidentals.size(); ++i)
        if (accidentals[i] != Accidental::None)
            withAccidental.push_back(i);
    // The highest, the lowest, the second highest, the second lowest...
    std::vector<std::size_t> order;
    for (std::size_t low = 0, high = withAccidental.size(); low < high;) {
        order.push_back(withAccidental[--high]);
        if (low < high)
            order.push_back(withAccidental[low++]);
    }
    // Vertical extent of an accidental's glyph, in staff steps (two to a space), y up.
    const auto extent = [&](std::size_t i) {
        const bravura::GlyphMetrics& metrics = MetricsOf(GlyphOf(accidentals[i]));
        return std::pair{staffPositions[i] + 2 * metrics.bottom,
                         staffPositions[i] + 2 * metrics.top};
    };
    std::vector<int> columns(staffPositions.size(), -1);
    std::vector<std::vector<std::size_t>> placed;
    for (std::size_t i : order) {
        const auto [bottom, top] = extent(i);
        std::size_t column = 0;
        for (; column < placed.size(); ++column) {
            bool clear = true;
            for (std::size_t other : placed[column]) {
                const auto [otherBottom, otherTop] = extent(other);
                clear = clear && (bottom >= otherTop + 2 * AccidentalClearance ||
                                  top <= otherBottom - 2 * AccidentalClearance);
            }
            if (clear)
                break;
        }
        if (column == placed.size())
            placed.emplace_back();
        placed[column].push_back(i);
        columns[i] = static_cast<int>(column);
    }
    return columns;
}

GrandStaff LayOut(const StaffInput& input, const TextMetrics& metrics)
{
    GrandStaff staff;
    staff.trebleTop = TrebleTop;
    staff.bassTop = TrebleTop + StaffDistance;
    const bool keyChosen =
        input.keyIndex >= harmony::LowestKey && input.keyIndex <= harmony::HighestKey;
    if (keyChosen)
        staff.signature = KeySignatureOf(input.keyIndex);
    const double bassBottom = StaffBottom(staff.bassTop);

    // The brace spans both staves: its glyph is one staff high.
    const double braceScale = (bassBottom - staff.trebleTop) / StaffHeight;
    staff.glyphs.push_back({Glyph::Brace, LeftMargin, bassBottom, braceScale});
    staff.staffLeft = LeftMargin + MetricsOf(Glyph::Brace).advance * braceScale + BraceGap;

    // Clefs: the treble clef curls round Sol 4 (the second line), the bass clef's dots
    // stand round Fá 3 (the fourth line).
    const double clefX = staff.staffLeft + ClefGap;
    staff.glyphs.push_back({Glyph::GClef, clefX, staff.YOf(Clef::Treble, 2)});
    staff.glyphs.push_back({Glyph::FClef, clefX, staff.YOf(Clef::Bass, 6)});
    double x = clefX + std::max(MetricsOf(Glyph::GClef).advance, MetricsOf(Glyph::FClef).advance) +
               SignatureGap;

    for (Clef clef : {Clef::Treble, Clef::Bass}) {
        double sx = x;
        for (const SignatureAccidental& accidental : SignatureAccidentals(staff.signature, clef)) {
            staff.glyphs.push_back(
                {GlyphOf(accidental.accidental), sx, staff.YOf(clef, accidental.staffPosition)});
            sx += MetricsOf(GlyphOf(accidental.accidental)).advance + SignatureSpacing;
        }
        if (clef == Clef::Bass)
            x = sx;
    }
    x += FirstMeasureGap - (staff.signature.fifths != 0 ? SignatureSpacing : 0.0);

    // Each chord's notes and the half width of its measure.
    struct Measure
    {
        StaffChord treble, bass;
        double half;
        std::vector<std::string> lines;
        std::vector<TextStyle> styles;
        std::vector<bool> marked;
    };
    std::vector<Measure> measures;
    if (keyChosen) {
        for (const ChordInput& chord : input.chords) {
            if (chord.positions.empty())
                throw std::invalid_argument("LayOut: a chord needs at least its root");
            std::vector<int> keys;
            int bassKey = 0;
            if (chord.fieldColumn >= 0) {
                recordings::FieldVoicing field =
                    recordings::VoiceFieldChord(input.keyIndex, chord.fieldColumn, chord.positions);
                keys = std::move(field.keys);
                bassKey = field.bass;
            } else {
                keys = recordings::VoiceTones(chord.positions);
                bassKey = recordings::BassKey(keys.front());
            }
            std::vector<StaffNote> upper;
            for (std::size_t i = 0; i < keys.size(); ++i) {
                const WrittenNote written = WriteNote(chord.positions[i], keys[i]);
                upper.push_back({static_cast<int>(i), chord.positions[i], keys[i], written,
                                 StaffPosition(written, Clef::Treble)});
            }
            const WrittenNote bassNote = WriteNote(chord.positions.front(), bassKey);
            Measure measure{MakeStaffChord(Clef::Treble, std::move(upper), staff.signature),
                            MakeStaffChord(Clef::Bass,
                                           {{0, chord.positions.front(), bassKey, bassNote,
                                             StaffPosition(bassNote, Clef::Bass)}},
                                           staff.signature),
                            0,
                            {},
                            {},
                            {}};
            measure.lines = TextLines(chord, measure.styles, measure.marked);
            double textWidth = 0;
            for (std::size_t i = 0; i < measure.lines.size(); ++i)
                textWidth = std::max(textWidth, metrics.Width(measure.lines[i], measure.styles[i]));
            const double w = NoteheadWidth();
            const double leftInk = -std::min(measure.treble.left, measure.bass.left);
            const double rightInk = std::max(measure.treble.right, measure.bass.right);
            measure.half =
                std::max({MinMeasure / 2, leftInk + w / 2 + MeasurePadding,
                          rightInk - w / 2 + MeasurePadding, textWidth / 2 + TextPadding});
            measures.push_back(std::move(measure));
        }
    }

    // The final bar line is a thin and a thick line at the end.
    const double finalBar =
        bravura::ThinBarlineThickness + bravura::BarlineSeparation + bravura::ThickBarlineThickness;
    double natural = x + RightMargin;
    for (const Measure& measure : measures)
        natural += 2 * measure.half;
    if (measures.empty())
        natural += EmptyStaffLength;
    if (!measures.empty() && natural < input.minWidth) {
        const double extra = (input.minWidth - natural) / static_cast<double>(measures.size());
        for (Measure& measure : measures)
            measure.half += extra / 2;
    }

    double textTop = bassBottom + TextGap;
    double textHeight = 0;
    for (std::size_t index = 0; index < measures.size(); ++index) {
        const Measure& measure = measures[index];
        const ChordInput& input_chord = input.chords[index];
        const int chordIndex = static_cast<int>(index);
        const double left = x;
        const double right = x + 2 * measure.half;
        const double centre = x + measure.half;
        const double anchor = centre - NoteheadWidth() / 2;
        PlacedChord placed{left, right, centre, {}, input_chord.current, input_chord.sounding};
        for (const StaffChord* part : {&measure.bass, &measure.treble}) {
            const double top = part->clef == Clef::Treble ? staff.trebleTop : staff.bassTop;
            for (std::size_t i = 0; i < part->notes.size(); ++i) {
                const StaffNote& note = part->notes[i];
                const bool marked = note.tone == input_chord.changedTone;
                const double noteX = anchor + (part->displaced[i] ? NoteheadWidth() : 0.0);
                const double y = top + (8 - note.staffPosition) / 2.0;
                const double accidentalX = anchor + part->accidentalX[i];
                placed.notes.push_back({part->clef, note.tone, note.notePosition, note.midiKey,
                                        note.written, note.staffPosition, part->accidentals[i],
                                        part->columns[i], part->displaced[i], noteX, y, accidentalX,
                                        marked});
                staff.glyphs.push_back({Glyph::NoteheadWhole, noteX, y, 1, chordIndex, marked});
                if (part->accidentals[i] != Accidental::None)
                    staff.glyphs.push_back(
                        {GlyphOf(part->accidentals[i]), accidentalX, y, 1, chordIndex, marked});
            }
            AddLedgerLines(staff, *part, anchor, top, chordIndex);
        }
        double baseline = textTop;
        for (std::size_t i = 0; i < measure.lines.size(); ++i) {
            const double height = metrics.LineHeight(measure.styles[i]);
            baseline += height;
            // The baseline sits about a quarter of the line above its bottom.
            staff.texts.push_back({measure.styles[i], measure.lines[i], centre,
                                   baseline - height / 4, chordIndex, measure.marked[i]});
        }
        textHeight = std::max(textHeight, baseline - textTop);
        staff.chords.push_back(std::move(placed));

        // The bar line that ends the measure: double before a new section, final at the end.
        const bool last = index + 1 == measures.size();
        if (last) {
            AddVerticalLine(staff, LineKind::ThickBarline,
                            right - bravura::ThickBarlineThickness / 2,
                            bravura::ThickBarlineThickness);
            AddVerticalLine(staff, LineKind::Barline,
                            right - finalBar + bravura::ThinBarlineThickness / 2,
                            bravura::ThinBarlineThickness);
        } else {
            AddVerticalLine(staff, LineKind::Barline, right - bravura::ThinBarlineThickness / 2,
                            bravura::ThinBarlineThickness);
            if (input.chords[index + 1].sectionStart)
                AddVerticalLine(staff, LineKind::Barline,
                                right - bravura::ThinBarlineThickness * 1.5 -
                                    bravura::BarlineSeparation,
                                bravura::ThinBarlineThickness);
        }
        x = right;
    }
    if (measures.empty()) {
        x += EmptyStaffLength;
        AddVerticalLine(staff, LineKind::Barline, x - bravura::ThinBarlineThickness / 2,
                        bravura::ThinBarlineThickness);
    }
    staff.staffRight = x;
    AddVerticalLine(staff, LineKind::Barline, staff.staffLeft, bravura::ThinBarlineThickness);

    for (double top : {staff.trebleTop, staff.bassTop})
        for (int line = 0; line < 5; ++line)
            staff.lines.push_back({LineKind::Staff, staff.staffLeft, top + line, staff.staffRight,
                                   top + line, bravura::StaffLineThickness, -1});

    staff.width = staff.staffRight + RightMargin;
    staff.height = textTop + textHeight + BottomMargin;
    return staff;
}

} // namespace notation

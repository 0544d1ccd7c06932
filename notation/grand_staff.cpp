#include "notation/grand_staff.h"

#include "harmony/notes.h"
#include "notation/accidental_signs.h"
#include "voicing/voicing.h"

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
constexpr int TopLine = 8; // the staff position of a staff's top line
constexpr double TextGap = 1.2;
// From a written note's centre to the texts under it: half a notehead, a ring and a gap.
constexpr double WrittenNoteClearance = 1.3;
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

// A text line up to this many of its name line's heights is kept whole, and sets the
// measures' width; a longer one (a seventh chord's name with its symbol) is broken.
constexpr double WholeLineHeights = 4.5;

// A text fits a width it reaches within this: the measure's width is the text's plus its
// padding, and the padding taken off again need not give back the same number.
constexpr double Tolerance = 1e-9;

// Two accidentals share a column when their glyphs keep this far apart.
constexpr double AccidentalClearance = 0.05;

// A ledger line beside an accidental is shortened to keep this far from it, but reaches
// at least MinLedgerExtension past the notehead: the accidentals of a chord with one at
// a ledger line's height stand that much further out.
constexpr double LedgerClearance = 0.15;
constexpr double MinLedgerExtension = 0.15;

// The ring round a changed notehead: its clearance inside, its stroke, and the room
// between it and the chord's accidentals.
constexpr double RingClearance = 0.2;
constexpr double RingThickness = 0.15;
constexpr double RingAccidentalGap = 0.15;

double NoteheadWidth()
{
    return MetricsOf(Glyph::NoteheadWhole).advance;
}

double StaffBottom(double top)
{
    return top + StaffHeight;
}

// The ring round a notehead whose origin is at (x, y).
PlacedRing RingAround(double x, double y, int chord)
{
    const bravura::GlyphMetrics& head = MetricsOf(Glyph::NoteheadWhole);
    const double inset = RingClearance + RingThickness / 2;
    return {x + (head.left + head.right) / 2,
            y - (head.bottom + head.top) / 2,
            (head.right - head.left) / 2 + inset,
            (head.top - head.bottom) / 2 + inset,
            RingThickness,
            chord};
}

struct StaffNote
{
    int tone;
    int notePosition;
    int midiKey;
    WrittenNote written;
    int staffPosition;
    bool marked = false;
};

// A ledger line of one staff's chord, x relative to the normal notehead's left edge.
struct LedgerSpan
{
    int staffPosition;
    double from, to;
};

// One staff's part of a chord: notes bottom up, their accidentals, columns and
// notehead offsets, and its ledger lines, x relative to the normal notehead's left edge.
struct StaffChord
{
    Clef clef;
    std::vector<StaffNote> notes;
    std::vector<Accidental> accidentals;
    std::vector<bool> displaced;
    std::vector<int> columns;
    std::vector<double> accidentalX;
    std::vector<LedgerSpan> ledgers;
    double left = 0;  // leftmost ink, <= 0
    double right = 0; // rightmost ink
};

// The accidental each note needs: none where the signature, or an accidental earlier in
// the measure on the same staff position, already says its alteration.
std::vector<Accidental> NeededAccidentals(const std::vector<StaffNote>& notes,
                                          const KeySignature& signature)
{
    std::map<int, int> altered;
    std::vector<Accidental> accidentals;
    for (const StaffNote& note : notes) {
        const auto held = altered.find(note.written.Step());
        const int expected =
            held != altered.end() ? held->second : signature.AlterOf(note.written.letter);
        if (note.written.alter == expected) {
            accidentals.push_back(Accidental::None);
        } else {
            accidentals.push_back(AccidentalFor(note.written.alter));
            altered[note.written.Step()] = note.written.alter;
        }
    }
    return accidentals;
}

// Columns right to left from the noteheads, gap away from them, each as wide as its
// widest accidental; an accidental stands at its column's right edge.
void PlaceAccidentals(StaffChord& chord, double gap)
{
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
    double edge = -gap;
    for (std::size_t c = 0; c < widths.size(); ++c) {
        columnRight[c] = edge;
        edge -= widths[c] + AccidentalColumnGap;
    }
    chord.left = columnCount > 0 ? edge + AccidentalColumnGap : 0.0;
    chord.accidentalX.clear();
    for (std::size_t i = 0; i < chord.notes.size(); ++i) {
        double x = 0;
        if (chord.columns[i] >= 0)
            x = columnRight[static_cast<std::size_t>(chord.columns[i])] -
                MetricsOf(GlyphOf(chord.accidentals[i])).advance;
        chord.accidentalX.push_back(x);
        chord.right =
            std::max(chord.right, (chord.displaced[i] ? NoteheadWidth() : 0.0) + NoteheadWidth());
    }
}

// The line positions the notes pass beyond the staff.
std::vector<int> LedgerPositions(const StaffChord& chord)
{
    std::vector<int> lines;
    if (chord.notes.empty())
        return lines;
    for (int line = -2; line >= chord.notes.front().staffPosition; line -= 2)
        lines.push_back(line);
    for (int line = TopLine + 2; line <= chord.notes.back().staffPosition; line += 2)
        lines.push_back(line);
    return lines;
}

// Whether the glyph of note i's accidental, with clearance, reaches the height of a
// line position.
bool AccidentalCrosses(const StaffChord& chord, std::size_t i, int line)
{
    const bravura::GlyphMetrics& m = MetricsOf(GlyphOf(chord.accidentals[i]));
    const double half = bravura::LegerLineThickness / 2;
    // Staff steps are half spaces, y upwards in the font's metrics.
    const double centre = chord.notes[i].staffPosition / 2.0;
    return centre + m.bottom < line / 2.0 + half + LedgerClearance &&
           centre + m.top > line / 2.0 - half - LedgerClearance;
}

// Whether an accidental stands at the height of one of the chord's ledger lines.
bool AccidentalBesideLedger(const StaffChord& chord)
{
    for (int line : LedgerPositions(chord))
        for (std::size_t i = 0; i < chord.notes.size(); ++i)
            if (chord.accidentals[i] != Accidental::None && AccidentalCrosses(chord, i, line))
                return true;
    return false;
}

// Every line position the notes pass beyond the staff, as long as the noteheads that
// reach it and their usual extension, but shortened on the left to keep clear of an
// accidental whose glyph crosses it.
void PlaceLedgerLines(StaffChord& chord)
{
    const double extension = bravura::LegerLineExtension;
    const auto span = [&](int line, bool below) {
        double from = 1e9, to = -1e9;
        for (std::size_t i = 0; i < chord.notes.size(); ++i) {
            const int position = chord.notes[i].staffPosition;
            if (below ? position > line : position < line)
                continue;
            const double x = chord.displaced[i] ? NoteheadWidth() : 0.0;
            from = std::min(from, x);
            to = std::max(to, x + NoteheadWidth());
        }
        double left = from - extension;
        for (std::size_t i = 0; i < chord.notes.size(); ++i)
            if (chord.accidentals[i] != Accidental::None && AccidentalCrosses(chord, i, line))
                left = std::max(left, chord.accidentalX[i] +
                                          MetricsOf(GlyphOf(chord.accidentals[i])).right +
                                          LedgerClearance);
        chord.ledgers.push_back({line, std::min(left, from - MinLedgerExtension), to + extension});
    };
    for (int line : LedgerPositions(chord))
        span(line, line < 0);
}

// One staff's part of a chord, its notes sorted bottom up. A chord with a marked note
// keeps its accidentals clear of the ring.
StaffChord MakeStaffChord(Clef clef, std::vector<StaffNote> notes, const KeySignature& signature)
{
    StaffChord chord{clef, std::move(notes), {}, {}, {}, {}, {}, 0, 0};
    std::stable_sort(
        chord.notes.begin(), chord.notes.end(),
        [](const StaffNote& a, const StaffNote& b) { return a.staffPosition < b.staffPosition; });
    std::vector<int> positions;
    bool marked = false;
    for (const StaffNote& note : chord.notes) {
        positions.push_back(note.staffPosition);
        marked = marked || note.marked;
    }
    chord.accidentals = NeededAccidentals(chord.notes, signature);
    chord.displaced = DisplacedNoteheads(positions);
    chord.columns = AccidentalColumns(positions, chord.accidentals);
    const PlacedRing ring = RingAround(0, 0, -1);
    double gap = marked ? -ring.OuterLeft() + RingAccidentalGap : AccidentalGap;
    if (AccidentalBesideLedger(chord))
        gap = std::max(gap, MinLedgerExtension + LedgerClearance);
    PlaceAccidentals(chord, gap);
    PlaceLedgerLines(chord);
    return chord;
}

// One text line under a chord, before it is broken to the measure's width, and the row
// it stands in across the measures: the degree's, the name's, each tone's from the
// highest down.
struct TextItem
{
    std::string text;
    TextStyle style;
    bool marked;
    std::size_t row;
};

// The degree, the name, and with showTones the tones from the highest down, written
// with accidental signs.
std::vector<TextItem> TextItems(const ChordInput& chord)
{
    std::vector<TextItem> items{{chord.degree, TextStyle::Degree, false, 0}};
    if (!chord.name.empty())
        items.push_back({WithAccidentalSigns(chord.name), TextStyle::Name, false, 1});
    if (chord.showTones)
        for (std::size_t i = chord.positions.size(); i-- > 0;)
            items.push_back({WithAccidentalSigns(harmony::NoteNames.at(
                                 static_cast<std::size_t>(chord.positions[i]))),
                             TextStyle::Tone, static_cast<int>(i) == chord.changedTone,
                             2 + chord.positions.size() - 1 - i});
    return items;
}

// A chord as its measure holds it: both staves' parts and its texts.
struct Measure
{
    StaffChord treble, bass;
    std::vector<TextItem> items;
};

// The chord's notes on both staves, as the recordings voice it: the upper voices on the
// treble staff, the bass on the bass staff; a chord of the field in its column's register,
// any other as a chord heard alone.
Measure MakeMeasure(const ChordInput& chord, std::int32_t keyIndex, const KeySignature& signature)
{
    if (chord.asWritten) {
        std::vector<StaffNote> treble, bass;
        for (std::size_t i = 0; i < chord.written.size(); ++i) {
            const ChordInput::WrittenTone& tone = chord.written[i];
            const WrittenNote written = WriteNote(tone.notePosition, tone.midiKey);
            (tone.clef == Clef::Treble ? treble : bass)
                .push_back({static_cast<int>(i), tone.notePosition, tone.midiKey, written,
                            StaffPosition(written, tone.clef), tone.ringed});
        }
        return {MakeStaffChord(Clef::Treble, std::move(treble), signature),
                MakeStaffChord(Clef::Bass, std::move(bass), signature), TextItems(chord)};
    }
    if (chord.positions.empty())
        throw std::invalid_argument("LayOut: a chord needs at least its root");
    std::vector<int> keys;
    int bassKey = 0;
    if (chord.fieldColumn >= 0) {
        voicing::FieldVoicing field =
            voicing::VoiceFieldChord(keyIndex, chord.fieldColumn, chord.positions);
        keys = std::move(field.keys);
        bassKey = field.bass;
    } else {
        keys = voicing::VoiceTones(chord.positions);
        bassKey = voicing::BassKey(keys.front());
    }
    std::vector<StaffNote> upper;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const WrittenNote written = WriteNote(chord.positions[i], keys[i]);
        upper.push_back({static_cast<int>(i), chord.positions[i], keys[i], written,
                         StaffPosition(written, Clef::Treble),
                         static_cast<int>(i) == chord.changedTone});
    }
    const WrittenNote bassNote = WriteNote(chord.positions.front(), bassKey);
    const std::vector<StaffNote> bass{{0, chord.positions.front(), bassKey, bassNote,
                                       StaffPosition(bassNote, Clef::Bass),
                                       chord.changedTone == 0}};
    return {MakeStaffChord(Clef::Treble, std::move(upper), signature),
            MakeStaffChord(Clef::Bass, bass, signature), TextItems(chord)};
}

// A text cut into its words.
std::vector<std::string_view> Words(std::string_view text)
{
    std::vector<std::string_view> words;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        words.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return words;
}

// A text cut before " com " and before " (": a name, its quality, its symbol.
std::vector<std::string_view> Phrases(std::string_view text)
{
    std::vector<std::string_view> phrases;
    std::size_t start = 0;
    for (std::size_t at = 1; at < text.size(); ++at)
        if (text[at] == ' ' &&
            (text.substr(at + 1, 4) == "com " || text.substr(at + 1, 1) == "(")) {
            phrases.push_back(text.substr(start, at - start));
            start = at + 1;
        }
    phrases.push_back(text.substr(start));
    return phrases;
}

// The widest a text stands whole: the usual, or less as the input asks.
double WholeTextWidth(const StaffInput& input, const TextMetrics& metrics)
{
    const double usual = WholeLineHeights * metrics.LineHeight(TextStyle::Name);
    return input.textWidth > 0 ? std::min(usual, input.textWidth) : usual;
}

// The width a text line asks of its measure: all of it when it is kept whole (up to
// limit); for a longer one, each phrase up to that limit, and at least its widest word.
double TextNeed(const TextItem& item, double limit, const TextMetrics& metrics)
{
    const double whole = metrics.Width(item.text, item.style);
    if (whole <= limit)
        return whole;
    double need = 0;
    for (std::string_view phrase : Phrases(item.text)) {
        need = std::max(need, std::min(metrics.Width(phrase, item.style), limit));
        for (std::string_view word : Words(phrase))
            need = std::max(need, metrics.Width(word, item.style));
    }
    return need;
}

// The width every measure takes: room for the widest chord's ink on either side of the
// notes' centre, and for the widest text's need.
double MeasureWidth(const std::vector<Measure>& measures, double textLimit,
                    const TextMetrics& metrics)
{
    const double w = NoteheadWidth();
    double half = MinMeasure / 2;
    double text = 0;
    for (const Measure& measure : measures) {
        const double leftInk = -std::min(measure.treble.left, measure.bass.left);
        const double rightInk = std::max(measure.treble.right, measure.bass.right);
        half =
            std::max({half, leftInk + w / 2 + MeasurePadding, rightInk - w / 2 + MeasurePadding});
        for (const TextItem& item : measure.items)
            text = std::max(text, TextNeed(item, textLimit, metrics));
    }
    return std::max(2 * half, text + 2 * TextPadding);
}

// The brace over both staves and the line that opens the system; returns where the
// clefs go.
double AddBrace(GrandStaff& staff)
{
    // The brace's glyph is one staff high.
    const double bassBottom = StaffBottom(staff.bassTop);
    const double braceScale = (bassBottom - staff.trebleTop) / StaffHeight;
    staff.glyphs.push_back({Glyph::Brace, LeftMargin, bassBottom, braceScale});
    staff.staffLeft = LeftMargin + MetricsOf(Glyph::Brace).advance * braceScale + BraceGap;
    return staff.staffLeft + ClefGap;
}

// The treble clef curls round Sol 4 (the second line), the bass clef's dots stand round
// Fá 3 (the fourth line); returns where the signature goes.
double AddClefs(GrandStaff& staff, double x)
{
    staff.glyphs.push_back({Glyph::GClef, x, staff.YOf(Clef::Treble, 2)});
    staff.glyphs.push_back({Glyph::FClef, x, staff.YOf(Clef::Bass, 6)});
    return x + std::max(MetricsOf(Glyph::GClef).advance, MetricsOf(Glyph::FClef).advance) +
           SignatureGap;
}

// The key's signature on both staves; returns where the first measure begins.
double AddSignatures(GrandStaff& staff, double x)
{
    double end = x;
    for (Clef clef : {Clef::Treble, Clef::Bass}) {
        double sx = x;
        for (const SignatureAccidental& accidental : SignatureAccidentals(staff.signature, clef)) {
            staff.glyphs.push_back(
                {GlyphOf(accidental.accidental), sx, staff.YOf(clef, accidental.staffPosition)});
            sx += MetricsOf(GlyphOf(accidental.accidental)).advance + SignatureSpacing;
        }
        end = std::max(end, sx);
    }
    return end + FirstMeasureGap - (staff.signature.fifths != 0 ? SignatureSpacing : 0.0);
}

void AddVerticalLine(GrandStaff& staff, LineKind kind, double x, double thickness)
{
    staff.lines.push_back({kind, x, staff.trebleTop, x, StaffBottom(staff.bassTop), thickness, -1});
}

// The notes of one staff's part at anchor (the normal notehead's left edge): noteheads,
// accidentals, ledger lines and the ring round the marked tone.
void AddStaffChord(GrandStaff& staff, const StaffChord& part, double anchor, int chordIndex,
                   PlacedChord& placed)
{
    const double top = part.clef == Clef::Treble ? staff.trebleTop : staff.bassTop;
    for (std::size_t i = 0; i < part.notes.size(); ++i) {
        const StaffNote& note = part.notes[i];
        const bool marked = note.marked;
        const double noteX = anchor + (part.displaced[i] ? NoteheadWidth() : 0.0);
        const double y = StaffY(top, note.staffPosition);
        const double accidentalX = anchor + part.accidentalX[i];
        placed.notes.push_back({part.clef, note.tone, note.notePosition, note.midiKey, note.written,
                                note.staffPosition, part.accidentals[i], part.columns[i],
                                part.displaced[i], noteX, y, accidentalX, marked});
        staff.glyphs.push_back({Glyph::NoteheadWhole, noteX, y, 1, chordIndex, marked});
        if (part.accidentals[i] != Accidental::None)
            staff.glyphs.push_back(
                {GlyphOf(part.accidentals[i]), accidentalX, y, 1, chordIndex, marked});
        if (marked)
            staff.rings.push_back(RingAround(noteX, y, chordIndex));
    }
    for (const LedgerSpan& ledger : part.ledgers) {
        const double y = StaffY(top, ledger.staffPosition);
        staff.lines.push_back({LineKind::Ledger, anchor + ledger.from, y, anchor + ledger.to, y,
                               bravura::LegerLineThickness, chordIndex});
    }
}

// The height of each row of texts, as the tallest of its texts broken to the measures'
// width: a row stands at one height across the measures, so that the names line up, and
// so do the tones, however many lines a name takes.
std::vector<double> RowHeights(const GrandStaff& staff, const std::vector<Measure>& measures,
                               const TextMetrics& metrics)
{
    const double room = staff.measureWidth - 2 * TextPadding;
    std::vector<double> heights;
    for (const Measure& measure : measures)
        for (const TextItem& item : measure.items) {
            if (heights.size() <= item.row)
                heights.resize(item.row + 1, 0.0);
            const double lines =
                static_cast<double>(WrapText(item.text, room, metrics, item.style).size());
            heights[item.row] = std::max(heights[item.row], lines * metrics.LineHeight(item.style));
        }
    return heights;
}

// The texts under a chord, centred, each broken to the measure's width, each row from
// its top down.
void AddTexts(GrandStaff& staff, const std::vector<TextItem>& items, double centre,
              const std::vector<double>& rowTops, int chordIndex, const TextMetrics& metrics)
{
    const double room = staff.measureWidth - 2 * TextPadding;
    for (const TextItem& item : items) {
        double baseline = rowTops[item.row];
        for (std::string& line : WrapText(item.text, room, metrics, item.style)) {
            const double height = metrics.LineHeight(item.style);
            baseline += height;
            // The baseline sits about a quarter of the line above its bottom.
            staff.texts.push_back({item.style, std::move(line), centre, baseline - height / 4,
                                   chordIndex, item.marked});
        }
    }
}

// The bar line that ends a measure: double before a new section, final at the end.
void AddBarLine(GrandStaff& staff, double right, bool last, bool sectionFollows)
{
    if (last) {
        const double finalBar = bravura::ThinBarlineThickness + bravura::BarlineSeparation +
                                bravura::ThickBarlineThickness;
        AddVerticalLine(staff, LineKind::ThickBarline, right - bravura::ThickBarlineThickness / 2,
                        bravura::ThickBarlineThickness);
        AddVerticalLine(staff, LineKind::Barline,
                        right - finalBar + bravura::ThinBarlineThickness / 2,
                        bravura::ThinBarlineThickness);
        return;
    }
    AddVerticalLine(staff, LineKind::Barline, right - bravura::ThinBarlineThickness / 2,
                    bravura::ThinBarlineThickness);
    if (sectionFollows)
        AddVerticalLine(staff, LineKind::Barline,
                        right - bravura::ThinBarlineThickness * 1.5 - bravura::BarlineSeparation,
                        bravura::ThinBarlineThickness);
}

// The measures from x on, each staff's notes, its texts and its closing bar line;
// returns where the last one ends and the texts' height.
std::pair<double, double> AddMeasures(GrandStaff& staff, const StaffInput& input,
                                      const std::vector<Measure>& measures, double x,
                                      const TextMetrics& metrics)
{
    // Below the bass staff, and below the lowest note written as it stands.
    double textTop = StaffBottom(staff.bassTop) + TextGap;
    for (std::size_t index = 0; index < measures.size(); ++index)
        if (input.chords[index].asWritten && !measures[index].bass.notes.empty())
            textTop = std::max(
                textTop, StaffY(staff.bassTop, measures[index].bass.notes.front().staffPosition) +
                             WrittenNoteClearance);
    std::vector<double> rowTops{textTop};
    for (double height : RowHeights(staff, measures, metrics))
        rowTops.push_back(rowTops.back() + height);
    const double textHeight = rowTops.back() - (StaffBottom(staff.bassTop) + TextGap);
    for (std::size_t index = 0; index < measures.size(); ++index) {
        const Measure& measure = measures[index];
        const ChordInput& chord = input.chords[index];
        const int chordIndex = static_cast<int>(index);
        const double right = x + staff.measureWidth;
        const double centre = x + staff.measureWidth / 2;
        const double anchor = centre - NoteheadWidth() / 2;
        PlacedChord placed{x, right, centre, {}, chord.current, chord.sounding};
        for (const StaffChord* part : {&measure.bass, &measure.treble})
            AddStaffChord(staff, *part, anchor, chordIndex, placed);
        AddTexts(staff, measure.items, centre, rowTops, chordIndex, metrics);
        staff.chords.push_back(std::move(placed));
        const bool last = index + 1 == measures.size();
        AddBarLine(staff, right, last, !last && input.chords[index + 1].sectionStart);
        x = right;
    }
    return {x, textHeight};
}

void AddStaffLines(GrandStaff& staff)
{
    for (double top : {staff.trebleTop, staff.bassTop})
        for (int line = 0; line < 5; ++line)
            staff.lines.push_back({LineKind::Staff, staff.staffLeft, top + line, staff.staffRight,
                                   top + line, bravura::StaffLineThickness, -1});
}

} // namespace

double StaffY(double top, int staffPosition)
{
    return top + (TopLine - staffPosition) / 2.0;
}

double GrandStaff::YOf(Clef clef, int staffPosition) const
{
    return StaffY(clef == Clef::Treble ? trebleTop : bassTop, staffPosition);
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

std::vector<std::string> WrapText(std::string_view text, double width, const TextMetrics& metrics,
                                  TextStyle style)
{
    std::vector<std::string> lines;
    // A piece goes on the line before when both fit there.
    const auto add = [&](std::string_view piece, bool join) {
        if (join && !lines.empty() &&
            metrics.Width(lines.back() + ' ' + std::string(piece), style) <= width + Tolerance)
            lines.back() += ' ' + std::string(piece);
        else
            lines.emplace_back(piece);
    };
    // Whole phrases share lines; a phrase too wide for one goes word by word on lines
    // of its own.
    bool broken = false;
    for (std::string_view phrase : Phrases(text)) {
        const bool whole = metrics.Width(phrase, style) <= width + Tolerance;
        if (whole) {
            add(phrase, !broken);
        } else {
            bool first = true;
            for (std::string_view word : Words(phrase)) {
                add(word, !first);
                first = false;
            }
        }
        broken = !whole;
    }
    return lines;
}

GrandStaff LayOut(const StaffInput& input, const TextMetrics& metrics)
{
    GrandStaff staff;
    staff.trebleTop = TrebleTop;
    staff.bassTop = TrebleTop + StaffDistance;
    const bool keyChosen = harmony::IsKey(input.keyIndex);
    if (keyChosen)
        staff.signature = KeySignatureOf(input.keyIndex);

    const double firstMeasure = AddSignatures(staff, AddClefs(staff, AddBrace(staff)));

    std::vector<Measure> measures;
    if (keyChosen)
        for (const ChordInput& chord : input.chords)
            measures.push_back(MakeMeasure(chord, input.keyIndex, staff.signature));

    double x = firstMeasure;
    double textHeight = 0;
    if (measures.empty()) {
        x += EmptyStaffLength;
        AddVerticalLine(staff, LineKind::Barline, x - bravura::ThinBarlineThickness / 2,
                        bravura::ThinBarlineThickness);
    } else {
        // Widened evenly to reach the width asked for.
        const double count = static_cast<double>(measures.size());
        staff.measureWidth =
            std::max(MeasureWidth(measures, WholeTextWidth(input, metrics), metrics),
                     (input.minWidth - firstMeasure - RightMargin) / count);
        std::tie(x, textHeight) = AddMeasures(staff, input, measures, firstMeasure, metrics);
    }
    staff.staffRight = x;
    staff.chordsTop = staff.trebleTop;
    for (const PlacedGlyph& glyph : staff.glyphs)
        if (glyph.chord >= 0)
            staff.chordsTop = std::min(staff.chordsTop, glyph.y - MetricsOf(glyph.glyph).top);
    for (const PlacedLine& line : staff.lines)
        if (line.chord >= 0)
            staff.chordsTop = std::min(staff.chordsTop, line.y1 - line.thickness / 2);
    for (const PlacedRing& ring : staff.rings)
        staff.chordsTop = std::min(staff.chordsTop, ring.OuterTop());
    AddVerticalLine(staff, LineKind::Barline, staff.staffLeft, bravura::ThinBarlineThickness);
    AddStaffLines(staff);

    staff.width = staff.staffRight + RightMargin;
    staff.height = StaffBottom(staff.bassTop) + TextGap + textHeight + BottomMargin;
    return staff;
}

} // namespace notation

#pragma once

#include "notation/smufl.h"
#include "notation/spelling.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace notation {

// A grand staff laid out as data: every glyph, line and text at its place, in staff
// spaces, x to the right and y downwards from the top left corner of the layout.
// Painting it is a matter of drawing each item where it stands.

enum class TextStyle
{
    Degree, // the degree under a chord: "ii", "V / V", "V7 / V"
    Name,   // the chord's name: "Mi Menor"
    Tone,   // one of its tones: "Fá #"
};

// The widths and line heights of the texts, in staff spaces, as the painter's fonts give them.
class TextMetrics
{
public:
    virtual ~TextMetrics() = default;
    virtual double Width(std::string_view text, TextStyle style) const = 0;
    virtual double LineHeight(TextStyle style) const = 0;
};

// One chord to write: its tones as NoteNames positions, root first, voiced as the
// recordings sound them (a chord of the field as the field climbs, any other as a chord
// heard alone); the texts under it.
struct ChordInput
{
    std::vector<int> positions;
    std::string degree;
    std::string name;          // may be empty: no line
    bool showTones = false;    // a line under the name for each tone, the highest first
    int changedTone = -1;      // the tone (index in positions) to mark as the one that changed
    bool current = false;      // the chord the user is on
    bool sounding = false;     // the chord a recording is sounding, or the practice's answer
    bool answer = false;       // marked as the practice's answer, not as sounding
    bool sectionStart = false; // a double bar line before it
    int fieldColumn = -1;      // the chord grid column of a chord of the field, or -1

    // With asWritten, the chord is written as given in written, not voiced by the program:
    // each note on its staff, at the key it sounds, spelt by its NoteNames position, and
    // ringed where asked (positions and changedTone are then unused; a chord may have no
    // note). A note's tone in the layout is its index in written. The texts keep below the
    // lowest of these notes.
    struct WrittenTone
    {
        int notePosition;
        int midiKey;
        Clef clef;
        bool ringed = false;
    };
    bool asWritten = false;
    std::vector<WrittenTone> written = {};
};

struct StaffInput
{
    std::int32_t keyIndex; // the tonic's NoteNames position (2 to 16), or harmony::NoKey
    std::vector<ChordInput> chords;
    double minWidth = 0; // measures are widened evenly to reach it
    // The widest a text may stand whole, in staff spaces, for a narrow page: a longer one
    // is broken between its phrases, and a phrase longer still between its words. 0 (or
    // more than the usual) for the usual, about four and a half name lines' heights.
    double textWidth = 0;
};

struct PlacedGlyph
{
    Glyph glyph;
    double x, y;         // the glyph's origin (its baseline's left end)
    double scale = 1;    // 1 for a glyph of a staff's size
    int chord = -1;      // the chord it belongs to, or -1
    bool marked = false; // part of the tone that changed
};

enum class LineKind
{
    Staff,
    Ledger,
    Barline,
    ThickBarline,
};

// A straight line, horizontal or vertical, of its thickness centred on it.
struct PlacedLine
{
    LineKind kind;
    double x1, y1, x2, y2;
    double thickness;
    int chord = -1;
};

struct PlacedText
{
    TextStyle style;
    std::string text;
    double x, y; // centre of its baseline
    int chord;
    bool marked = false;
};

// A note as written on one staff.
struct PlacedNote
{
    Clef clef;
    int tone;         // index in the chord's positions; the bass note is its root, 0
    int notePosition; // NoteNames position
    int midiKey;      // the key it sounds
    WrittenNote written;
    int staffPosition;
    Accidental accidental; // None when the signature already says it
    int accidentalColumn;  // 0 nearest the notehead; -1 with no accidental
    bool displaced;        // moved right of the other noteheads by a second below it
    double x, y;           // notehead origin
    double accidentalX;
    bool marked;
};

// The ring round the notehead of the tone that changed: an ellipse, its stroke centred
// on the radii.
struct PlacedRing
{
    double x, y;             // centre
    double radiusX, radiusY; // of the stroke's centre line
    double thickness;
    int chord;

    // The box of the ring's ink, and the box inside it, in staff spaces.
    double OuterLeft() const { return x - radiusX - thickness / 2; }
    double OuterRight() const { return x + radiusX + thickness / 2; }
    double OuterTop() const { return y - radiusY - thickness / 2; }
    double OuterBottom() const { return y + radiusY + thickness / 2; }
    double InnerLeft() const { return x - radiusX + thickness / 2; }
    double InnerRight() const { return x + radiusX - thickness / 2; }
    double InnerTop() const { return y - radiusY + thickness / 2; }
    double InnerBottom() const { return y + radiusY - thickness / 2; }
};

struct PlacedChord
{
    double left, right;            // the measure, bar line to bar line
    double centre;                 // under the noteheads, where its texts are centred
    std::vector<PlacedNote> notes; // bass staff first, then the treble staff from the bottom up
    bool current;
    bool sounding;
};

struct GrandStaff
{
    double width = 0, height = 0;
    double trebleTop = 0, bassTop = 0; // y of each staff's top line
    double staffLeft = 0, staffRight = 0;
    KeySignature signature;
    std::vector<PlacedGlyph> glyphs;
    std::vector<PlacedLine> lines;
    std::vector<PlacedText> texts;
    std::vector<PlacedChord> chords;
    std::vector<PlacedRing> rings;
    double measureWidth = 0; // every measure's, bar line to bar line
    double chordsTop = 0;    // the highest ink of any chord: notehead, accidental, ledger line

    // y of a staff position on a staff.
    double YOf(Clef clef, int staffPosition) const;
};

// y of a staff position (steps from the bottom line) on a staff whose top line is at top.
double StaffY(double top, int staffPosition);

// Lays out the grand staff: brace, clefs, the key's signature on both staves, then each
// chord in a measure of its own as whole notes, the close chord in root position on the
// treble staff and its root on the bass staff, with the texts under it in rows across
// the measures; a chord of the field in its column's register
// (voicing::VoiceFieldChord), any other with its root from Sol 3 to Fá # 4 and the
// bass an octave lower (voicing::VoiceTones). The chords last alike, so every
// measure is as wide: as the widest chord's ink and texts need, a long name (or any
// longer than textWidth) broken into lines to fit. Accidentals keep clear of ledger
// lines (which are shortened beside them) and of the ring round a changed notehead.
// With harmony::NoKey, the staves with their clefs and no chord. A chord with no tones
// throws std::invalid_argument.
GrandStaff LayOut(const StaffInput& input, const TextMetrics& metrics);

// A text broken into lines no wider than width: between its phrases (before " com " and
// before " ("), whole phrases sharing a line where they fit; a phrase wider than width
// word by word on lines of its own; a word wider than width alone on its line.
std::vector<std::string> WrapText(std::string_view text, double width, const TextMetrics& metrics,
                                  TextStyle style);

// Where the treble staff's notes of a chord, given bottom up by staff position, put their
// noteheads: true for each one moved to the right of the others (the upper note of a second
// whose lower note is not moved itself).
std::vector<bool> DisplacedNoteheads(const std::vector<int>& staffPositions);

// The columns the accidentals of one staff's chord stand in, given the staff positions
// and accidentals bottom up (None for a note without one): 0 nearest the noteheads, one
// entry per note, -1 for a note without an accidental. Accidentals whose glyphs would
// overlap stand in different columns; they are placed from the highest, then the lowest,
// then inwards.
std::vector<int> AccidentalColumns(const std::vector<int>& staffPositions,
                                   const std::vector<Accidental>& accidentals);

Glyph GlyphOf(Accidental accidental);

} // namespace notation

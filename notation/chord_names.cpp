#include "notation/chord_names.h"

#include "harmony/notes.h"

#include <array>
#include <cctype>
#include <stdexcept>

namespace notation {

namespace {

// The signs, as UTF-8.
constexpr std::string_view Sharp = "\u266F";
constexpr std::string_view Flat = "\u266D";
constexpr std::string_view DoubleSharp = "\U0001D12A";
constexpr std::string_view DoubleFlat = "\U0001D12B";

struct Syllable
{
    std::string_view syllable;
    char letter;
};
constexpr std::array<Syllable, 7> Syllables{{
    {"Dó", 'C'},
    {"Ré", 'D'},
    {"Mi", 'E'},
    {"Fá", 'F'},
    {"Sol", 'G'},
    {"Lá", 'A'},
    {"Si", 'B'},
}};

// A chord's shape: its tones' distances above the root along the line of fifths (a
// major third is four fifths up, a minor third three down), and how it is named.
struct Shape
{
    std::vector<int> intervals;
    std::string_view symbol; // after the root's letter and accidental
    std::string_view name;   // after the root's name; empty for a triad
};
const std::array<Shape, 6> Shapes{{
    {{4, 1}, "", ""},
    {{-3, 1}, "m", ""},
    {{-3, -6}, "°", ""},
    {{4, 1, 5}, "7M", " Maior com sétima maior"},
    {{4, 1, -2}, "7", " Maior com sétima"},
    {{-3, 1, -2}, "m7", " Menor com sétima"},
}};

const Shape* ShapeOf(const std::vector<int>& positions)
{
    if (positions.empty())
        return nullptr;
    std::vector<int> intervals;
    for (std::size_t i = 1; i < positions.size(); ++i)
        intervals.push_back(positions[i] - positions[0]);
    for (const Shape& shape : Shapes)
        if (shape.intervals == intervals)
            return &shape;
    return nullptr;
}

// "Fá #" as a symbol's root: "F#".
std::string RootLetters(std::string_view note)
{
    for (const Syllable& s : Syllables)
        if (note.substr(0, s.syllable.size()) == s.syllable) {
            std::string root(1, s.letter);
            const std::size_t space = note.find(' ');
            if (space != std::string_view::npos)
                root += note.substr(space + 1);
            return root;
        }
    throw std::invalid_argument("not a note name: " + std::string(note));
}

std::string_view SignFor(std::string_view letters)
{
    if (letters == "#")
        return Sharp;
    if (letters == "##")
        return DoubleSharp;
    if (letters == "b")
        return Flat;
    return DoubleFlat;
}

// The length of an accidental's letters at text[at]: "##", "#", "bb", "b", or 0.
std::size_t SignLength(std::string_view text, std::size_t at)
{
    if (at >= text.size() || (text[at] != '#' && text[at] != 'b'))
        return 0;
    return at + 1 < text.size() && text[at + 1] == text[at] ? 2 : 1;
}

bool EndsWord(std::string_view text, std::size_t at)
{
    return at >= text.size() || text[at] == ' ' || text[at] == ',' || text[at] == ')';
}

} // namespace

std::string ChordSymbol(const std::vector<int>& positions)
{
    const Shape* shape = ShapeOf(positions);
    if (!shape)
        return {};
    return RootLetters(harmony::NoteNames.at(static_cast<std::size_t>(positions.front()))) +
           std::string(shape->symbol);
}

std::string SeventhChordName(const std::vector<int>& positions)
{
    const Shape* shape = ShapeOf(positions);
    if (!shape || shape->name.empty())
        return {};
    return harmony::NoteNames.at(static_cast<std::size_t>(positions.front())) +
           std::string(shape->name) + " (" + ChordSymbol(positions) + ")";
}

std::string WithAccidentalSigns(std::string_view text)
{
    std::string out;
    int depth = 0; // inside parentheses: a chord symbol
    for (std::size_t at = 0; at < text.size();) {
        const char c = text[at];
        if (c == '(' || c == ')')
            depth += c == '(' ? 1 : -1;
        // A note's syllable, a space and its accidental: the sign joins the syllable.
        if (c == ' ' && !out.empty()) {
            const std::size_t length = SignLength(text, at + 1);
            bool afterSyllable = false;
            for (const Syllable& s : Syllables)
                afterSyllable =
                    afterSyllable ||
                    (out.size() >= s.syllable.size() &&
                     std::string_view(out).substr(out.size() - s.syllable.size()) == s.syllable &&
                     (out.size() == s.syllable.size() ||
                      out[out.size() - s.syllable.size() - 1] == ' ' ||
                      out[out.size() - s.syllable.size() - 1] == '('));
            if (length > 0 && afterSyllable && EndsWord(text, at + 1 + length)) {
                out += SignFor(text.substr(at + 1, length));
                at += 1 + length;
                continue;
            }
        }
        // In a symbol: after a root's letter, or before an alteration's number.
        if (depth > 0 && SignLength(text, at) > 0) {
            const std::size_t length = SignLength(text, at);
            const bool afterRoot = at > 0 && text[at - 1] >= 'A' && text[at - 1] <= 'G';
            const bool beforeNumber = at + length < text.size() &&
                                      std::isdigit(static_cast<unsigned char>(text[at + length]));
            if (afterRoot || beforeNumber || c == '#') {
                out += SignFor(text.substr(at, length));
                at += length;
                continue;
            }
        }
        out += c;
        ++at;
    }
    return out;
}

} // namespace notation

#include "notation/accidental_signs.h"

#include <array>
#include <cctype>

namespace notation {

namespace {

// The signs, as UTF-8.
constexpr std::string_view Sharp = "\u266F";
constexpr std::string_view Flat = "\u266D";
constexpr std::string_view DoubleSharp = "\U0001D12A";
constexpr std::string_view DoubleFlat = "\U0001D12B";

// The note syllables an accidental may follow.
constexpr std::array<std::string_view, 7> Syllables{"Dó", "Ré", "Mi", "Fá", "Sol", "Lá", "Si"};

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

// Whether a text ends with a whole note syllable ("Fá", not "Sofá").
bool EndsWithSyllable(std::string_view text)
{
    for (std::string_view syllable : Syllables)
        if (text.size() >= syllable.size() &&
            text.substr(text.size() - syllable.size()) == syllable &&
            (text.size() == syllable.size() || text[text.size() - syllable.size() - 1] == ' ' ||
             text[text.size() - syllable.size() - 1] == '('))
            return true;
    return false;
}

} // namespace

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
            const bool afterSyllable = EndsWithSyllable(out);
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

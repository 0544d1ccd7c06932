#pragma once

// How a Brazilian textbook names and writes the chords, by hand: the chord symbol (cifra)
// of a triad from its name, the name and symbol of the four seventh chords of a major
// key and of the dominant sevenths they turn into, and the signs print uses for the
// accidentals. Kept apart from the program's naming, which the tests check against it.

#include "support/chord_spellings.h"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

namespace testsupport {

// "Fá #" as a symbol's root: "F#".
inline std::string SymbolRoot(std::string_view note)
{
    static constexpr std::array<std::pair<std::string_view, char>, 7> letters{{
        {"Dó", 'C'},
        {"Ré", 'D'},
        {"Mi", 'E'},
        {"Fá", 'F'},
        {"Sol", 'G'},
        {"Lá", 'A'},
        {"Si", 'B'},
    }};
    const std::size_t space = note.find(' ');
    const std::string_view syllable = note.substr(0, space);
    for (const auto& [name, letter] : letters)
        if (name == syllable)
            return std::string(1, letter) +
                   std::string(space == std::string_view::npos ? "" : note.substr(space + 1));
    throw std::invalid_argument("not a note name: " + std::string(note));
}

// A triad's name as the chord grid writes it, "Fá # Menor", with its symbol: "Fá # Menor
// (F#m)"; a major triad is the root alone, a minor one adds "m", a diminished one "°".
inline std::string TriadWithSymbol(std::string_view name)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 3> qualities{{
        {" Maior", ""},
        {" Menor", "m"},
        {" Dim.", "°"},
    }};
    for (const auto& [quality, suffix] : qualities)
        if (name.size() > quality.size() && name.substr(name.size() - quality.size()) == quality)
            return std::string(name) + " (" +
                   SymbolRoot(name.substr(0, name.size() - quality.size())) + std::string(suffix) +
                   ")";
    throw std::invalid_argument("not a triad's name: " + std::string(name));
}

// The seventh chord of a transformation item, by its root: I7+ is major with a major
// seventh ("Dó Maior com sétima maior (C7M)"), ii7, iii7 and vi7 minor with a minor
// seventh ("Ré Menor com sétima (Dm7)"), and each altered form a dominant seventh ("Lá
// Maior com sétima (A7)").
inline std::string SeventhChordNameOf(const KeySpelling& key, int item, bool altered)
{
    const std::string root = SeventhChordTones(key, item, altered).front();
    if (altered)
        return root + " Maior com sétima (" + SymbolRoot(root) + "7)";
    if (item == 0)
        return root + " Maior com sétima maior (" + SymbolRoot(root) + "7M)";
    return root + " Menor com sétima (" + SymbolRoot(root) + "m7)";
}

// A text as print writes it: each note's accidental a sign joined to its syllable
// ("Fá #" "Fá♯", "Si bb" "Si𝄫"), and in a chord symbol after its letter ("F#m7" "F♯m7").
inline std::string WithSigns(std::string text)
{
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> signs{{
        {" ##", "𝄪"},
        {" bb", "𝄫"},
        {" #", "♯"},
        {" b", "♭"},
    }};
    for (const auto& [letters, sign] : signs)
        for (std::size_t at = text.find(letters); at != std::string::npos;
             at = text.find(letters, at)) {
            const std::size_t end = at + letters.size();
            if (end == text.size() || text[end] == ' ')
                text.replace(at, letters.size(), sign);
            else
                at = end;
        }
    // In the symbol, between parentheses: after the root's letter.
    std::string out;
    bool inSymbol = false;
    for (std::size_t at = 0; at < text.size();) {
        inSymbol = inSymbol || text[at] == '(';
        const char c = text[at];
        if (inSymbol && (c == '#' || c == 'b') && at > 0 && text[at - 1] >= 'A' &&
            text[at - 1] <= 'G') {
            const bool twice = at + 1 < text.size() && text[at + 1] == c;
            out += c == '#' ? (twice ? "𝄪" : "♯") : (twice ? "𝄫" : "♭");
            at += twice ? 2 : 1;
            continue;
        }
        out += c;
        ++at;
    }
    return out;
}

} // namespace testsupport

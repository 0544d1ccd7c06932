#pragma once

// Every major key spelt out by hand, as a harmony textbook lists it, kept apart
// from the program's own tables so that the tests check those tables against it.

#include <array>
#include <string_view>

namespace testdata {

struct KeySpelling
{
    std::string_view listText;
    int keyIndex;
    std::string_view stem;                 // the recordings' file name stem
    std::array<std::string_view, 7> scale; // degrees 1 to 7
    std::string_view flatSeventh;          // lowered 7th degree
    std::string_view sharpFourth;          // raised 4th degree
    std::string_view sharpFifth;           // raised 5th degree
    std::string_view sharpTonic;           // raised tonic
};

// One key a line, as the textbook's table reads.
// clang-format off
inline constexpr std::array<KeySpelling, 15> Keys{{
    {"Dó Maior - Nenhuma Alteração", 9, "do", {"Dó", "Ré", "Mi", "Fá", "Sol", "Lá", "Si"}, "Si b", "Fá #", "Sol #", "Dó #"},
    {"Sol Maior - 1 Sustenido", 10, "sol", {"Sol", "Lá", "Si", "Dó", "Ré", "Mi", "Fá #"}, "Fá", "Dó #", "Ré #", "Sol #"},
    {"Ré Maior - 2 Sustenidos", 11, "re", {"Ré", "Mi", "Fá #", "Sol", "Lá", "Si", "Dó #"}, "Dó", "Sol #", "Lá #", "Ré #"},
    {"Lá Maior - 3 Sustenidos", 12, "la", {"Lá", "Si", "Dó #", "Ré", "Mi", "Fá #", "Sol #"}, "Sol", "Ré #", "Mi #", "Lá #"},
    {"Mi Maior - 4 Sustenidos", 13, "mi", {"Mi", "Fá #", "Sol #", "Lá", "Si", "Dó #", "Ré #"}, "Ré", "Lá #", "Si #", "Mi #"},
    {"Si Maior - 5 Sustenidos", 14, "si", {"Si", "Dó #", "Ré #", "Mi", "Fá #", "Sol #", "Lá #"}, "Lá", "Mi #", "Fá ##", "Si #"},
    {"Fá # Maior - 6 Sustenidos", 15, "fasus", {"Fá #", "Sol #", "Lá #", "Si", "Dó #", "Ré #", "Mi #"}, "Mi", "Si #", "Dó ##", "Fá ##"},
    {"Dó # Maior - 7 Sustenidos", 16, "dosus", {"Dó #", "Ré #", "Mi #", "Fá #", "Sol #", "Lá #", "Si #"}, "Si", "Fá ##", "Sol ##", "Dó ##"},
    {"Fá Maior - 1 Bemol", 8, "fa", {"Fá", "Sol", "Lá", "Si b", "Dó", "Ré", "Mi"}, "Mi b", "Si", "Dó #", "Fá #"},
    {"Si b Maior - 2 Bemóis", 7, "sibem", {"Si b", "Dó", "Ré", "Mi b", "Fá", "Sol", "Lá"}, "Lá b", "Mi", "Fá #", "Si"},
    {"Mi b Maior - 3 Bemóis", 6, "mibem", {"Mi b", "Fá", "Sol", "Lá b", "Si b", "Dó", "Ré"}, "Ré b", "Lá", "Si", "Mi"},
    {"Lá b Maior - 4 Bemóis", 5, "labem", {"Lá b", "Si b", "Dó", "Ré b", "Mi b", "Fá", "Sol"}, "Sol b", "Ré", "Mi", "Lá"},
    {"Ré b Maior - 5 Bemóis", 4, "rebem", {"Ré b", "Mi b", "Fá", "Sol b", "Lá b", "Si b", "Dó"}, "Dó b", "Sol", "Lá", "Ré"},
    {"Sol b Maior - 6 Bemóis", 3, "solbem", {"Sol b", "Lá b", "Si b", "Dó b", "Ré b", "Mi b", "Fá"}, "Fá b", "Dó", "Ré", "Sol"},
    {"Dó b Maior - 7 Bemóis", 2, "dobem", {"Dó b", "Ré b", "Mi b", "Fá b", "Sol b", "Lá b", "Si b"}, "Si bb", "Fá", "Sol", "Dó"},
}};
// clang-format on

// The NoteNames position of Dó, the tonic of the key without accidentals.
inline constexpr int DoPosition = Keys[0].keyIndex;
static_assert(Keys[0].scale[0] == "Dó");

} // namespace testdata

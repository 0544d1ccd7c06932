#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace harmony {

// Positions in NoteNames run along the line of fifths: one step up is a perfect fifth up.
inline constexpr int NoteCount = 25;

// KeyIndex is the NoteNames position of the current major key's tonic (2 to 16),
// or NoKey before the first key choice.
inline constexpr std::int32_t NoKey = 30;
inline constexpr std::int32_t LowestKey = 2;
inline constexpr std::int32_t HighestKey = 16;

// A signed distance in NoteNames positions from the tonic. The notes shown for a
// key are reached with offsets from -2 to +8 only.
using FifthsOffset = int;
inline constexpr FifthsOffset LowestOffset = -2;
inline constexpr FifthsOffset HighestOffset = 8;

// The note names, empty until FillNoteNames and again after ReleaseNoteNames.
extern std::array<std::string, NoteCount> NoteNames;

// The current key, program-wide.
extern std::int32_t KeyIndex;

struct KeyEntry
{
    std::string_view listText;
    std::int32_t keyIndex;
};

inline constexpr int KeyCount = 15;

// The fifteen major keys in the order of the key list: 0 to 7 sharps, then 1 to 7 flats.
inline constexpr std::array<KeyEntry, KeyCount> KeyTable{{
    {"Dó Maior - Nenhuma Alteração", 9},
    {"Sol Maior - 1 Sustenido", 10},
    {"Ré Maior - 2 Sustenidos", 11},
    {"Lá Maior - 3 Sustenidos", 12},
    {"Mi Maior - 4 Sustenidos", 13},
    {"Si Maior - 5 Sustenidos", 14},
    {"Fá # Maior - 6 Sustenidos", 15},
    {"Dó # Maior - 7 Sustenidos", 16},
    {"Fá Maior - 1 Bemol", 8},
    {"Si b Maior - 2 Bemóis", 7},
    {"Mi b Maior - 3 Bemóis", 6},
    {"Lá b Maior - 4 Bemóis", 5},
    {"Ré b Maior - 5 Bemóis", 4},
    {"Sol b Maior - 6 Bemóis", 3},
    {"Dó b Maior - 7 Bemóis", 2},
}};

void FillNoteNames();
void ReleaseNoteNames();

// Sets KeyIndex to NoKey.
void ResetKey();

// Sets KeyIndex from a key-list position 0 to 14; any other position
// (-1 when nothing is selected) leaves KeyIndex as it was.
void ChooseKey(int listPosition);

bool KeyChosen();

// A key's name (2 to 16), as titles and file names use it: "Ré Maior". Needs NoteNames
// filled; a key outside 2 to 16 throws std::out_of_range.
std::string KeyName(std::int32_t keyIndex);

// NoteNames[KeyIndex + offset]. Throws std::out_of_range instead of reading
// outside the table (only a programming error can get there).
const std::string& NoteAt(FifthsOffset offset);

// Pitch class (Dó = 0) of a NoteNames position: a position up is a fifth up, so
// enharmonic spellings sound alike ("Dó b" sounds as Si).
int PitchClassOf(int notePosition);

} // namespace harmony

/*
 * Holds the note names and the current key as globals. NoteNames is filled and emptied by explicit
 * calls, while KeyIndex starts as NoKey and is set by ChooseKey and ResetKey. NoteAt joins the
 * two, so it needs a chosen key and filled names.
 */
#include "harmony/notes.h"

#include <stdexcept>
#include <string>

namespace harmony {

namespace {

// From B double-flat to G double-sharp, a perfect fifth apart; position 9 is Dó.
constexpr std::array<std::string_view, NoteCount> NoteNameTexts{
    "Si bb", "Fá b", "Dó b", "Sol b", "Ré b",  "Lá b",  "Mi b",   "Si b", "Fá",
    "Dó",    "Sol",  "Ré",   "Lá",    "Mi",    "Si",    "Fá #",   "Dó #", "Sol #",
    "Ré #",  "Lá #", "Mi #", "Si #",  "Fá ##", "Dó ##", "Sol ##",
};

} // namespace

std::array<std::string, NoteCount> NoteNames;
std::int32_t KeyIndex = NoKey;

void FillNoteNames()
{
    for (int i = 0; i < NoteCount; ++i)
        NoteNames[i] = NoteNameTexts[i];
}

void ReleaseNoteNames()
{
    for (auto& name : NoteNames)
        name.clear();
}

void ResetKey()
{
    KeyIndex = NoKey;
}

void ChooseKey(int listPosition)
{
    if (listPosition >= 0 && listPosition < KeyCount)
        KeyIndex = KeyTable[static_cast<std::size_t>(listPosition)].keyIndex;
}

bool KeyChosen()
{
    return KeyIndex >= LowestKey && KeyIndex <= HighestKey;
}

const std::string& NoteAt(FifthsOffset offset)
{
    const long position = static_cast<long>(KeyIndex) + offset;
    // With NoKey (30) even offset -2 gives 28, past the last position 24, so a call without a key
    // throws.
    if (position < 0 || position >= NoteCount)
        throw std::out_of_range("NoteAt: position " + std::to_string(position) +
                                " is outside the note names");
    return NoteNames[static_cast<std::size_t>(position)];
}

// A negative product leaves a negative remainder, hence the added 12. Dó b at position 2: 7 * -7 =
// -49, remainder -1, class 11, the same as Si at 14.
int PitchClassOf(int notePosition)
{
    // Position 9 is Dó.
    return ((7 * (notePosition - 9)) % 12 + 12) % 12;
}

std::string KeyName(std::int32_t keyIndex)
{
    if (keyIndex < LowestKey || keyIndex > HighestKey)
        throw std::out_of_range("KeyName: " + std::to_string(keyIndex) + " is not a key");
    return NoteNames[static_cast<std::size_t>(keyIndex)] + " Maior";
}

} // namespace harmony

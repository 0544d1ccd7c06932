#pragma once

// The ear-training practice as a harmony teacher writes it down: the levels with their
// answers, and the chord each answer names in a key with the chord it resolves to,
// worked out from the textbook spellings of key_spellings.h rather than from the
// program's tables.

#include "support/chord_spellings.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

struct PracticeLevel
{
    std::string_view listText;
    std::vector<std::string_view> answers;
};

inline const std::array<PracticeLevel, 4> PracticeLevels{{
    {"Nível 1: I, IV e V", {"I", "IV", "V"}},
    {"Nível 2: os sete graus", {"I", "ii", "iii", "IV", "V", "vi", "vii"}},
    {"Nível 3: graus e dominantes secundárias",
     {"I", "ii", "iii", "IV", "V", "vi", "vii", "V / V", "V / vi", "V / ii"}},
    {"Nível 4: acordes de sétima",
     {"I7+", "ii7", "iii7", "vi7", "V7", "V7 / IV", "V7 / V", "V7 / vi", "V7 / ii"}},
}};

// A chord as the main window names it ("Ré Menor", or a seventh chord's label "ii7"),
// with its tones root first.
struct SpeltChord
{
    std::string name;
    Tones tones;
};

// The chord an answer names in a key: the triads of the diatonic row and of the
// secondary-dominant row by their columns, the seventh chords of the small grid.
inline SpeltChord AnswerChordSpelt(const KeySpelling& key, std::string_view answer)
{
    struct RowAnswer
    {
        std::string_view answer;
        int column;
        bool dominants;
    };
    static constexpr RowAnswer rowAnswers[] = {
        {"I", 0, false},     {"ii", 2, false},    {"iii", 4, false},  {"IV", 5, false},
        {"V", 7, false},     {"vi", 9, false},    {"vii", 11, false}, {"V / V", 2, true},
        {"V / vi", 4, true}, {"V / ii", 9, true},
    };
    for (const RowAnswer& row : rowAnswers)
        if (row.answer == answer)
            return {ChordRow(key, row.dominants)[static_cast<std::size_t>(row.column)],
                    ChordRowTones(key, row.dominants, row.column)};
    if (answer == "V7") {
        const auto& d = key.scale;
        return {"V7", {S(d[4]), S(d[6]), S(d[1]), S(d[3])}};
    }
    static constexpr std::string_view sevenths[2][4] = {
        {"I7+", "ii7", "iii7", "vi7"}, {"V7 / IV", "V7 / V", "V7 / vi", "V7 / ii"}};
    for (int altered = 0; altered < 2; ++altered)
        for (int item = 0; item < 4; ++item)
            if (sevenths[altered][item] == answer)
                return {SeventhChord(key, item, altered == 1)[0],
                        SeventhChordTones(key, item, altered == 1)};
    throw std::invalid_argument("no such answer: " + std::string(answer));
}

// The degree a secondary dominant resolves to; nothing for the other answers.
inline std::optional<std::string_view> ResolvesTo(std::string_view answer)
{
    static constexpr std::pair<std::string_view, std::string_view> resolutions[] = {
        {"V / V", "V"},  {"V / vi", "vi"},  {"V / ii", "ii"},  {"V7 / IV", "IV"},
        {"V7 / V", "V"}, {"V7 / vi", "vi"}, {"V7 / ii", "ii"},
    };
    for (const auto& [dominant, target] : resolutions)
        if (dominant == answer)
            return target;
    return std::nullopt;
}

// The cadence I - IV - V - I of a key, by the degrees' names.
inline const std::array<std::string_view, 4> CadenceDegrees{"I", "IV", "V", "I"};

} // namespace testsupport

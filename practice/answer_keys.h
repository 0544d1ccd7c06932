#pragma once

#include "practice/levels.h"

#include <optional>
#include <string>

namespace practice {

// The key that gives an answer: the digit of its chord's scale degree ("ii" and "ii7" 2,
// "I7+" 1, "V7" 5), and for a secondary dominant Shift with the digit of the degree it
// leads to ("V / V" and "V7 / V" Shift+5, "V7 / IV" Shift+4). Every answer of a level
// has a key of its own.
struct AnswerKey
{
    int digit; // 1 to 7
    bool shift;

    friend constexpr bool operator==(const AnswerKey&, const AnswerKey&) = default;
};

// Nothing for a text that names no degree.
std::optional<AnswerKey> KeyOf(const Answer& answer);

// As a tooltip names it: "4", "Shift+4".
std::string KeyText(const AnswerKey& key);

} // namespace practice

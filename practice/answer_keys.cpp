/*
 * Finds an answer's key from the Roman numeral in its text, the one after " / " where there is
 * one, and writes that key out as text.
 */
#include "practice/answer_keys.h"

#include <array>
#include <cctype>
#include <string_view>

namespace practice {

namespace {

// The degree a Roman numeral at the start of a text names, major or minor; 0 for none.
int LeadingDegree(std::string_view text)
{
    std::size_t length = 0;
    while (length < text.size() && (text[length] == 'I' || text[length] == 'i' ||
                                    text[length] == 'V' || text[length] == 'v'))
        ++length;
    std::string numeral;
    for (char c : text.substr(0, length))
        numeral += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    constexpr std::array<std::string_view, 7> numerals{"I", "II", "III", "IV", "V", "VI", "VII"};
    for (std::size_t degree = 0; degree < numerals.size(); ++degree)
        if (numeral == numerals[degree])
            return static_cast<int>(degree) + 1;
    return 0;
}

} // namespace

std::optional<AnswerKey> KeyOf(const Answer& answer)
{
    const std::string_view text = answer.Text();
    // For "V7 / IV" slash is 2, and 3 more skips the separator, so "IV" gives 4 with Shift.
    const std::size_t slash = text.find(" / ");
    const int degree = slash == std::string_view::npos ? LeadingDegree(text)
                                                       : LeadingDegree(text.substr(slash + 3));
    if (degree == 0)
        return std::nullopt;
    return AnswerKey{degree, slash != std::string_view::npos};
}

std::string KeyText(const AnswerKey& key)
{
    return (key.shift ? "Shift+" : "") + std::to_string(key.digit);
}

} // namespace practice

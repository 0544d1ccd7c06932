#pragma once

#include "practice/levels.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace practice {

// The answers of one level, by their position in the level: how often each was asked
// and answered, how often rightly, and what was given in its place.
class Statistics
{
public:
    explicit Statistics(int answerCount);

    // The first answer given to a question.
    void Record(int asked, int given);

    int AnswerCount() const { return static_cast<int>(rows_.size()); }
    int Asked(int answer) const { return Row(answer).asked; }
    int Right(int answer) const { return Row(answer).right; }
    // Right answers in percent, rounded; nothing while the answer was never asked.
    std::optional<int> Percent(int answer) const;
    // The answer given most often in its place (the earlier in the level on a tie);
    // nothing while it was never missed.
    std::optional<int> MostGivenInstead(int answer) const;

    int TotalAsked() const;
    int TotalRight() const;

private:
    struct Counts
    {
        int asked = 0;
        int right = 0;
        std::vector<int> givenInstead; // by answer
    };
    const Counts& Row(int answer) const;

    std::vector<Counts> rows_;
};

// The statistics table's column titles.
inline constexpr std::array<std::string_view, 5> StatisticsColumns{"Função", "Perguntas", "Acertos",
                                                                   "% de acertos", "Trocado por"};

// One answer's cells under those titles: "ii", "4", "3", "75%", "IV" (empty cells for a
// percentage never reached and an answer never missed).
std::array<std::string, 5> StatisticsRow(const Level& level, const Statistics& statistics,
                                         int answer);

// The table as text for the clipboard, one line per row ending in a line feed, cells
// separated by tabs: the level's list text, the titles, then each answer.
std::string StatisticsText(const Level& level, const Statistics& statistics);

// "Acertos: 3 de 4".
std::string ScoreText(const Statistics& statistics);

} // namespace practice

/*
 * Counts what was asked and answered in a level and turns the counts into text. The constructor
 * fixes a square table, a row per answer asked and in it a column per answer given. Record fills
 * it, and percentages, totals, table rows and score are computed from it at each call, so nothing
 * derived is stored.
 */
#include "practice/statistics.h"

#include <stdexcept>

namespace practice {

Statistics::Statistics(int answerCount)
{
    if (answerCount <= 0)
        throw std::invalid_argument("Statistics: a level without answers");
    rows_.resize(static_cast<std::size_t>(answerCount));
    for (Counts& row : rows_)
        row.givenInstead.assign(static_cast<std::size_t>(answerCount), 0);
}

const Statistics::Counts& Statistics::Row(int answer) const
{
    if (answer < 0 || answer >= AnswerCount())
        throw std::out_of_range("Statistics: no answer " + std::to_string(answer));
    return rows_[static_cast<std::size_t>(answer)];
}

void Statistics::Record(int asked, int given)
{
    // Row is called for its range check alone: both numbers are checked before a count changes, so
    // a throw leaves the statistics as they were.
    Row(asked);
    Row(given);
    Counts& row = rows_[static_cast<std::size_t>(asked)];
    ++row.asked;
    if (given == asked)
        ++row.right;
    else
        ++row.givenInstead[static_cast<std::size_t>(given)];
}

std::optional<int> Statistics::Percent(int answer) const
{
    const Counts& row = Row(answer);
    if (row.asked == 0)
        return std::nullopt;
    // Adding half the divisor before the integer division rounds halves up: 1 right of 8 gives
    // (200 + 8) / 16 = 13, and 2 of 3 gives 403 / 6 = 67.
    return (200 * row.right + row.asked) / (2 * row.asked);
}

std::optional<int> Statistics::MostGivenInstead(int answer) const
{
    const Counts& row = Row(answer);
    std::optional<int> most;
    for (int given = 0; given < AnswerCount(); ++given) {
        const int count = row.givenInstead[static_cast<std::size_t>(given)];
        // Strictly greater, so the earlier answer keeps a tie, and a count of 0 never qualifies.
        // The answer itself is never found, as Record leaves its own column at 0.
        if (count > 0 && (!most || count > row.givenInstead[static_cast<std::size_t>(*most)]))
            most = given;
    }
    return most;
}

int Statistics::TotalAsked() const
{
    int total = 0;
    for (const Counts& row : rows_)
        total += row.asked;
    return total;
}

int Statistics::TotalRight() const
{
    int total = 0;
    for (const Counts& row : rows_)
        total += row.right;
    return total;
}

std::array<std::string, 5> StatisticsRow(const Level& level, const Statistics& statistics,
                                         int answer)
{
    // Percent throws on an answer out of range before level.answers is indexed with it.
    const std::optional<int> percent = statistics.Percent(answer);
    const std::optional<int> instead = statistics.MostGivenInstead(answer);
    return {std::string(level.answers[static_cast<std::size_t>(answer)].Text()),
            std::to_string(statistics.Asked(answer)), std::to_string(statistics.Right(answer)),
            percent ? std::to_string(*percent) + "%" : std::string(),
            instead ? std::string(level.answers[static_cast<std::size_t>(*instead)].Text())
                    : std::string()};
}

std::string StatisticsText(const Level& level, const Statistics& statistics)
{
    const auto line = [](const auto& cells) {
        std::string text;
        for (std::size_t i = 0; i < cells.size(); ++i) {
            if (i > 0)
                text += '\t';
            text += cells[i];
        }
        return text + '\n';
    };
    std::string text = std::string(level.listText) + '\n' + line(StatisticsColumns);
    for (int answer = 0; answer < statistics.AnswerCount(); ++answer)
        text += line(StatisticsRow(level, statistics, answer));
    return text;
}

std::string ScoreText(const Statistics& statistics)
{
    return "Acertos: " + std::to_string(statistics.TotalRight()) + " de " +
           std::to_string(statistics.TotalAsked());
}

} // namespace practice

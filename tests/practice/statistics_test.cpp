// The statistics of a level: counts, percentages, the answer most often given in
// another's place, and the table as text for the clipboard.

#include "practice/statistics.h"

#include <gtest/gtest.h>

using namespace practice;

namespace {

const Level& LevelTwo = Levels[1]; // I ii iii IV V vi vii

TEST(Statistics, CountAnswersAndTheMostCommonConfusion)
{
    Statistics statistics(7);
    // ii asked four times: right once, taken for IV twice and for vi once.
    for (int given : {3, 1, 5, 3})
        statistics.Record(1, given);
    // vi asked twice, taken once for ii and once for IV: a tie goes to the earlier.
    statistics.Record(5, 3);
    statistics.Record(5, 1);
    statistics.Record(0, 0);
    statistics.Record(0, 0);
    statistics.Record(0, 0);

    EXPECT_EQ(statistics.Asked(1), 4);
    EXPECT_EQ(statistics.Right(1), 1);
    EXPECT_EQ(statistics.Percent(1), 25);
    EXPECT_EQ(statistics.MostGivenInstead(1), 3);
    EXPECT_EQ(statistics.Percent(5), 0);
    EXPECT_EQ(statistics.MostGivenInstead(5), 1);
    EXPECT_EQ(statistics.Percent(0), 100);
    EXPECT_EQ(statistics.MostGivenInstead(0), std::nullopt);
    EXPECT_EQ(statistics.Asked(6), 0);
    EXPECT_EQ(statistics.Percent(6), std::nullopt);
    EXPECT_EQ(statistics.TotalAsked(), 9);
    EXPECT_EQ(statistics.TotalRight(), 4);
    EXPECT_EQ(ScoreText(statistics), "Acertos: 4 de 9");

    EXPECT_THROW(statistics.Record(7, 0), std::out_of_range);
    EXPECT_THROW(statistics.Record(0, -1), std::out_of_range);
    EXPECT_THROW(Statistics(0), std::invalid_argument);
}

TEST(Statistics, PercentagesRoundToTheNearest)
{
    Statistics statistics(3);
    statistics.Record(0, 0);
    statistics.Record(0, 0);
    statistics.Record(0, 1); // 2 of 3: 66.7
    statistics.Record(1, 1);
    statistics.Record(1, 2);
    statistics.Record(1, 2); // 1 of 3: 33.3
    for (int i = 0; i < 7; ++i)
        statistics.Record(2, i < 1 ? 2 : 0); // 1 of 7: 14.3
    EXPECT_EQ(statistics.Percent(0), 67);
    EXPECT_EQ(statistics.Percent(1), 33);
    EXPECT_EQ(statistics.Percent(2), 14);
    Statistics half(3);
    half.Record(0, 0);
    half.Record(0, 1);
    EXPECT_EQ(half.Percent(0), 50);
}

TEST(Statistics, CopiedAsTabSeparatedLines)
{
    Statistics statistics(7);
    statistics.Record(1, 3);
    statistics.Record(1, 1);
    statistics.Record(4, 4);
    EXPECT_EQ(StatisticsText(LevelTwo, statistics),
              "Nível 2: os sete graus\n"
              "Função\tPerguntas\tAcertos\t% de acertos\tTrocado por\n"
              "I\t0\t0\t\t\n"
              "ii\t2\t1\t50%\tIV\n"
              "iii\t0\t0\t\t\n"
              "IV\t0\t0\t\t\n"
              "V\t1\t1\t100%\t\n"
              "vi\t0\t0\t\t\n"
              "vii\t0\t0\t\t\n");
    EXPECT_EQ(ScoreText(Statistics(3)), "Acertos: 0 de 0");
}

} // namespace

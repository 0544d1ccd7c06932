// The choice of the next question: the weights a history gives, the rule that no answer
// comes three times in a row, and the frequencies a fixed seed draws.

#include "practice/choice.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using practice::Asked;

namespace {

constexpr std::optional<int> Unanswered = std::nullopt;

struct WeightCase
{
    std::string what;
    int answerCount;
    std::vector<Asked> history; // oldest first
    std::vector<int> weights;
};

TEST(QuestionWeights, GrowWithRecentMistakesAndBarAThirdInARow)
{
    const WeightCase cases[] = {
        {"no history", 3, {}, {1, 1, 1}},
        {"right answers add nothing", 3, {{0, 0}, {1, 1}, {2, 2}}, {1, 1, 1}},
        {"a mistake adds one to the answer asked, not the one given",
         3,
         {{1, 2}, {0, 0}},
         {1, 2, 1}},
        {"mistakes on several answers", 7, {{1, 3}, {3, 1}, {1, 0}, {5, 5}}, {1, 3, 1, 2, 1, 1, 1}},
        {"four mistakes in its last four askings weigh five",
         3,
         {{2, 0}, {0, 0}, {2, 1}, {1, 1}, {2, 0}, {0, 0}, {2, 1}, {1, 1}},
         {1, 1, 5}},
        {"only the last four askings count: an old mistake is forgotten",
         3,
         {{2, 0}, {0, 0}, {2, 2}, {1, 1}, {2, 2}, {0, 0}, {2, 2}, {1, 1}, {2, 2}, {0, 0}},
         {1, 1, 1}},
        {"a right answer among the last four lets one mistake go",
         3,
         {{2, 0}, {0, 0}, {2, 0}, {1, 1}, {2, 2}, {0, 0}, {2, 0}, {1, 1}, {2, 1}, {0, 0}},
         {1, 1, 4}},
        {"unanswered questions are neither right nor wrong",
         3,
         {{1, Unanswered}, {1, 0}, {1, Unanswered}, {2, 2}},
         {1, 2, 1}},
        {"the same answer twice in a row weighs nothing, its mistakes aside",
         3,
         {{0, 1}, {2, 1}, {2, 0}},
         {2, 1, 0}},
        {"unanswered questions count for the row",
         3,
         {{1, Unanswered}, {1, Unanswered}},
         {1, 0, 1}},
        {"twice, but not in a row", 3, {{1, 1}, {0, 0}, {1, 1}}, {1, 1, 1}},
        {"a level's only answer comes again", 1, {{0, 0}, {0, 0}}, {1}},
    };
    for (const WeightCase& c : cases)
        EXPECT_EQ(practice::QuestionWeights(c.history, c.answerCount), c.weights) << c.what;
    EXPECT_THROW(practice::QuestionWeights({}, 0), std::invalid_argument);
}

// A long practice of a student who misses one answer every time: that answer comes
// often, but never three times in a row.
TEST(ChooseQuestion, NeverTheSameAnswerThreeTimesInARow)
{
    for (int answerCount : {3, 7, 10}) {
        std::mt19937 engine(20240611u + static_cast<unsigned>(answerCount));
        std::vector<Asked> history;
        int longestRun = 0, run = 0, missedOne = 0;
        for (int i = 0; i < 10000; ++i) {
            const int answer = practice::ChooseQuestion(history, answerCount, engine);
            ASSERT_GE(answer, 0);
            ASSERT_LT(answer, answerCount);
            run = !history.empty() && history.back().answer == answer ? run + 1 : 1;
            longestRun = std::max(longestRun, run);
            missedOne += answer == 1;
            history.push_back({answer, answer == 1 ? 0 : answer});
        }
        EXPECT_EQ(longestRun, 2) << answerCount << " answers";
        // Weighing five against ones, but kept from a third time in a row.
        EXPECT_GT(missedOne, 10000 * 4 / (answerCount + 4) * 3 / 4) << answerCount << " answers";
    }
}

struct FrequencyCase
{
    std::string what;
    int answerCount;
    std::vector<Asked> history;
    std::vector<double> share; // expected share of each answer
};

// With a fixed seed and a given history, 10,000 draws fall within a point and a half
// of the share each weight gives.
TEST(ChooseQuestion, SeededFrequenciesFollowTheWeights)
{
    const FrequencyCase cases[] = {
        {"fresh level 1: a third each", 3, {}, {1 / 3.0, 1 / 3.0, 1 / 3.0}},
        {"level 2, ii missed four times and IV twice: weights 1 5 1 3 1 1 1",
         7,
         {{1, 3}, {3, 1}, {1, 3}, {3, 3}, {1, 5}, {3, 1}, {1, 3}, {6, 6}, {0, 0}},
         {1 / 13.0, 5 / 13.0, 1 / 13.0, 3 / 13.0, 1 / 13.0, 1 / 13.0, 1 / 13.0}},
        {"level 1, V twice in a row and missed: I and IV share the draws",
         3,
         {{2, 0}, {2, 1}},
         {0.5, 0.5, 0.0}},
        {"level 3, one mistake on V / V: weights 1 ... 1 2 1 1",
         10,
         {{7, 1}, {0, 0}},
         {1 / 11.0, 1 / 11.0, 1 / 11.0, 1 / 11.0, 1 / 11.0, 1 / 11.0, 1 / 11.0, 2 / 11.0, 1 / 11.0,
          1 / 11.0}},
    };
    for (const FrequencyCase& c : cases) {
        std::mt19937 engine(7u);
        std::vector<int> counts(static_cast<std::size_t>(c.answerCount), 0);
        for (int i = 0; i < 10000; ++i)
            ++counts[static_cast<std::size_t>(
                practice::ChooseQuestion(c.history, c.answerCount, engine))];
        for (std::size_t answer = 0; answer < counts.size(); ++answer)
            EXPECT_NEAR(counts[answer] / 10000.0, c.share[answer], 0.015)
                << c.what << ", answer " << answer;
    }
}

} // namespace

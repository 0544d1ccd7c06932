/*
 * Draws the next question at random, by weights that QuestionWeights takes from the history and
 * that grow with an answer's recent wrong replies.
 */
#include "practice/choice.h"

#include <numeric>
#include <stdexcept>

namespace practice {

std::vector<int> QuestionWeights(std::span<const Asked> history, int answerCount)
{
    if (answerCount <= 0)
        throw std::invalid_argument("QuestionWeights: a level without answers");
    std::vector<int> weights(static_cast<std::size_t>(answerCount), 1);
    std::vector<int> counted(static_cast<std::size_t>(answerCount), 0);
    int answersDone = 0; // answers whose recent askings are all counted
    // Newest first, so that each answer's latest RecentAskings count; skipped entries use up none
    // of them.
    for (auto question = history.rbegin(); question != history.rend() && answersDone < answerCount;
         ++question) {
        if (question->answer < 0 || question->answer >= answerCount || !question->given)
            continue;
        const auto answer = static_cast<std::size_t>(question->answer);
        if (counted[answer] == RecentAskings)
            continue;
        if (++counted[answer] == RecentAskings)
            ++answersDone;
        if (question->Wrong())
            ++weights[answer];
    }
    const std::size_t n = history.size();
    // Asked twice running, an answer sits out the next draw. The others weigh at least 1, which
    // keeps the total above 0; a single answer must stay drawable.
    if (answerCount > 1 && n >= 2 && history[n - 1].answer == history[n - 2].answer &&
        history[n - 1].answer >= 0 && history[n - 1].answer < answerCount)
        weights[static_cast<std::size_t>(history[n - 1].answer)] = 0;
    return weights;
}

int ChooseQuestion(std::span<const Asked> history, int answerCount, std::mt19937& engine)
{
    const std::vector<int> weights = QuestionWeights(history, answerCount);
    const int total = std::accumulate(weights.begin(), weights.end(), 0);
    int draw = std::uniform_int_distribution<int>(0, total - 1)(engine);
    for (int answer = 0; answer < answerCount; ++answer) {
        // With weights 1, 3, 0 a draw of 2 becomes 1, then -2: answer 1. A weight of 0 never takes
        // draw below 0.
        draw -= weights[static_cast<std::size_t>(answer)];
        if (draw < 0)
            return answer;
    }
    return answerCount - 1;
}

} // namespace practice

#pragma once

#include <optional>
#include <random>
#include <span>
#include <vector>

namespace practice {

// A question of a level's history: the answer asked (its position in the level) and the
// first answer given, or none when the student went on without answering.
struct Asked
{
    int answer;
    std::optional<int> given;

    bool Wrong() const { return given && *given != answer; }
};

// How many of an answer's latest answered askings count as recent.
inline constexpr int RecentAskings = 4;

// The weights with which the next question picks each of a level's answers, from the
// level's history (oldest first):
// - every answer weighs 1, plus 1 for each mistake among the last RecentAskings times it
//   was asked and answered, so from 1 to 5: an answer missed every time of late comes
//   five times as often as one the student knows, and each right answer lets the extra
//   weight fade as the old mistakes leave the window. Questions left unanswered are
//   neither right nor wrong and change no weight;
// - an answer asked in each of the last two questions weighs 0, so that no answer comes
//   three times in a row (unless it is the level's only one).
std::vector<int> QuestionWeights(std::span<const Asked> history, int answerCount);

// Draws the next question's answer with those weights.
int ChooseQuestion(std::span<const Asked> history, int answerCount, std::mt19937& engine);

} // namespace practice

#pragma once

#include "harmony/chord_tones.h"
#include "practice/choice.h"
#include "practice/levels.h"
#include "practice/statistics.h"
#include "practice/tempo.h"

#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace practice {

// A question: a level's answer whose chord sounds in a key.
struct Question
{
    int level;
    int answer; // its position in the level
    std::int32_t keyIndex;
    harmony::ChordTones chord;

    const Answer& AskedAnswer() const;
};

// The first answer given to a question.
struct Grade
{
    int given; // its position in the level
    harmony::ChordTones givenChord;
    bool right;
};

// Grades an answer (a position in the question's level) to a question.
Grade GradeAnswer(const Question& question, int given);

// The practice while the program runs: the level chosen, the question asked, and each
// level's statistics and history of questions, kept while another level is practised.
// Its random engine is seeded once, so that a seed replays a whole practice.
class Session
{
public:
    explicit Session(std::uint32_t seed);

    int LevelIndex() const { return level_; }
    const Level& CurrentLevel() const { return Levels[static_cast<std::size_t>(level_)]; }
    // Changes the level (0 to 3, else std::out_of_range). The question asked at the
    // previous level is dropped; if it waited for its answer, it is not counted.
    void SetLevel(int level);

    // Asks the next question of the level in a key (2 to 16, else std::out_of_range);
    // a question still waiting is dropped without a grade.
    const Question& Ask(std::int32_t keyIndex);
    // The question last asked at this level, answered or not.
    const std::optional<Question>& Current() const { return current_; }
    // True while the current question waits for its first answer.
    bool Waiting() const { return current_.has_value() && !grade_.has_value(); }
    // Grades the first answer (a position in the level) to the waiting question and
    // counts it; nothing when no question waits or for a position outside the level.
    std::optional<Grade> AnswerWith(int given);
    // Ends the waiting question without a grade, as if it had never been asked: nothing is
    // counted, and Current() is empty until the next Ask. Nothing for an answered one.
    void Drop();
    // The grade of the current question, once answered.
    const std::optional<Grade>& LastGrade() const { return grade_; }

    const Statistics& Stats() const { return Stats(level_); }
    const Statistics& Stats(int level) const;
    std::span<const Asked> History() const { return history_[static_cast<std::size_t>(level_)]; }

    // A position in the main window's key list (0 to 14), for a key drawn at random.
    int DrawKeyPosition();

    // The tempo the practice sounds at, for every level; moderado until changed.
    Tempo CurrentTempo() const { return tempo_; }
    void SetTempo(Tempo tempo) { tempo_ = tempo; }

private:
    std::mt19937 engine_;
    int level_ = 0;
    std::vector<Statistics> statistics_;
    std::array<std::vector<Asked>, LevelCount> history_;
    std::optional<Question> current_;
    std::optional<Grade> grade_;
    Tempo tempo_ = DefaultTempo;
};

// The result line's texts.
// Before the first question, and after a question that ended unheard.
inline constexpr std::string_view StartText =
    "Aperte Nova pergunta (Enter) para ouvir a cadência e um acorde da tonalidade.";
// After a key change in the main window ended the question waiting.
inline constexpr std::string_view KeyChangedText = "A tonalidade mudou: a pergunta foi encerrada.";
// Before a question can be asked.
inline constexpr std::string_view NoKeyText = "Escolha primeiro uma tonalidade na janela "
                                              "principal, ou marque \"Sortear a tonalidade\".";
// While a question waits: "Qual é a função deste acorde em Ré Maior?"
std::string QuestionText(const Question& question);
// After the answer, the chord by its name and cifra, its function and its tones:
// "Certo! Mi Menor (Em), ii: Mi – Sol – Si", "Certo! Fá # Menor com sétima (F#m7), iii7:
// Fá # – Lá – Dó # – Mi", or "Errado: era Ré Maior (D), V / V: Ré – Fá # – Lá. Você
// respondeu ii (Ré Menor)." When the chord row does not show the right triad, a sentence
// says so.
std::string ResultText(const Question& question, const Grade& grade, bool shownInField);

} // namespace practice

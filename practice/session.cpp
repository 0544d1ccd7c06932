/*
 * Keeps the record of the practice and writes its texts. Ask draws an answer weighted by the
 * current level's history, appends it there as unanswered and builds the question; AnswerWith
 * fills in that same entry, counts it in the level's statistics and keeps the grade. SetLevel
 * clears the question and grade but no level's history or statistics. Questions and random keys
 * draw on one engine, so a seed replays a practice only if the calls come in the same order.
 */
#include "practice/session.h"

#include "harmony/chord_names.h"
#include "harmony/harmonic_field.h"
#include "harmony/notes.h"

#include <stdexcept>

namespace practice {

using harmony::JoinedTones;

const Answer& Question::AskedAnswer() const
{
    // Refers into the constant tables of levels.h, so the reference outlives the question.
    return LevelAt(level).answers[static_cast<std::size_t>(answer)];
}

Grade GradeAnswer(const Question& question, int given)
{
    const std::span<const Answer> answers = LevelAt(question.level).answers;
    if (given < 0 || given >= static_cast<int>(answers.size()))
        throw std::out_of_range("GradeAnswer: no answer " + std::to_string(given));
    return {given, AnswerChord(question.keyIndex, answers[static_cast<std::size_t>(given)]),
            given == question.answer};
}

Session::Session(std::uint32_t seed) : engine_(seed)
{
    // One entry for each level, in the order of Levels, so that a level's number is also its index
    // here. The sizes are 3, 7, 10 and 9 answers.
    for (const Level& level : Levels)
        statistics_.emplace_back(static_cast<int>(level.answers.size()));
}

void Session::SetLevel(int level)
{
    // Called only for its range check, which throws before anything has changed.
    LevelAt(level);
    if (level == level_)
        return;
    level_ = level;
    current_.reset();
    grade_.reset();
}

const Question& Session::Ask(std::int32_t keyIndex)
{
    if (keyIndex < harmony::LowestKey || keyIndex > harmony::HighestKey)
        throw std::out_of_range("Session::Ask: " + std::to_string(keyIndex) + " is not a key");
    const Level& level = CurrentLevel();
    std::vector<Asked>& history = history_[static_cast<std::size_t>(level_)];
    const int answer = ChooseQuestion(history, static_cast<int>(level.answers.size()), engine_);
    // Added after the choice, so the weights see past questions only. The empty answer stays if
    // the student goes on without answering.
    history.push_back({answer, std::nullopt});
    grade_.reset();
    current_ = Question{level_, answer, keyIndex,
                        AnswerChord(keyIndex, level.answers[static_cast<std::size_t>(answer)])};
    return *current_;
}

std::optional<Grade> Session::AnswerWith(int given)
{
    const Level& level = CurrentLevel();
    if (!Waiting() || given < 0 || given >= static_cast<int>(level.answers.size()))
        return std::nullopt;
    // The last entry is the one Ask added for the current question. Waiting() has turned away any
    // later answer, so the first is never overwritten.
    history_[static_cast<std::size_t>(level_)].back().given = given;
    statistics_[static_cast<std::size_t>(level_)].Record(current_->answer, given);
    grade_ = GradeAnswer(*current_, given);
    return grade_;
}

const Statistics& Session::Stats(int level) const
{
    LevelAt(level);
    return statistics_[static_cast<std::size_t>(level)];
}

int Session::DrawKeyPosition()
{
    return std::uniform_int_distribution<int>(0, harmony::KeyCount - 1)(engine_);
}

std::string QuestionText(const Question& question)
{
    // Dereferenced below without a check: the question's key must be one that has a chord in
    // column 0.
    const auto tonic =
        harmony::HarmonicChord(question.keyIndex, 0, harmony::HarmonicView::Diatonic);
    return "Qual é a função deste acorde em " + tonic->name + "?";
}

std::string ResultText(const Question& question, const Grade& grade, bool shownInField)
{
    const std::string asked(question.AskedAnswer().Text());
    const std::string given(
        LevelAt(question.level).answers[static_cast<std::size_t>(grade.given)].Text());
    const harmony::ChordTones& chord = question.chord;
    // "Mi Menor (Em), ii" and "Fá # Menor com sétima (F#m7), iii7".
    const std::string named = harmony::NameWithCifra(chord) + ", " + asked;
    // The right text ends without a full stop and the wrong one with it, hence the two joins
    // before the last sentence. That sentence is left out when the chord's name is the same as its
    // function's label.
    std::string text;
    if (grade.right)
        text = "Certo! " + named + ": " + JoinedTones(chord);
    else
        text = "Errado: era " + named + ": " + JoinedTones(chord) + ". Você respondeu " + given +
               " (" + harmony::ChordName(grade.givenChord) + ").";
    // A seventh chord is never in the chord row; a triad may be in the other view only.
    if (!shownInField && chord.name != asked)
        text += (grade.right ? ". " : " ") + chord.name +
                " não está na vista mostrada do campo harmônico.";
    return text;
}

bool RowShows(const harmony::CellGrid& grid, std::string_view chordName)
{
    // The whole cell must equal the name; a cell that merely contains it does not count.
    for (int column = 0; column < harmony::HarmonicColCount; ++column)
        if (grid.Cells(column, harmony::ChordRow) == std::string(chordName))
            return true;
    return false;
}

} // namespace practice

// The practice session: the result line for a right and a wrong answer at each level
// (the extreme keys among them), the first answer counting alone, and the levels
// keeping their statistics apart.

#include "support/note_table_test.h"
#include "support/practice_answers.h"

#include "practice/session.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace practice;

namespace {

// Checks grading and the result line with questions built by hand, then drives whole sessions
// through asking, answering and changing level. The table of cases goes straight to GradeAnswer
// and ResultText, so each case picks its own question and no seed is involved. The other tests
// build a session from a fixed seed and take the right answer from the question it returns, then
// look at what is left waiting, counted and kept in the history. Answers are handled as positions
// within a level, and levels count from 0.
class PracticeSession : public testsupport::NoteTableTest
{
};

// Finds the position by exact text, spaces included, in the support table. The caller uses that
// position in the program's own Levels too, so both must list a level's answers in the same order.
// A text the level lacks throws, so a misspelt case fails instead of indexing with a bad position.
int AnswerPosition(int level, std::string_view text)
{
    const auto& answers = testsupport::PracticeLevels[static_cast<std::size_t>(level)].answers;
    for (std::size_t i = 0; i < answers.size(); ++i)
        if (answers[i] == text)
            return static_cast<int>(i);
    throw std::invalid_argument("no answer " + std::string(text));
}

struct ResultCase
{
    int level;
    std::string_view key;
    std::string_view asked;
    std::string_view given;
    // Handed to ResultText as it stands. In the cases below, false adds the sentence about the
    // view at level index 2 but not at index 3.
    bool shownInField;
    std::string text;
};

TEST_F(PracticeSession, ResultLineNamesTheChordItsFunctionAndItsTones)
{
    // The keys of seven flats and seven sharps force double accidentals, such as Si bb in Cb7 and
    // Sol ## in E#. V / V against ii in Dó Maior shares the root Ré and differs in the third, Fá #
    // or Fá, so only the chord's quality tells the two apart.
    const ResultCase cases[] = {
        {0, "Dó b Maior - 7 Bemóis", "IV", "IV", true,
         "Certo! Fá b Maior (Fb), IV: Fá b – Lá b – Dó b"},
        {0, "Dó # Maior - 7 Sustenidos", "V", "I", true,
         "Errado: era Sol # Maior (G#), V: Sol # – Si # – Ré #. Você respondeu I (Dó # Maior)."},
        {1, "Ré Maior - 2 Sustenidos", "ii", "ii", true, "Certo! Mi Menor (Em), ii: Mi – Sol – Si"},
        {1, "Dó b Maior - 7 Bemóis", "vii", "ii", true,
         "Errado: era Si b Dim. (Bb°), vii: Si b – Ré b – Fá b. Você respondeu ii (Ré b Menor)."},
        {2, "Dó Maior - Nenhuma Alteração", "V / V", "ii", true,
         "Errado: era Ré Maior (D), V / V: Ré – Fá # – Lá. Você respondeu ii (Ré Menor)."},
        {2, "Dó Maior - Nenhuma Alteração", "V / V", "ii", false,
         "Errado: era Ré Maior (D), V / V: Ré – Fá # – Lá. Você respondeu ii (Ré Menor). "
         "Ré Maior não está na vista mostrada do campo harmônico."},
        {2, "Dó # Maior - 7 Sustenidos", "V / vi", "V / vi", false,
         "Certo! Mi # Maior (E#), V / vi: Mi # – Sol ## – Si #. "
         "Mi # Maior não está na vista mostrada do campo harmônico."},
        {2, "Ré Maior - 2 Sustenidos", "V / ii", "vi", true,
         "Errado: era Si Maior (B), V / ii: Si – Ré # – Fá #. Você respondeu vi (Si Menor)."},
        {3, "Dó b Maior - 7 Bemóis", "V7 / IV", "V7 / IV", false,
         "Certo! Dó b Maior com sétima (Cb7), V7 / IV: Dó b – Mi b – Sol b – Si bb"},
        {3, "Dó # Maior - 7 Sustenidos", "V7 / ii", "vi7", false,
         "Errado: era Lá # Maior com sétima (A#7), V7 / ii: Lá # – Dó ## – Mi # – Sol #. "
         "Você respondeu vi7 (Lá # Menor com sétima)."},
        {3, "Fá Maior - 1 Bemol", "ii7", "V7 / V", false,
         "Errado: era Sol Menor com sétima (Gm7), ii7: Sol – Si b – Ré – Fá. "
         "Você respondeu V7 / V (Sol Maior com sétima)."},
        {3, "Ré Maior - 2 Sustenidos", "iii7", "iii7", false,
         "Certo! Fá # Menor com sétima (F#m7), iii7: Fá # – Lá – Dó # – Mi"},
        {3, "Ré Maior - 2 Sustenidos", "V7", "V7 / V", false,
         "Errado: era Lá Maior com sétima (A7), V7: Lá – Dó # – Mi – Sol. "
         "Você respondeu V7 / V (Mi Maior com sétima)."},
        {3, "Dó Maior - Nenhuma Alteração", "I7+", "I7+", false,
         "Certo! Dó Maior com sétima maior (C7M), I7+: Dó – Mi – Sol – Si"},
    };
    for (const ResultCase& c : cases) {
        const testsupport::KeySpelling& key = testdata::Key(c.key);
        const Answer& asked =
            Levels[static_cast<std::size_t>(c.level)]
                .answers[static_cast<std::size_t>(AnswerPosition(c.level, c.asked))];
        // Built directly rather than asked of a session, which would choose the answer itself.
        const Question question{c.level, AnswerPosition(c.level, c.asked), key.keyIndex,
                                AnswerChord(key.keyIndex, asked)};
        const Grade grade = GradeAnswer(question, AnswerPosition(c.level, c.given));
        EXPECT_EQ(grade.right, c.asked == c.given);
        // The chord of the answer given is spelt in the question's key, right or wrong, and is
        // compared with the support table's own spelling.
        EXPECT_EQ(grade.givenChord.name, testsupport::AnswerChordSpelt(key, c.given).name);
        EXPECT_EQ(ResultText(question, grade, c.shownInField), c.text);
    }
}

TEST_F(PracticeSession, QuestionNamesItsKey)
{
    Session session(1u);
    EXPECT_EQ(QuestionText(session.Ask(testdata::Key("Sol b Maior - 6 Bemóis").keyIndex)),
              "Qual é a função deste acorde em Sol b Maior?");
    // A missing key is refused by an exception, not turned into a question.
    EXPECT_THROW(session.Ask(harmony::NoKey), std::out_of_range);
}

// Only the first answer counts; later ones, and answers with no question, do nothing.
TEST_F(PracticeSession, TheFirstAnswerCountsAlone)
{
    Session session(42u);
    EXPECT_FALSE(session.Waiting());
    EXPECT_EQ(session.AnswerWith(0), std::nullopt);

    const Question question = session.Ask(testdata::Key("Mi Maior - 4 Sustenidos").keyIndex);
    EXPECT_TRUE(session.Waiting());
    // Position 3 is one past the last of 0 to 2. It is refused without using up the question,
    // which is why the next answer is still graded.
    EXPECT_EQ(session.AnswerWith(3), std::nullopt); // level 1 has three answers
    // Always another valid position: 0 gives 1, and 2 wraps round to 0.
    const int wrong = (question.answer + 1) % 3;
    const auto grade = session.AnswerWith(wrong);
    ASSERT_TRUE(grade.has_value());
    EXPECT_FALSE(grade->right);
    EXPECT_FALSE(session.Waiting());
    // The right answer coming second gets no grade, and the wrong one stays as the last grade and
    // in the counts.
    EXPECT_EQ(session.AnswerWith(question.answer), std::nullopt);
    EXPECT_FALSE(session.LastGrade()->right);
    EXPECT_EQ(session.Stats().TotalAsked(), 1);
    EXPECT_EQ(session.Stats().TotalRight(), 0);
    EXPECT_EQ(session.Stats().MostGivenInstead(question.answer), wrong);
    ASSERT_EQ(session.History().size(), 1u);
    EXPECT_EQ(session.History()[0].given, wrong);

    // A question left unanswered is not counted.
    session.Ask(testdata::Key("Mi Maior - 4 Sustenidos").keyIndex);
    // Asking again while a question waits replaces it; the earlier one never reaches the
    // statistics.
    const Question next = session.Ask(testdata::Key("Lá Maior - 3 Sustenidos").keyIndex);
    EXPECT_TRUE(session.AnswerWith(next.answer)->right);
    EXPECT_EQ(session.Stats().TotalAsked(), 2);
    EXPECT_EQ(session.Stats().TotalRight(), 1);
    // The history keeps the unanswered question as well: three were asked, though only two are
    // counted above.
    EXPECT_EQ(session.History().size(), 3u);
}

TEST_F(PracticeSession, LevelsKeepTheirStatisticsApart)
{
    Session session(5u);
    const std::int32_t key = testdata::Key("Ré b Maior - 5 Bemóis").keyIndex;
    const Question first = session.Ask(key);
    session.AnswerWith(first.answer);
    session.SetLevel(3);
    // Changing level clears the current question even when it has been answered.
    EXPECT_FALSE(session.Current().has_value());
    // Without an argument, Stats reads the level now set, so the answer just counted at level
    // index 0 does not show here.
    EXPECT_EQ(session.Stats().TotalAsked(), 0);
    EXPECT_EQ(session.CurrentLevel().answers.size(), 9u);
    session.Ask(key);
    EXPECT_TRUE(session.Waiting());
    session.SetLevel(0); // the waiting level-4 question is dropped, uncounted
    EXPECT_FALSE(session.Waiting());
    EXPECT_EQ(session.Stats().TotalRight(), 1);
    EXPECT_EQ(session.Stats(3).TotalAsked(), 0);
    EXPECT_THROW(session.SetLevel(4), std::out_of_range);
    // The refused level leaves the one set before it in place.
    EXPECT_EQ(session.LevelIndex(), 0);
}

// The same seed asks the same questions and draws the same keys.
TEST_F(PracticeSession, ASeedReplaysThePractice)
{
    Session one(99u), other(99u);
    one.SetLevel(2);
    other.SetLevel(2);
    std::set<int> keys;
    // Both sessions get the same calls in the same order, a key draw and then a question, so that
    // their draws stay in step.
    for (int i = 0; i < 200; ++i) {
        const int keyPosition = one.DrawKeyPosition();
        EXPECT_EQ(other.DrawKeyPosition(), keyPosition);
        keys.insert(keyPosition);
        // The draw is a position in KeyTable, not the keyIndex that Ask takes, so it is looked up
        // first.
        const std::int32_t key = harmony::KeyTable[static_cast<std::size_t>(keyPosition)].keyIndex;
        EXPECT_EQ(one.Ask(key).answer, other.Ask(key).answer);
        one.AnswerWith(0);
        other.AnswerWith(0);
    }
    // Fifteen different values with 0 the lowest and 14 the highest can only be every position
    // from 0 to 14.
    EXPECT_EQ(keys.size(), 15u);
    EXPECT_EQ(*keys.begin(), 0);
    EXPECT_EQ(*keys.rbegin(), 14);
}

} // namespace

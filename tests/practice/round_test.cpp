// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later

// The round on a clock of the test's own and the player's news told by hand: the answers
// open exactly when the chord's marker is reported, however long the sound has been
// asked for; a failed sound leaves no question waiting; the keys; the advance after a
// right answer; and a key change, a level change and a close in every state, each
// leaving a question that can be answered, or none.

#include "support/key_spellings.h"
#include "support/note_table_test.h"
#include "support/practice_answers.h"

#include "midi/midi_file.h"
#include "practice/round.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace practice;
using namespace std::chrono_literals;
using std::chrono::milliseconds;

namespace {

class PracticeRound : public testsupport::NoteTableTest
{
protected:
    const std::int32_t re_ = testdata::Key("Ré Maior - 2 Sustenidos").keyIndex;
    const std::int32_t sol_ = testdata::Key("Sol Maior - 1 Sustenido").keyIndex;
    milliseconds now_{1000};
    Round round_{7, [this] { return now_; }};
    // The sound the round last asked for, as the player would play it.
    std::optional<Sound> playing_;

    // Does what the holder of the round does with a reply, but for the player: notes the
    // sound to play, forgets a sound stopped.
    Reply Take(Reply reply)
    {
        if (reply.stop)
            playing_.reset();
        if (reply.play)
            playing_ = reply.play;
        return reply;
    }

    // Asks in Ré Maior until the question is the answer wanted, at the level set.
    Reply AskFor(std::string_view wanted)
    {
        for (int i = 0; i < 200; ++i) {
            Reply reply = Take(round_.Ask(re_));
            if (round_.Session().Current()->AskedAnswer().Text() == wanted)
                return reply;
        }
        ADD_FAILURE() << "never asked " << wanted;
        return {};
    }

    void SetUpLevelThree() { Take(round_.SetLevel(2)); }

    // The player reports the marker of the playing sound that begins its chord.
    void ReachChord()
    {
        ASSERT_TRUE(playing_);
        Take(round_.Marker(CueText(Cue::Chord, 0)));
    }

    int Position(std::string_view answer) const
    {
        const auto answers = round_.Session().CurrentLevel().answers;
        for (std::size_t i = 0; i < answers.size(); ++i)
            if (answers[i].Text() == answer)
                return static_cast<int>(i);
        ADD_FAILURE() << "no answer " << answer;
        return -1;
    }

    // A question the student can still answer, or none waiting: never one whose answers
    // wait for a chord that no sound will bring.
    void ExpectAnswerableOrNone() const
    {
        switch (round_.CurrentPhase()) {
        case Phase::NoQuestion:
            EXPECT_FALSE(round_.Session().Waiting());
            break;
        case Phase::Listening:
            ASSERT_TRUE(round_.Sounding()) << "waits for a chord that nothing sounds";
            EXPECT_TRUE(round_.Sounding()->MarkerNamed(CueText(Cue::Chord, 0)));
            break;
        case Phase::Answering:
            EXPECT_TRUE(round_.Session().Waiting());
            break;
        case Phase::Answered:
            EXPECT_TRUE(round_.Session().LastGrade());
            break;
        }
    }
};

// Where each sound's chord and resolution begin, as the files mark them for the player:
// the cadence's five beats and a beat of silence before the question's chord, the
// resolution three beats after a dominant.
TEST_F(PracticeRound, TheSoundsMarkWhereTheirChordsBegin)
{
    const harmony::ChordTones vOfV = AnswerChord(re_, DominantOver(2));
    const struct
    {
        const char* name;
        Sound sound;
        std::vector<std::pair<std::string, milliseconds>> marks;
    } cases[] = {
        {"question, moderado",
         QuestionSound(re_, vOfV, false, Tempo::Moderado),
         {{"acorde 1", 4500ms}}},
        {"question, lento", QuestionSound(re_, vOfV, true, Tempo::Lento), {{"acorde 1", 6000ms}}},
        {"question, rápido",
         QuestionSound(re_, vOfV, false, Tempo::Rapido),
         {{"acorde 1", 3000ms}}},
        {"cadence", CadenceSound(re_, false, Tempo::Moderado), {}},
        {"chord alone", ChordSound(vOfV, std::nullopt, Tempo::Moderado), {{"acorde 1", 0ms}}},
        {"resolved",
         ChordSound(vOfV, ResolutionChord(re_, DominantOver(2)), Tempo::Lento),
         {{"acorde 1", 0ms}, {"resolução 1", 3000ms}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const midi::MidiSummary file = midi::CheckMidi(c.sound.bytes);
        ASSERT_EQ(c.sound.markers.size(), c.marks.size());
        ASSERT_EQ(file.markers.size(), c.marks.size());
        for (std::size_t i = 0; i < c.marks.size(); ++i) {
            EXPECT_EQ(c.sound.markers[i].text, c.marks[i].first);
            EXPECT_EQ(c.sound.markers[i].at, c.marks[i].second);
            EXPECT_EQ(file.markers[i].text, c.marks[i].first);
            EXPECT_NEAR(file.markers[i].seconds, c.marks[i].second.count() / 1000.0, 0.001);
        }
    }
}

// However long the sound takes (a stalled output renders nothing and reports nothing),
// the answers open when the chord's marker is reported, and not before: an answer given
// before is neither graded nor counted.
TEST_F(PracticeRound, TheAnswersOpenExactlyAtTheChordsMarker)
{
    const Reply asked = Take(round_.Ask(re_));
    ASSERT_TRUE(asked.play);
    EXPECT_TRUE(asked.lineChanged);
    EXPECT_EQ(round_.CurrentLine(), Line::Question);
    EXPECT_EQ(round_.CurrentPhase(), Phase::Listening);
    const int right = round_.Session().Current()->answer;

    now_ += 60s;
    Take(round_.Tick());
    Take(round_.Marker("Ré Maior")); // no marker of this sound
    EXPECT_FALSE(round_.AnswersOpen());
    Take(round_.Answer(right));
    Take(round_.Press({1, false}));
    EXPECT_EQ(round_.Session().Stats().TotalAsked(), 0);
    EXPECT_TRUE(round_.Session().Waiting());

    ReachChord();
    EXPECT_TRUE(round_.AnswersOpen());
    EXPECT_EQ(round_.CurrentPhase(), Phase::Answering);
    Take(round_.Answer(right));
    EXPECT_EQ(round_.CurrentPhase(), Phase::Answered);
    EXPECT_EQ(round_.CurrentLine(), Line::Result);
    EXPECT_EQ(round_.Session().Stats().TotalAsked(), 1);
    EXPECT_TRUE(round_.Session().LastGrade()->right);
    // Only the first answer counts.
    Take(round_.Answer(right));
    EXPECT_EQ(round_.Session().Stats().TotalAsked(), 1);
}

// The chord heard again opens the answers as it begins; the cadence heard again, in the
// question sound's place, has no chord to open them; a marker passed together with a later
// one still counts.
TEST_F(PracticeRound, TheChordHeardAgainOpensTheAnswers)
{
    Take(round_.Ask(re_));
    Take(round_.RepeatCadence());
    ASSERT_TRUE(playing_);
    EXPECT_TRUE(playing_->markers.empty());
    Take(round_.Marker(CueText(Cue::Chord, 0)));
    EXPECT_FALSE(round_.AnswersOpen());

    const Reply again = Take(round_.RepeatChord());
    ASSERT_TRUE(again.play);
    EXPECT_EQ(again.play->markers.front().at, 0ms);
    ReachChord();
    EXPECT_TRUE(round_.AnswersOpen());

    SetUpLevelThree();
    AskFor("V / V");
    Take(round_.Marker(CueText(Cue::Resolution, 0))); // not in the question's sound
    EXPECT_FALSE(round_.AnswersOpen());
    Take(round_.SoundEnded(SoundEnd::Stopped));
    EXPECT_EQ(round_.CurrentPhase(), Phase::Listening);
    Take(round_.RepeatChord());
    EXPECT_EQ(playing_->markers.size(), 1u) << "the resolution is heard only once answered";
    ReachChord();
    Take(round_.Answer(Position("V / V")));
    ASSERT_TRUE(playing_);
    ASSERT_EQ(playing_->markers.size(), 2u) << "the answer sounds the resolution";
    // Heard again after the answer, the chord resolves.
    Take(round_.RepeatChord());
    EXPECT_EQ(playing_->markers.size(), 2u);
}

// A sound that cannot be heard (its output not had, or lost on the way) ends the question
// waiting, ungraded, whether its chord had been reported or not; the line goes back to
// its start.
TEST_F(PracticeRound, AFailedSoundLeavesNoQuestionWaiting)
{
    for (bool chordReached : {false, true}) {
        SCOPED_TRACE(chordReached ? "after the chord's marker" : "before it");
        Take(round_.Ask(re_));
        now_ += 5s; // stalled
        if (chordReached)
            ReachChord();
        const Reply failed = Take(round_.SoundEnded(SoundEnd::Failed));
        EXPECT_TRUE(failed.lineChanged);
        EXPECT_EQ(round_.CurrentLine(), Line::Start);
        EXPECT_EQ(round_.CurrentPhase(), Phase::NoQuestion);
        EXPECT_FALSE(round_.Session().Current());
        Take(round_.Answer(0));
        Take(round_.Press({1, false}));
        EXPECT_EQ(round_.Session().Stats().TotalAsked(), 0);
        ExpectAnswerableOrNone();
    }
    // A sound that ends or is stopped leaves the question as it was.
    Take(round_.Ask(re_));
    Take(round_.SoundEnded(SoundEnd::Stopped));
    EXPECT_EQ(round_.CurrentPhase(), Phase::Listening);
    // A sound no longer the round's says nothing.
    Take(round_.SoundEnded(SoundEnd::Failed));
    EXPECT_EQ(round_.CurrentPhase(), Phase::Listening);
}

// What each key answers, level by level, as a teacher gives them: the degree's digit, and
// Shift with the digit of the degree a secondary dominant leads to.
TEST_F(PracticeRound, EachKeyAnswersItsFunction)
{
    const struct
    {
        int level;
        AnswerKey key;
        const char* answer; // nullptr: no answer of the level
    } cases[] = {
        {0, {5, false}, "V"},    {0, {2, false}, nullptr}, {0, {5, true}, nullptr},
        {1, {7, false}, "vii"},  {2, {5, true}, "V / V"},  {2, {2, true}, "V / ii"},
        {2, {4, true}, nullptr}, {3, {5, false}, "V7"},    {3, {4, true}, "V7 / IV"},
        {3, {1, false}, "I7+"},  {3, {7, false}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + ": " + KeyText(c.key));
        Take(round_.SetLevel(c.level));
        Take(round_.Ask(re_));
        ReachChord();
        Take(round_.Press(c.key));
        if (!c.answer) {
            EXPECT_TRUE(round_.AnswersOpen());
            continue;
        }
        ASSERT_TRUE(round_.Session().LastGrade());
        EXPECT_EQ(round_.Session()
                      .CurrentLevel()
                      .answers[static_cast<std::size_t>(round_.Session().LastGrade()->given)]
                      .Text(),
                  c.answer);
    }
}

// With the advance on, the next question comes 1.5 s after a right answer, or after the
// resolution a right secondary dominant sounds; not after a wrong answer, not once the
// advance is turned off, not after a sound the student asks for, not into a failed output.
TEST_F(PracticeRound, TheNextQuestionComesAfterARightAnswer)
{
    Take(round_.SetAdvance(true));
    Take(round_.Ask(re_));
    ReachChord();
    const int right = round_.Session().Current()->answer;
    Take(round_.Answer(right));
    ASSERT_TRUE(round_.Deadline());
    EXPECT_EQ(*round_.Deadline(), now_ + 1500ms);
    EXPECT_TRUE(round_.AdvancePending());
    now_ += 1499ms;
    EXPECT_FALSE(Take(round_.Tick()).ask);
    now_ += 1ms;
    EXPECT_TRUE(Take(round_.Tick()).ask);
    EXPECT_FALSE(round_.AdvancePending());
    EXPECT_FALSE(Take(round_.Tick()).ask) << "asked twice";

    // A secondary dominant: 1.5 s after its resolution has sounded.
    SetUpLevelThree();
    AskFor("V / vi");
    ReachChord();
    const Reply resolved = Take(round_.Answer(Position("V / vi")));
    ASSERT_TRUE(resolved.play);
    EXPECT_FALSE(round_.Deadline());
    EXPECT_TRUE(round_.AdvancePending());
    now_ += 4500ms;
    Take(round_.SoundEnded(SoundEnd::Finished));
    ASSERT_TRUE(round_.Deadline());
    EXPECT_EQ(*round_.Deadline(), now_ + 1500ms);

    const std::vector<std::pair<const char*, std::function<Reply()>>> cancels{
        {"advance turned off", [this] { return round_.SetAdvance(false); }},
        {"chord heard again", [this] { return round_.RepeatChord(); }},
        {"cadence heard again", [this] { return round_.RepeatCadence(); }},
        {"sound failed", [this] { return round_.SoundEnded(SoundEnd::Failed); }},
        {"closed", [this] { return round_.Close(); }},
    };
    for (const auto& [name, cancel] : cancels) {
        SCOPED_TRACE(name);
        Take(round_.SetAdvance(true));
        Take(round_.Ask(re_));
        ReachChord();
        Take(round_.Answer(round_.Session().Current()->answer));
        ASSERT_TRUE(round_.AdvancePending());
        Take(cancel());
        EXPECT_FALSE(round_.AdvancePending());
        now_ += 10s;
        EXPECT_FALSE(Take(round_.Tick()).ask);
    }

    // A wrong answer: nothing comes by itself.
    Take(round_.SetAdvance(true));
    Take(round_.Ask(re_));
    ReachChord();
    Take(round_.Answer((round_.Session().Current()->answer + 1) % 3));
    Take(round_.SoundEnded(SoundEnd::Finished));
    EXPECT_FALSE(round_.AdvancePending());
    now_ += 10s;
    EXPECT_FALSE(Take(round_.Tick()).ask);
    // The compare sounds are there only after an answer.
    EXPECT_TRUE(Take(round_.HearRight()).play);
    EXPECT_TRUE(Take(round_.HearMine()).play);
    Take(round_.Ask(re_));
    EXPECT_FALSE(Take(round_.HearRight()).play);
    EXPECT_FALSE(Take(round_.HearMine()).play);
}

// A key change, a level change and a close (and the reopen after it, which changes
// nothing in the round) in every state: each leaves a question that can be answered, or
// none, and counts nothing unanswered.
TEST_F(PracticeRound, EveryEventInEveryStateLeavesAQuestionToAnswerOrNone)
{
    enum class State
    {
        None,
        Listening,
        Answering,
        Answered,
        Advancing,
    };
    const std::vector<std::pair<const char*, State>> states{
        {"no question", State::None},    {"listening", State::Listening},
        {"answering", State::Answering}, {"answered", State::Answered},
        {"advancing", State::Advancing},
    };
    struct Event
    {
        const char* name;
        std::function<Reply(Round&)> event;
    };
    const std::vector<Event> events{
        {"another key", [this](Round& round) { return round.KeyShown(sol_); }},
        {"the same key", [this](Round& round) { return round.KeyShown(re_); }},
        {"another level", [](Round& round) { return round.SetLevel(1); }},
        {"the same level", [](Round& round) { return round.SetLevel(0); }},
        {"close", [](Round& round) { return round.Close(); }},
    };
    // What each leaves, written out: the phase after it and the line it shows.
    const auto expected = [](State state, std::string_view event) -> std::pair<Phase, Line> {
        const bool waiting = state == State::Listening || state == State::Answering;
        const bool answered = state == State::Answered || state == State::Advancing;
        if (event == "another key" && waiting)
            return {Phase::NoQuestion, Line::KeyChanged};
        if (event == "another level")
            return {Phase::NoQuestion, Line::Start};
        if (event == "close" && state == State::Listening)
            return {Phase::NoQuestion, Line::Start};
        if (state == State::None)
            return {Phase::NoQuestion, Line::Start};
        if (answered)
            return {Phase::Answered, Line::Result};
        return {state == State::Listening ? Phase::Listening : Phase::Answering, Line::Question};
    };
    for (const auto& [stateName, state] : states)
        for (const Event& event : events) {
            SCOPED_TRACE(std::string(stateName) + ", " + event.name);
            Round round(11, [this] { return now_; });
            Take(round.SetAdvance(state == State::Advancing));
            if (state != State::None) {
                Take(round.Ask(re_));
                if (state != State::Listening)
                    Take(round.Marker(CueText(Cue::Chord, 0)));
                if (state == State::Answered || state == State::Advancing)
                    Take(round.Answer(round.Session().Current()->answer));
            }
            const int counted = round.Session().Stats(0).TotalAsked();
            Take(event.event(round));
            const auto [phase, line] = expected(state, event.name);
            EXPECT_EQ(round.CurrentPhase(), phase);
            EXPECT_EQ(round.CurrentLine(), line);
            EXPECT_EQ(round.Session().Stats(0).TotalAsked(), counted);
            if (std::string_view(event.name) == "close") {
                EXPECT_FALSE(round.Sounding()) << "the sound goes with the window";
                EXPECT_FALSE(round.AdvancePending());
            }
            // Whatever is left waits for a chord still to come, or takes an answer now.
            if (round.CurrentPhase() == Phase::Listening) {
                EXPECT_TRUE(round.Sounding());
            }
            if (round.CurrentPhase() == Phase::Answering) {
                Take(round.Press(*KeyOf(round.Session().Current()->AskedAnswer())));
                EXPECT_TRUE(round.Session().LastGrade());
            }
            // And a new question can always be asked and answered.
            Take(round.Ask(re_));
            Take(round.Marker(CueText(Cue::Chord, 0)));
            EXPECT_TRUE(round.AnswersOpen());
        }
}

} // namespace

// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later

#include "practice/round.h"

#include "harmony/notes.h"

#include <utility>

namespace practice {

Round::Round(std::uint32_t seed, Clock clock) : session_(seed), clock_(std::move(clock)) {}

Reply Round::Play(Sound sound, bool opensAnswers)
{
    // The round keeps a copy and the reply takes the sound itself: Marker later looks the reported
    // texts up in this copy.
    sounding_ = sound;
    opensAnswers_ = opensAnswers;
    Reply reply;
    reply.play = std::move(sound);
    return reply;
}

Reply Round::Stop()
{
    Reply reply;
    // Asks for silence only if a sound is still held, so stopping twice asks once.
    reply.stop = sounding_.has_value();
    sounding_.reset();
    opensAnswers_ = false;
    return reply;
}

void Round::CancelAdvance()
{
    // A pending advance is either a running deadline or a flag waiting for the sound to end. Both
    // are cleared, as either one left over would still bring a question.
    deadline_.reset();
    advanceAfterSound_ = false;
}

void Round::SetLine(Line line, Reply& reply)
{
    line_ = line;
    reply.lineChanged = true;
}

// Ends the question waiting, as if it had never been asked: nothing is counted.
void Round::EndQuestion()
{
    session_.Drop();
    phase_ = Phase::NoQuestion;
}

Reply Round::Drop()
{
    // The advance is cancelled even when no question waits. After an answer the call then returns
    // early, leaving the graded question, its phase and a resolution still sounding as they are.
    CancelAdvance();
    if (!Waiting())
        return {};
    EndQuestion();
    return Stop();
}

Reply Round::Ask(std::int32_t keyIndex)
{
    // This reply is returned only when the key is refused, so that its stop reaches the holder.
    // Otherwise it is discarded, because the new sound takes the place of the old one.
    Reply dropped = Drop();
    if (!harmony::IsKey(keyIndex)) {
        SetLine(Line::NoKey, dropped);
        return dropped;
    }
    const Question& question = session_.Ask(keyIndex);
    phase_ = Phase::Listening;
    Reply reply = Play(QuestionSound(question, CurrentTempo()), true);
    SetLine(Line::Question, reply);
    return reply;
}

Reply Round::RepeatCadence()
{
    const std::optional<Question>& question = session_.Current();
    if (!question)
        return {};
    CancelAdvance();
    // Replaces the sound without touching the phase. While Listening, the answers therefore stay
    // closed until RepeatChord plays the chord; while Answering, they stay open.
    return Play(CadenceSound(*question, CurrentTempo()), false);
}

Reply Round::RepeatChord()
{
    const std::optional<Question>& question = session_.Current();
    if (!question)
        return {};
    CancelAdvance();
    return Play(AskedChordSound(*question, phase_ == Phase::Answered, CurrentTempo()),
                phase_ == Phase::Listening);
}

Reply Round::HearRight()
{
    // The phase guards the unchecked dereference of the current question here, and of the grade in
    // HearMine: Answered is entered only once the session has returned a grade.
    if (phase_ != Phase::Answered)
        return {};
    CancelAdvance();
    return Play(ChordSound(session_.Current()->chord, std::nullopt, CurrentTempo()), false);
}

Reply Round::HearMine()
{
    if (phase_ != Phase::Answered)
        return {};
    CancelAdvance();
    return Play(ChordSound(session_.LastGrade()->givenChord, std::nullopt, CurrentTempo()), false);
}

Reply Round::Answer(int given)
{
    // Also refuses a second answer, since the first one moves the phase to Answered.
    if (phase_ != Phase::Answering)
        return {};
    // A position outside the level gives no grade and leaves the phase at Answering, so another
    // answer can follow.
    const std::optional<Grade> grade = session_.AnswerWith(given);
    if (!grade)
        return {};
    phase_ = Phase::Answered;
    const Question& question = *session_.Current();
    // The resolution is what makes the chord a secondary dominant: heard at once.
    Reply reply = IsSecondaryDominant(question.AskedAnswer())
                      ? Play(AskedChordSound(question, true, CurrentTempo()), false)
                      : Reply{};
    SetLine(Line::Result, reply);
    // Without a sound the wait starts now: answered at 10000 ms, the next question is due at
    // 11500. With a resolution to play, only the flag is set and SoundEnded starts the wait.
    if (grade->right && advance_) {
        if (reply.play)
            advanceAfterSound_ = true;
        else
            deadline_ = clock_() + AdvanceAfter;
    }
    return reply;
}

Reply Round::Press(const AnswerKey& key)
{
    // The type needs its namespace here because, inside the class, Answer names the method.
    const std::span<const practice::Answer> answers = session_.CurrentLevel().answers;
    for (std::size_t i = 0; i < answers.size(); ++i)
        if (KeyOf(answers[i]) == key)
            return Answer(static_cast<int>(i));
    return {};
}

Reply Round::SetLevel(int level)
{
    if (level == session_.LevelIndex()) {
        session_.SetLevel(level); // a level out of range throws
        return {};
    }
    // Comes before the round's own changes: if the level is out of range, the exception leaves
    // phase, sound and advance as they were.
    session_.SetLevel(level);
    CancelAdvance();
    phase_ = Phase::NoQuestion;
    Reply reply = Stop();
    SetLine(Line::Start, reply);
    return reply;
}

Reply Round::SetAdvance(bool on)
{
    advance_ = on;
    if (!on)
        CancelAdvance();
    return {};
}

void Round::SetTempo(Tempo tempo)
{
    session_.SetTempo(tempo);
}

Reply Round::KeyShown(std::int32_t keyIndex)
{
    // A question already answered outlives a change of key, with its result line and any pending
    // advance.
    if (!Waiting() || session_.Current()->keyIndex == keyIndex)
        return {};
    CancelAdvance();
    EndQuestion();
    Reply reply = Stop();
    SetLine(Line::KeyChanged, reply);
    return reply;
}

Reply Round::Close()
{
    CancelAdvance();
    Reply reply = Stop();
    // In the Answering phase the sound stops too, but the question and its line are kept.
    if (phase_ == Phase::Listening) {
        EndQuestion();
        SetLine(Line::Start, reply);
    }
    return reply;
}

Reply Round::Marker(std::string_view text)
{
    // A marker counts only in a sound started to open the answers. Markers from a replayed
    // cadence, or after the answers have opened, change nothing.
    if (!sounding_ || !opensAnswers_ || phase_ != Phase::Listening)
        return {};
    const std::optional<std::size_t> reached = sounding_->MarkerNamed(text);
    if (!reached)
        return {};
    // The first chord's marker, or one after it: a player may report only the last of
    // markers passed together.
    for (std::size_t i = 0; i <= *reached; ++i)
        if (sounding_->markers[i].cue == Cue::Chord) {
            phase_ = Phase::Answering;
            opensAnswers_ = false;
            break;
        }
    return {};
}

Reply Round::SoundEnded(SoundEnd end)
{
    // An end told after Stop finds no sound held and is ignored.
    if (!sounding_)
        return {};
    sounding_.reset();
    opensAnswers_ = false;
    Reply reply;
    if (end == SoundEnd::Failed) {
        // Not heard, or cut off: a question waiting is not asked (the error box says why),
        // and no question comes by itself into an output that cannot be had.
        CancelAdvance();
        // An answered question keeps its grade and result line; only its advance is lost.
        if (Waiting()) {
            EndQuestion();
            SetLine(Line::Start, reply);
        }
        return reply;
    }
    // Reached for Stopped as well as Finished. A resolution ending at 20000 ms sets the deadline
    // at 21500.
    if (advanceAfterSound_) {
        advanceAfterSound_ = false;
        deadline_ = clock_() + AdvanceAfter;
    }
    return reply;
}

Reply Round::Tick()
{
    if (!deadline_ || clock_() < *deadline_)
        return {};
    // Cleared before replying, so one deadline asks for one question however often Tick is called.
    deadline_.reset();
    Reply reply;
    reply.ask = true;
    return reply;
}

} // namespace practice

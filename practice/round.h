// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "practice/answer_keys.h"
#include "practice/session.h"
#include "practice/sound.h"
#include "practice/tempo.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

namespace practice {

// Where a question stands.
enum class Phase
{
    NoQuestion, // none asked at this level yet, or the last one ended unanswered
    Listening,  // asked, its chord not heard yet: the answers wait for it
    Answering,  // its chord has begun to sound: the answers are open
    Answered,   // graded; the next question comes when asked (or by the advance)
};

// What the result line says.
enum class Line
{
    Start,      // StartText
    NoKey,      // NoKeyText
    Question,   // QuestionText of the question waiting
    Result,     // ResultText of the question answered
    KeyChanged, // KeyChangedText
};

// How a sound the round asked for ended.
enum class SoundEnd
{
    Finished, // played to its end
    Stopped,  // stopped, or replaced by another sound, before its end
    Failed,   // never heard, or cut off: its audio output could not be had
};

// After a right answer, with the advance on, the next question comes this long after the
// answer, or after the sound the answer plays (a secondary dominant's resolution).
inline constexpr std::chrono::milliseconds AdvanceAfter{1500};

// What the holder of a round does after an event.
struct Reply
{
    // A sound to play in the place of the round's last one. Its markers and its end are
    // to be told to the round (Marker, SoundEnded); an exception from playing it, as
    // SoundEnded(SoundEnd::Failed).
    std::optional<Sound> play;
    // The round's sound is to be silenced; nothing more is to be told of it.
    bool stop = false;
    // The advance is due: the next question is to be asked as "Nova pergunta" asks it.
    bool ask = false;
    // The result line says something else.
    bool lineChanged = false;
};

// The practice from one question to the next, without a window: the question, its sound
// and where its chord begins, where it stands, and the decisions: when the answers open
// (as the player reports that the engine's position has reached the chord's marker, so
// never for a sound that has not been rendered for the output), what a key answers, what
// each sound is, and when the next question comes.
//
// Its holder plays the sounds the replies ask for, tells it what the player reports of the
// last of them, and calls Tick at its Deadline. Time is read from the clock it is given,
// any steady count of milliseconds.
class Round
{
public:
    using Clock = std::function<std::chrono::milliseconds()>;

    // A seed replays a practice.
    Round(std::uint32_t seed, Clock clock);

    const practice::Session& Session() const { return session_; }
    Phase CurrentPhase() const { return phase_; }
    Line CurrentLine() const { return line_; }
    bool AnswersOpen() const { return phase_ == Phase::Answering; }
    // After a right answer with the advance on, until the next question is due.
    bool AdvancePending() const { return deadline_.has_value() || advanceAfterSound_; }
    // When Tick is next due, if it is.
    std::optional<std::chrono::milliseconds> Deadline() const { return deadline_; }
    // The round's last sound, until it has ended or been stopped.
    const std::optional<Sound>& Sounding() const { return sounding_; }
    Tempo CurrentTempo() const { return session_.CurrentTempo(); }
    bool Advancing() const { return advance_; }

    // Asks the next question of the level in a key; a key out of range (none chosen)
    // asks nothing and the line says so. The question waiting, if any, ends unsaid.
    Reply Ask(std::int32_t keyIndex);
    // The question waiting ends unsaid, ungraded: before a new one, for instance.
    Reply Drop();
    // The cadence again; the chord again (whose beginning opens the answers while they
    // wait for it), followed by its resolution once answered.
    Reply RepeatCadence();
    Reply RepeatChord();
    // After an answer: the right chord alone, and the chord answered alone.
    Reply HearRight();
    Reply HearMine();
    // An answer, by its position in the level; nothing unless the answers are open.
    Reply Answer(int given);
    // A key pressed: the answer of the level that has it, if one has.
    Reply Press(const AnswerKey& key);

    // The level (0 to 3): another one ends the question and its sound.
    Reply SetLevel(int level);
    // "Avançar quando acertar"; turned off, a pending advance does not come.
    Reply SetAdvance(bool on);
    // The tempo of the sounds asked for from now on.
    void SetTempo(Tempo tempo);
    // The key the main window shows: another one than the question's ends the question
    // waiting.
    Reply KeyShown(std::int32_t keyIndex);
    // The window closes: its sound stops and no advance comes; a question whose chord was
    // not heard ends, one whose chord was heard can still be answered.
    Reply Close();

    // The player reports the round's last sound: it has reached the marker with that
    // text, as the engine renders it; it has ended.
    Reply Marker(std::string_view text);
    Reply SoundEnded(SoundEnd end);
    // The clock has moved on: the advance, once it is due.
    Reply Tick();

    // A position in the main window's key list (0 to 14), for a key drawn at random.
    int DrawKeyPosition() { return session_.DrawKeyPosition(); }

private:
    bool Waiting() const { return phase_ == Phase::Listening || phase_ == Phase::Answering; }
    Reply Play(Sound sound, bool opensAnswers);
    Reply Stop();
    void EndQuestion();
    void CancelAdvance();
    void SetLine(Line line, Reply& reply);

    practice::Session session_;
    Clock clock_;
    Phase phase_ = Phase::NoQuestion;
    Line line_ = Line::Start;
    std::optional<Sound> sounding_;
    // The chord's marker in the sounding sound opens the answers.
    bool opensAnswers_ = false;
    bool advance_ = false;
    // The advance waits for the answer's sound to end, then AdvanceAfter.
    bool advanceAfterSound_ = false;
    std::optional<std::chrono::milliseconds> deadline_;
};

} // namespace practice

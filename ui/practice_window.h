#pragma once

#include "controls/form.h"
#include "practice/answer_keys.h"
#include "practice/round.h"
#include "practice/session.h"
#include "practice/tempo.h"
#include "ui/main_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The ear-training practice: a chord of the key chosen in the main window sounds after
// a cadence, the student names its function with a button (or its key) once the chord
// sounds, and the answer is graded, counted and shown in the main window. The window lays
// out the controls and wires them to the round (practice::Round), which decides. The key
// is read from the main window's published view; the sound goes through the main
// window's media player, as "Ouvir" does, and what the player reports of it goes to the
// round.
//
// Made on the first click of the main window's button and kept, with its statistics,
// until the program ends; closing it only hides it.
class PracticeWindow : public TForm
{
public:
    // A seed replays a practice (tests); without one the questions are new each time.
    PracticeWindow(const ui::PublishedView& shown, ui::MainWindowRequests& main,
                   std::optional<std::uint32_t> seed = std::nullopt);
    ~PracticeWindow() override;

    // The controls.
    QComboBox* LevelList;
    QCheckBox* RandomKeyBox;
    QCheckBox* AdvanceBox;
    // "Andamento": how fast the practice plays.
    QComboBox* TempoList;
    QPushButton* NewQuestionButton;
    QPushButton* RepeatCadenceButton;
    QPushButton* RepeatChordButton;
    // One per answer of the level, in the level's order; made anew for each level.
    std::vector<QPushButton*> AnswerButtons;
    QPushButton* HearRightButton;
    QPushButton* HearMineButton;
    QLabel* ResultLine;
    QLabel* ScoreLine;
    QTableWidget* StatisticsTable;
    QPushButton* CopyButton;
    QPushButton* CloseButton;

    // What the controls do.
    void NewQuestion();
    void RepeatCadence();
    void RepeatChord();
    void AnswerWith(int answer);
    void HearRight();
    void HearMine();
    void LevelChange();
    void CopyStatistics();
    // What the main window shows has changed: a key change ends the question waiting.
    void ViewChange();

    const practice::Round& Round() const { return round_; }
    const practice::Session& Session() const { return round_.Session(); }
    // True while the answer's auto advance waits to ask the next question.
    bool AdvancePending() const { return round_.AdvancePending(); }
    // True once the chord of the waiting question has begun to sound: the answers take
    // effect only then.
    bool AnswersOpen() const { return round_.AnswersOpen(); }
    practice::Tempo CurrentTempo() const { return round_.CurrentTempo(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Enter not taken by the focused control asks ("Nova pergunta" is the default
    // button); Escape closes the window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The controls, made in their order on the screen (which is their Tab order).
    void MakeLevelControls();
    void MakeQuestionButtons();
    void MakeAnswerButtons();
    void MakeResultLines();
    void MakeStatisticsTable();
    void LayOutControls();
    // R and C repeat, the answers' keys answer (Enter asks: see keyPressEvent).
    void MakeShortcuts();
    QPushButton* MakeButton(const QString& text, const QString& tip);
    // Answers with the level's answer that has the key, if one has.
    void AnswerKey(const practice::AnswerKey& key);
    // Shows an answer's grade, once the round has taken it, and does the rest it asks.
    void Answered(practice::Reply reply);
    static int TempoIndex(practice::Tempo tempo);

    // Makes the level's answer buttons, in place of the last level's.
    void ShowLevel();
    QPushButton* MakeAnswerButton(std::size_t index, const practice::Answer& answer, int column);
    void OrderTabs();
    // Shows a text in the result line; a screen reader is told it, or what `said` says
    // in its place.
    void ShowResult(const QString& text, const QString& said = QString());
    // The result line as the round has it, but for a result (see Answered).
    void ShowLine();
    void ShowStatistics();
    void ShowAnswerStates();
    // Does what the round's reply asks: stops or plays its sound, shows what changed,
    // sets the clock for its deadline, and asks the next question when it is due.
    void Apply(practice::Reply reply);
    // Plays a sound of the round through the main window; a failure to play it is the
    // round's news too.
    void Play(practice::Sound sound);
    void StopSound();
    // The player's news of the practice's own clip, for the round.
    void ClipMarker(unsigned clip, const QString& marker);
    void ClipEnded(unsigned clip, player::TMediaPlayer::ClipEnd end);
    // The round's deadline on the clock.
    void ScheduleTick();
    // Marks the answer's chord in the main window, switching the chord grid's view as a
    // click does when only the other view shows it; clears the mark without a question.
    void MarkAnswer();

    const ui::PublishedView& shown_;
    ui::MainWindowRequests& main_;
    QLabel* levelLabel_ = nullptr;
    QGroupBox* answersBox_ = nullptr;
    QLabel* statisticsLabel_ = nullptr;
    QLabel* tempoLabel_ = nullptr;
    // Says the results to a screen reader.
    QWidget* announcer_ = nullptr;
    practice::Round round_;
    // Wakes the round at its deadline.
    QTimer* tick_;
    // The number of the practice's last sound on the main window's player, 0 once
    // stopped or ended.
    unsigned clip_ = 0;
};

#pragma once

#include "controls/form.h"
#include "practice/answer_keys.h"
#include "practice/session.h"
#include "practice/tempo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace ui {
class MainWindowRequests;
class PublishedView;
} // namespace ui

// The ear-training practice: a chord of the key chosen in the main window sounds after
// a cadence, the student names its function with a button (or its key) once the chord
// sounds, and the answer is graded, counted and shown in the main window. The key is read from
// the main window's published view; the sound goes through the main window's media
// player, as "Ouvir" does.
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

    const practice::Session& Session() const { return session_; }
    // True while the answer's auto advance waits to ask the next question.
    bool AdvancePending() const { return advance_->isActive(); }
    // True once the chord of the waiting question has begun to sound: the answers take
    // effect only then.
    bool AnswersOpen() const { return answersOpen_; }
    practice::Tempo CurrentTempo() const;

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
    // Runs the action through the application's error handling when the button is clicked.
    void OnClicked(QAbstractButton* button, void (PracticeWindow::*action)());
    QPushButton* MakeButton(const QString& text, const QString& tip);
    // Answers with the level's answer that has the key, if one has.
    void AnswerKey(const practice::AnswerKey& key);
    static int TempoIndex(practice::Tempo tempo);

    // Makes the level's answer buttons, in place of the last level's.
    void ShowLevel();
    QPushButton* MakeAnswerButton(std::size_t index, const practice::Answer& answer, int column);
    void OrderTabs();
    // Shows a text in the result line; a screen reader is told it, or what `said` says
    // in its place.
    void ShowResult(const QString& text, const QString& said = QString());
    void ShowStatistics();
    void ShowAnswerStates();
    // Plays a sound of the practice; with chordAfter, the answers open once the sound
    // has been heard for that many milliseconds, when the question's chord begins.
    void Play(std::vector<std::uint8_t> sound, std::optional<int> chordAfter = std::nullopt);
    void StopSound();
    // Looks at the sound until the question's chord begins.
    void WatchSound();
    // Ends the waiting question, ungraded, without a word: its sound, its answers.
    void DropQuestion();
    // Ends the waiting question, ungraded, with a line that says why.
    void EndQuestion(const QString& why);
    // Marks the answer's chord in the main window, switching the chord grid's view as a
    // click does when only the other view shows it; clears the mark without a question.
    void MarkAnswer();
    // The chord of the current question, followed by its resolution once answered if it
    // is a secondary dominant.
    std::vector<std::uint8_t> QuestionChordSound() const;

    const ui::PublishedView& shown_;
    ui::MainWindowRequests& main_;
    QLabel* levelLabel_ = nullptr;
    QGroupBox* answersBox_ = nullptr;
    QLabel* statisticsLabel_ = nullptr;
    QLabel* tempoLabel_ = nullptr;
    // Says the results to a screen reader.
    QWidget* announcer_ = nullptr;
    practice::Session session_;
    QTimer* advance_;
    QTimer* soundWatch_;
    // Since the watched sound was first heard; the milliseconds after which its chord
    // begins.
    QElapsedTimer heard_;
    int chordAfter_ = 0;
    bool answersOpen_ = false;
    // The number of the practice's last sound on the main window's player, 0 once
    // stopped.
    unsigned clip_ = 0;
};

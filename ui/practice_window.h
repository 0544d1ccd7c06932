#pragma once

#include "controls/form.h"
#include "practice/session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <vector>

namespace ui {
class MainWindowRequests;
class PublishedView;
} // namespace ui

// The ear-training practice: a chord of the key chosen in the main window sounds after
// a cadence, the student names its function with a button (or a digit), and the answer
// is graded, counted and shown in the main window's chord row. The key is read from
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

    // Puts the window beside the main one, on its screen: to its right, else below,
    // left or above it, whichever fits first.
    void PlaceBeside(const QWidget& main);

    // The controls.
    QComboBox* LevelList;
    QCheckBox* RandomKeyBox;
    QCheckBox* AdvanceBox;
    QPushButton* NewQuestionButton;
    QPushButton* RepeatCadenceButton;
    QPushButton* RepeatChordButton;
    // One per answer of the level, in the level's order (the others hidden).
    std::vector<QPushButton*> AnswerButtons;
    QPushButton* HearRightButton;
    QPushButton* HearMineButton;
    QLabel* ResultLine;
    QLabel* ScoreLine;
    QTableWidget* StatisticsTable;
    QPushButton* CopyButton;

    // What the controls do.
    void NewQuestion();
    void RepeatCadence();
    void RepeatChord();
    void AnswerWith(int answer);
    void HearRight();
    void HearMine();
    void LevelChange();
    void CopyStatistics();

    const practice::Session& Session() const { return session_; }
    // True while the answer's auto advance waits to ask the next question.
    bool AdvancePending() const { return advance_->isActive(); }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The controls, made in their order on the screen (which is their Tab order).
    void MakeLevelControls();
    void MakeQuestionButtons();
    void MakeAnswerButtons();
    void MakeResultLines();
    void MakeStatisticsTable();
    void LayOutControls();
    // Enter asks, R and C repeat, the digits answer the degrees.
    void MakeShortcuts();
    // Runs the action through the application's error handling when the button is clicked.
    void OnClicked(QAbstractButton* button, void (PracticeWindow::*action)());
    QPushButton* MakeButton(const QString& text, const QString& tip);
    // The digits answer in the levels of triads only.
    void AnswerDegree(int degree);

    void ShowLevel();
    void ShowResult(const QString& text);
    void ShowStatistics();
    void ShowAnswerStates();
    void Play(std::vector<std::uint8_t> sound);
    void StopSound();
    // The chord of the current question, followed by its resolution once answered if it
    // is a secondary dominant.
    std::vector<std::uint8_t> QuestionChordSound() const;

    const ui::PublishedView& shown_;
    ui::MainWindowRequests& main_;
    QLabel* levelLabel_ = nullptr;
    QGroupBox* answersBox_ = nullptr;
    QLabel* statisticsLabel_ = nullptr;
    practice::Session session_;
    QTimer* advance_;
    // The number of the practice's last sound on the main window's player, 0 once
    // stopped.
    unsigned clip_ = 0;
};

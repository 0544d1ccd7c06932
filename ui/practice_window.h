#pragma once

#include "controls/form.h"
#include "practice/session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include <cstdint>
#include <optional>
#include <vector>

class TForm1;

// The ear-training practice: a chord of the key chosen in the main window sounds after
// a cadence, the student names its function with a button (or a digit), and the answer
// is graded, counted and shown in the main window's chord row. The sound goes through
// the main window's media player, as "Ouvir" does.
//
// Built by the main window on the first click of its button and kept, with its
// statistics, until the program ends; closing it only hides it.
class PracticeWindow : public TForm
{
public:
    // A seed replays a practice (tests); without one the questions are new each time.
    explicit PracticeWindow(TForm1& main, std::optional<std::uint32_t> seed = std::nullopt);
    ~PracticeWindow() override;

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
    void ShowLevel();
    void ShowResult(const QString& text);
    void ShowStatistics();
    void ShowAnswerStates();
    void Play(std::vector<std::uint8_t> sound);
    void StopSound();
    // The chord of the current question, followed by its resolution once answered if it
    // is a secondary dominant.
    std::vector<std::uint8_t> QuestionChordSound() const;

    TForm1& main_;
    practice::Session session_;
    QTimer* advance_;
    // The number of the practice's last sound on the main window's player, 0 once
    // stopped.
    unsigned clip_ = 0;
};

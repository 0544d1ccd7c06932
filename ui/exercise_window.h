// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercises/correction.h"
#include "exercises/editor.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <random>
#include <vector>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class TExerciseStaff;

namespace ui {
class PublishedView;
class MainWindowRequests;
} // namespace ui

// "Exercícios a quatro vozes": a given bass with its degrees, in the main window's key, on
// which the student writes the other three voices by keyboard or mouse, each note heard
// as it is written; "Corrigir" marks each fault on the staff and lists it; "Ver uma
// solução" shows the program's own beside the work; the work is kept, opened and handed
// in through the save dialogs. The exercise model does the work; this window shows it.
class ExerciseWindow : public QWidget
{
public:
    ExerciseWindow(const ui::PublishedView& shown, ui::MainWindowRequests& requests);
    ~ExerciseWindow() override;

    QComboBox* LevelBox;
    QPushButton* NewButton;
    QLabel* TitleLabel;
    TExerciseStaff* Staff;
    QLabel* HelpLabel;
    QLabel* SolutionLabel;
    TExerciseStaff* Solution;
    QLabel* StatusLabel;
    QListWidget* Faults;
    QPushButton* ListenButton;
    QPushButton* CorrectButton;
    QPushButton* SolutionButton;
    QPushButton* UndoButton;
    QPushButton* RedoButton;
    QPushButton* OpenButton;
    QPushButton* SaveButton;
    QPushButton* PdfButton;
    QPushButton* MusicXmlButton;

    // The work being written; null before the first exercise.
    const exercises::Editor* Work() const { return editor_.get(); }
    const std::vector<exercises::Mistake>& Mistakes() const { return mistakes_; }
    // The fault chosen in the list, -1 for none.
    int ChosenMistake() const;

    // A new exercise of the level chosen in the main window's key (asking first when the
    // work written would be lost).
    void NewExercise();
    // Plays the work as written.
    void Listen();
    // Corrects the work: the faults listed, marked on the staff and said to a screen reader.
    void CorrectWork();
    // Shows the program's solution under the work.
    void ShowSolution();
    void Undo();
    void Redo();

    // Through the file dialogs, in the documents folder.
    void Open();
    void Save();
    void ExportPdf();
    void ExportMusicXml();
    // The same without the dialogs: each throws std::runtime_error with a Portuguese
    // message, and writes a file whole or leaves what was there as it was.
    void OpenFile(const QString& path);
    void SaveFile(const QString& path);
    void WritePdf(const QString& path);
    void WriteMusicXml(const QString& path);

    // The name proposed for what is written: "Exercício - Ré Maior".
    QString FileStem() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool HandleKey(QKeyEvent* event);
    void Start(exercises::Work work);
    // Asks before the written work is lost; true to go on.
    bool MayDiscard(const QString& what);
    // After every change of the work: the staff, the buttons, and the old correction
    // and solution put away.
    void Changed();
    void Refresh();
    void Sound(const std::optional<exercises::Note>& note);
    void ChooseMistake(int row);
    void KeyChanged();
    QString SavePath(const QString& title, const QString& filter, const QString& suffix);

    const ui::PublishedView& shown_;
    ui::MainWindowRequests& requests_;
    std::unique_ptr<exercises::Editor> editor_;
    std::vector<exercises::Mistake> mistakes_;
    bool corrected_ = false;
    bool solutionShown_ = false;
    std::mt19937 random_;
    int lastProgression_ = -1;
    QWidget* announcer_;
};

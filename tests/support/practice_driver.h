#pragma once

// Shared by the practice window's tests and its screenshot: opening the window from
// the main one as a user does, finding its answer buttons, and what the result line
// and the chord row should show, worked out from the textbook spellings.
//
// Include it before any other Qt test header (see main_form_driver.h).

#include "support/main_form_driver.h"
#include "support/practice_answers.h"

#include "ui/practice_window.h"

#include <QWindow>

#include <string>
#include <vector>

namespace testsupport {

// Clicks "Treino de ouvido" and waits for the practice window to be on screen.
inline PracticeWindow* OpenPractice()
{
    QTest::mouseClick(Form1->PracticeButton, Qt::LeftButton);
    PracticeWindow* window = ui::ToolWindowsOf(*Form1)->Practice();
    if (!window || !QTest::qWaitForWindowActive(window))
        return nullptr;
    return window;
}

// The answer button that a screen reader names so, if the level shows it.
inline QPushButton* AnswerButton(PracticeWindow* window, std::string_view answer)
{
    for (QPushButton* button : window->AnswerButtons)
        if (button->isVisible() &&
            button->accessibleName() == QString::fromUtf8(answer.data(), answer.size()))
            return button;
    return nullptr;
}

// The answers the level shows, by their buttons' accessible names.
inline std::vector<std::string> AnswersShown(PracticeWindow* window)
{
    std::vector<std::string> answers;
    for (QPushButton* button : window->AnswerButtons)
        if (button->isVisible())
            answers.push_back(button->accessibleName().toStdString());
    return answers;
}

// The question waiting, as its answer's name.
inline std::string AskedAnswer(PracticeWindow* window)
{
    return std::string(window->Session().Current()->AskedAnswer().Text());
}

inline std::string JoinedTones(const Tones& tones)
{
    std::string text;
    for (const std::string& tone : tones)
        text += (text.empty() ? "" : " – ") + tone;
    return text;
}

// The result line for a triad, as a teacher writes it: "Certo! Mi Menor (Em), ii: Mi –
// Sol – Si", "Errado: era Ré Maior (D), V / V: Ré – Fá # – Lá. Você respondeu ii (Ré
// Menor).", then, when the chord row does not show it, "Ré Maior não está na vista
// mostrada do campo harmônico."
inline std::string TriadResult(const KeySpelling& key, std::string_view asked,
                               std::string_view given, bool shown)
{
    const SpeltChord chord = AnswerChordSpelt(key, asked);
    const std::string_view kind = chord.name.ends_with(" Menor")  ? "m"
                                  : chord.name.ends_with(" Dim.") ? "°"
                                                                  : "";
    const std::string named = chord.name + " (" + CifraLetter(chord.tones[0]) + std::string(kind) +
                              "), " + std::string(asked) + ": " + JoinedTones(chord.tones);
    std::string text = asked == given
                           ? "Certo! " + named
                           : "Errado: era " + named + ". Você respondeu " + std::string(given) +
                                 " (" + AnswerChordSpelt(key, given).name + ").";
    if (!shown)
        text += (asked == given ? ". " : " ") + chord.name +
                " não está na vista mostrada do campo harmônico.";
    return text;
}

// The chord row's columns that are marked.
inline std::vector<int> MarkedColumns()
{
    std::vector<int> columns;
    for (int col = 0; col < harmony::HarmonicColCount; ++col)
        if (Form1->StringGrid1->CellMarked(col, harmony::ChordRow))
            columns.push_back(col);
    return columns;
}

// The columns of a key's chord row in a view that show a chord name.
inline std::vector<int> ColumnsNamed(const KeySpelling& key, bool dominants,
                                     const std::string& name)
{
    const Row row = ChordRow(key, dominants);
    std::vector<int> columns;
    for (int col = 0; col < harmony::HarmonicColCount; ++col)
        if (row[static_cast<std::size_t>(col)] == name)
            columns.push_back(col);
    return columns;
}

} // namespace testsupport

// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
// Takes the README's pictures of the exercises: opens the window from the main one by its
// shortcut, opens a teacher's exercise in Dó Maior, writes the voices by keys with two
// faults (parallel fifths between the tenor and the bass, the leading tone leaping up a fourth
// in the soprano), corrects, chooses the first fault in the list, and saves the window as it
// then stands and the PDF for the teacher.
//
//   exercise_screenshot WINDOW.png PAGE.pdf

#include "support/main_form_driver.h"

#include "ui/exercise_staff.h"
#include "ui/exercise_window.h"

#include <QListWidget>
#include <QTemporaryDir>

#include <cstdio>

namespace {

int exitCode = 1;

void Take(const QString& picture, const QString& pdf)
{
    using namespace testsupport;
    Form1->activateWindow();
    if (!QTest::qWaitForWindowActive(Form1)) {
        std::fprintf(stderr, "a janela principal não ficou ativa\n");
        return;
    }
    TypeKey(QStringLiteral("Dó"));
    QTest::keyClick(Form1, Qt::Key_E, Qt::ControlModifier);
    if (!QTest::qWaitFor([] { return ui::ToolWindowsOf(*Form1)->Exercises() != nullptr; })) {
        std::fprintf(stderr, "os exercícios não abriram\n");
        return;
    }
    ExerciseWindow* window = ui::ToolWindowsOf(*Form1)->Exercises();
    if (!QTest::qWaitForWindowExposed(window)) {
        std::fprintf(stderr, "os exercícios não apareceram\n");
        return;
    }
    QTemporaryDir folder;
    const QString exercise = folder.filePath(QStringLiteral("cadência.tonivel"));
    {
        QFile file(exercise);
        file.open(QIODevice::WriteOnly);
        file.write("tonivel-exercicio 1\ntítulo: Cadência perfeita com IV\n"
                   "tonalidade: Dó Maior\ngraus: I IV V I\nbaixo: Dó3 Fá3 Sol3 Dó3\n");
    }
    window->OpenFile(exercise);
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys{
        {Qt::Key_G, {}}, {Qt::Key_Tab, {}},        {Qt::Key_E, {}}, {Qt::Key_Tab, {}},
        {Qt::Key_C, {}}, {Qt::Key_Right, {}},      {Qt::Key_C, {}}, {Qt::Key_Backtab, shift},
        {Qt::Key_F, {}}, {Qt::Key_Backtab, shift}, {Qt::Key_A, {}}, {Qt::Key_Right, {}},
        {Qt::Key_B, {}}, {Qt::Key_Tab, {}},        {Qt::Key_D, {}}, {Qt::Key_Tab, {}},
        {Qt::Key_D, {}}, {Qt::Key_Right, {}},      {Qt::Key_C, {}}, {Qt::Key_Backtab, shift},
        {Qt::Key_E, {}}, {Qt::Key_Backtab, shift}, {Qt::Key_E, {}},
    };
    for (const auto& [key, modifiers] : keys)
        QTest::keyClick(window->Staff, key, modifiers);
    window->CorrectWork();
    window->Faults->setCurrentRow(0);
    window->Staff->setFocus();
    QTest::qWait(300);
    if (window->Faults->count() != 2) {
        std::fprintf(stderr, "a correção achou %d erros, não 2\n", window->Faults->count());
        return;
    }
    if (!window->grab().save(picture)) {
        std::fprintf(stderr, "não foi possível salvar %s\n", qPrintable(picture));
        return;
    }
    window->WritePdf(pdf);
    exitCode = 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "uso: exercise_screenshot JANELA.png FOLHA.pdf\n");
        return 2;
    }
    const QString picture = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[1]));
    const QString pdf = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[2]));
    Application->Initialize();
    if (!QDir::setCurrent(QStringLiteral(TONIVEL_PROGRAM_DIR)))
        return 1;
    {
        std::unique_ptr<TForm1> form;
        if (!testsupport::ShowMainWindow(form, testsupport::OfflineEngine()))
            return 1;
        // QTest's waits handle the events meanwhile.
        Take(picture, pdf);
    }
    Application->Finalize();
    return exitCode;
}

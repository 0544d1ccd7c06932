// Takes the README's picture of the practice: under an X server (scripts/
// screenshot-practice.sh runs it on a virtual one), chooses Ré Maior in the main window,
// opens the practice at level 3, asks until the chord is ii, answers IV with a click,
// and saves both windows as they then stand: the result line, the compare buttons and
// the mark in the chord row.
//
//   practice_screenshot OUTPUT.png

#include "support/practice_driver.h"
#include "ui/tool_windows.h"

#include <QDir>
#include <QScreen>
#include <QTimer>

#include <cstdio>

namespace {

int exitCode = 1;

void Take(const QString& output)
{
    using namespace testsupport;
    // No window manager activates the window on a bare X server.
    Form1->activateWindow();
    if (!QTest::qWaitForWindowActive(Form1)) {
        std::fprintf(stderr, "a janela principal não ficou ativa\n");
        return;
    }
    TypeKey(QStringLiteral("Ré"));
    PracticeWindow* window = OpenPractice();
    if (!window) {
        std::fprintf(stderr, "o treino de ouvido não abriu\n");
        return;
    }
    QTest::mouseClick(window->LevelList, Qt::LeftButton);
    window->LevelList->hidePopup();
    window->LevelList->setCurrentIndex(2);
    QTest::qWait(200);
    bool asked = false;
    for (int i = 0; i < 60 && !asked; ++i) {
        QTest::mouseClick(window->NewQuestionButton, Qt::LeftButton);
        asked = AskedAnswer(window) == "ii";
    }
    if (!asked) {
        std::fprintf(stderr, "nenhuma pergunta de ii\n");
        return;
    }
    QTest::mouseClick(AnswerButton(window, "IV"), Qt::LeftButton);
    QTest::qWait(800);

    // Both windows and a margin around them, from the screen itself.
    const QRect both =
        Form1->frameGeometry().united(window->frameGeometry()).adjusted(-8, -8, 8, 8);
    const QPixmap picture =
        Form1->screen()->grabWindow(0, both.x(), both.y(), both.width(), both.height());
    if (picture.save(output)) {
        std::printf("Salvo em %s\n", qPrintable(output));
        exitCode = 0;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: %s SAIDA.png\n", argv[0]);
        return 2;
    }
    const QString output = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[1]));
    if (!QDir::setCurrent(QStringLiteral(TONIVEL_PROGRAM_DIR)))
        return 1;
    Application->Initialize();
    ui::CreateProgramWindows();
    QTimer::singleShot(0, [output] {
        Take(output);
        Form1->close();
    });
    Application->Run();
    return exitCode;
}

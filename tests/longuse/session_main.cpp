// One short session of the program as a user has it, for leak checkers: the
// program's own start, a key chosen by typing, Play, and the window closed, which
// ends the message loop and tears everything down as at the program's end.

#include "support/main_form_driver.h"
#include "ui/tool_windows.h"

#include <QDir>
#include <QTimer>
#include <QToolButton>

#include <cstdio>

namespace {

bool passed = true;

void Expect(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "FAIL: %s\n", what);
        passed = false;
    }
}

void Session()
{
    using player::TMediaPlayer;
    Expect(QTest::qWaitForWindowActive(Form1), "the window becomes active");
    testsupport::TypeKey(QStringLiteral("Ré"));
    Expect(Form1->MediaPlayer1->Mode() == TMediaPlayer::State::Open, "the key's recording opens");
    QTest::mouseClick(Form1->MediaPlayer1->PlayButton(), Qt::LeftButton);
    Expect(Form1->MediaPlayer1->Mode() == TMediaPlayer::State::Playing, "Play plays");
    Expect(QTest::qWaitFor([] { return Form1->MediaPlayer1->Engine()->LastPlayback().sounded; },
                           60000),
           "the recording sounds");
    Form1->close();
}

} // namespace

int main()
{
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER")) {
        std::puts("SKIP: PULSE_SERVER is not set: run through scripts/test.sh or "
                  "scripts/valgrind.sh, which start a private sound server");
        return 77;
    }
    // Where the program is started from: the folder of its recordings.
    if (!QDir::setCurrent(QStringLiteral(TONIVEL_PROGRAM_DIR)))
        return 1;
    Application->Initialize();
    ui::CreateProgramWindows();
    QTimer::singleShot(0, Session);
    const int exitCode = Application->Run();
    Expect(Form1 == nullptr, "the window is gone");
    std::puts(passed && exitCode == 0 ? "PASS: start, key choice, Play, close" : "FAIL");
    return passed && exitCode == 0 ? 0 : 1;
}

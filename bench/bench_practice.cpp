// How quickly the ear-training practice answers a student, on the real audio path: run
// by scripts/bench.sh in Release, in the program folder beside the recordings, with a
// private sound server's null sink. Medians of --runs N presses each.
//
//   tonivel_practice_bench [--runs N]

#include "bench/bench_support.h"
#include "controls/application.h"
#include "harmony/notes.h"
#include "ui/main_form.h"
#include "ui/practice_window.h"
#include "ui/tool_windows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using bench::Clock;
using bench::Milliseconds;
using bench::PrintRow;
using bench::PrintTableHeader;
using bench::Summarise;
using bench::Summary;
using bench::WaitFor;

// The label column of this benchmark's table.
constexpr int LabelWidth = 60;

void Pause(int ms)
{
    WaitFor([] { return false; }, ms);
}

// Notes when a widget is next painted.
class PaintWatch : public QObject
{
public:
    explicit PaintWatch(QWidget* widget) { widget->installEventFilter(this); }
    std::optional<Clock::time_point> paintedAt;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !paintedAt)
            paintedAt = Clock::now();
        return false;
    }
};

enum class Output
{
    Warm, // the audio output still open from the last sound, as within its grace time
    Cold, // the output closed, as after a pause
};

// From a press to the first rendered block in which the press's sound sounds.
std::optional<double> PressToFirstSound(TForm1& form, QAbstractButton* button, Output output)
{
    const auto engine = form.MediaPlayer1->Engine();
    engine->Stop();
    Pause(150);
    if (output == Output::Warm) {
        engine->OpenOutput();
        WaitFor([&] { return engine->OutputOpen(); }, 5000);
    } else {
        engine->CloseIdleOutput();
    }
    const Clock::time_point start = Clock::now();
    button->click();
    if (!WaitFor(
            [&] {
                const audio::PlaybackTimes times = engine->LastPlayback();
                return times.sounded && times.firstSound >= start;
            },
            5000))
        return std::nullopt;
    return Milliseconds(engine->LastPlayback().firstSound - start);
}

int Report(int runs)
{
    std::printf("Tonivel practice benchmark (medians; Release; sound server: %s)\n\n",
                std::getenv("PULSE_SERVER") ? std::getenv("PULSE_SERVER") : "default");

    // Start-up: the main window alone, as the program builds it.
    Application->Initialize();
    const Clock::time_point created = Clock::now();
    ui::CreateProgramWindows();
    TForm1* form = Form1;
    const double createMs = Milliseconds(Clock::now() - created);
    const bool practiceAtStart = ui::ToolWindowsOf(*form)->Practice() != nullptr;
    const auto objectsAtStart = form->findChildren<QObject*>().size();
    const auto windowsAtStart = QApplication::topLevelWidgets().size();
    form->show();
    WaitFor([&] { return form->isVisible(); }, 5000);

    form->ComboBox1->SetItemIndex(2); // Ré Maior
    form->ComboBox1Change();
    const Clock::time_point opening = Clock::now();
    form->PracticeButton->click();
    PracticeWindow* window = ui::ToolWindowsOf(*form)->Practice();
    const double openMs = Milliseconds(Clock::now() - opening);
    WaitFor([&] { return window->isVisible(); }, 5000);
    const auto windowsAfter = QApplication::topLevelWidgets().size();
    // A first sound opens the engine and its soundfont; then the timings are its own.
    window->NewQuestionButton->click();
    if (!WaitFor([&] { return form->MediaPlayer1->Engine()->LastPlayback().sounded; }, 10000)) {
        std::fprintf(stderr, "the practice makes no sound\n");
        return 1;
    }
    Pause(2500); // the null sink takes a first block of about two seconds

    std::vector<double> repeatWarm, repeatCold, questionWarm, questionCold, answerShown,
        answerHandled;
    for (int i = 0; i < runs; ++i) {
        for (Output output : {Output::Warm, Output::Cold}) {
            const auto question = PressToFirstSound(*form, window->NewQuestionButton, output);
            const auto repeat = PressToFirstSound(*form, window->RepeatChordButton, output);
            if (!question || !repeat) {
                std::fprintf(stderr, "a press made no sound\n");
                return 1;
            }
            (output == Output::Warm ? questionWarm : questionCold).push_back(*question);
            (output == Output::Warm ? repeatWarm : repeatCold).push_back(*repeat);
        }

        // An answer: from the click to the result line and the chord row painted. Level 1
        // always has its chord in the row showing, so the mark always changes.
        Pause(100);
        QPushButton* answer = window->AnswerButtons[static_cast<std::size_t>(i % 3)];
        PaintWatch result(window->ResultLine);
        PaintWatch row(form->StringGrid1->viewport());
        const Clock::time_point start = Clock::now();
        answer->click();
        answerHandled.push_back(Milliseconds(Clock::now() - start));
        if (!WaitFor([&] { return result.paintedAt && row.paintedAt; }, 2000)) {
            std::fprintf(stderr, "the answer was not painted\n");
            return 1;
        }
        answerShown.push_back(Milliseconds(std::max(*result.paintedAt, *row.paintedAt) - start));
    }

    PrintTableHeader(LabelWidth);
    PrintRow(LabelWidth, "\"Repetir acorde\" to first sound rendered, output open",
             Summarise(repeatWarm), "ms", "<= 30 ms");
    PrintRow(LabelWidth, "\"Repetir acorde\" to first sound rendered, output closed",
             Summarise(repeatCold), "ms", "");
    PrintRow(LabelWidth, "\"Nova pergunta\" to the cadence's first sound, output open",
             Summarise(questionWarm), "ms", "<= 30 ms");
    PrintRow(LabelWidth, "\"Nova pergunta\" to the cadence's first sound, output closed",
             Summarise(questionCold), "ms", "");
    PrintRow(LabelWidth, "answer click to its handler's end", Summarise(answerHandled), "ms", "");
    PrintRow(LabelWidth, "answer click to result line and chord row painted",
             Summarise(answerShown), "ms", "<= 16 ms");
    PrintRow(LabelWidth, "main window built (start-up)", Summary{createMs, createMs, createMs, 1},
             "ms", "");
    std::printf("  start-up: practice window %s, %lld objects in the main window, %lld top-level "
                "windows (%lld once the practice is open)\n",
                practiceAtStart ? "BUILT" : "not built", static_cast<long long>(objectsAtStart),
                static_cast<long long>(windowsAtStart), static_cast<long long>(windowsAfter));
    PrintRow(LabelWidth, "first \"Treino de ouvido\": practice window built and shown",
             Summary{openMs, openMs, openMs, 1}, "ms", "");
    Application->Finalize();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int runs = 15;
    for (int i = 1; i + 1 < argc; i += 2)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
    return Report(runs);
}

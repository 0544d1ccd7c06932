// Speed of the staff window and the handout, in Release (scripts/bench.sh): the window's
// first show in a fresh process (the music font loaded with it), a redraw after a key
// change, and the PDF export of a key with its recordings attached. It runs in the
// program folder, beside the recordings. The key is set as the key list sets it, with no
// recording opened, so no sound server is needed.
//
//   tonivel_bench_staff [--runs N]      the report
//   tonivel_bench_staff first-show      one first show in this fresh process, in ms

#include "bench/bench_support.h"
#include "controls/application.h"
#include "harmony/harmonic_field.h"
#include "harmony/notes.h"
#include "ui/main_form.h"
#include "ui/staff_painter.h"
#include "ui/staff_view.h"
#include "ui/staff_window.h"
#include "ui/tool_windows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPixmap>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using bench::Milliseconds;
using bench::Summarise;

// The label column of this benchmark's table.
constexpr int LabelWidth = 52;

void Row(const char* what, const std::vector<double>& values, const char* target)
{
    bench::PrintRow(LabelWidth, what, Summarise(values), "ms", target);
}

// The key chosen as the key list chooses it, the row filled, the view published.
void ChooseKey(TForm1& form, int listPosition)
{
    harmony::ChooseKey(listPosition);
    harmony::FillHarmonicRow(*form.StringGrid1);
    form.PublishView();
}

int FirstShow()
{
    Application->Initialize();
    {
        TForm1 form;
        Form1 = &form;
        new ui::ToolWindows(form);
        form.show();
        QCoreApplication::processEvents();
        ChooseKey(form, 2);
        QElapsedTimer timer;
        timer.start();
        ui::ToolWindowsOf(form)->OpenStaff();
        QCoreApplication::processEvents();
        // Drawn into a picture: a paint that does happen, whatever the platform exposes.
        (void)ui::ToolWindowsOf(form)->Staff()->Staff->grab();
        const double ms = Milliseconds(timer);
        std::printf("%.3f %s\n", ms, ui::MusicFontLoaded() ? "font-loaded" : "NO-FONT");
        Form1 = nullptr;
    }
    Application->Finalize();
    return 0;
}

int Report(const char* self, int runs)
{
    std::vector<double> firstShows;
    for (int i = 0; i < runs; ++i) {
        const std::string command = std::string("'") + self + "' first-show";
        FILE* pipe = popen(command.c_str(), "r");
        double ms = -1;
        if (pipe) {
            if (std::fscanf(pipe, "%lf", &ms) != 1)
                ms = -1;
            pclose(pipe);
        }
        if (ms < 0) {
            std::fprintf(stderr, "first-show run failed\n");
            return 1;
        }
        firstShows.push_back(ms);
    }

    Application->Initialize();
    std::vector<double> redraws, exports;
    {
        TForm1 form;
        Form1 = &form;
        new ui::ToolWindows(form);
        form.show();
        ChooseKey(form, 0);
        ui::ToolWindowsOf(form)->OpenStaff();
        StaffWindow* window = ui::ToolWindowsOf(form)->Staff();
        QCoreApplication::processEvents();
        (void)window->Staff->grab();
        for (int round = 0; round < runs; ++round)
            for (int key = 0; key < harmony::KeyCount; ++key) {
                QElapsedTimer timer;
                timer.start();
                ChooseKey(form, key);
                (void)window->Staff->grab();
                redraws.push_back(Milliseconds(timer));
            }
        const QString path = QDir::temp().filePath(QStringLiteral("tonivel-bench-handout.pdf"));
        for (int round = 0; round < std::max(1, runs / 3); ++round)
            for (int key = 0; key < harmony::KeyCount; ++key) {
                ChooseKey(form, key);
                QElapsedTimer timer;
                timer.start();
                window->WritePdf(path);
                exports.push_back(Milliseconds(timer));
            }
        QFile::remove(path);
        Form1 = nullptr;
    }
    Application->Finalize();

    bench::PrintTableHeader(LabelWidth);
    Row("staff window first show, font load included (fresh)", firstShows, "<= 100 ms");
    Row("redraw after a key change (layout and paint)", redraws, "<= 8 ms");
    Row("PDF export of one key, recordings attached", exports, "<= 300 ms");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 2 && std::strcmp(argv[1], "first-show") == 0)
        return FirstShow();
    int runs = 10;
    if (argc == 3 && std::strcmp(argv[1], "--runs") == 0)
        runs = std::max(1, std::atoi(argv[2]));
    return Report(argv[0], runs);
}

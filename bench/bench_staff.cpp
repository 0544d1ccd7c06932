// Speed of the staff window and the handout, in Release (scripts/bench.sh): the window's
// first show in a fresh process (the music font loaded with it), a redraw after a key
// change, and the PDF export of a key with its recordings attached. It runs in the
// program folder, beside the recordings. The key is set as the key list sets it, with no
// recording opened, so no sound server is needed. Last, on an 8K screen (7680 x 4320),
// the window made as large as the screen and then far larger, as a display without a
// window manager lets any client size it: a redraw's time and the process's peak
// resident memory, each size in a fresh process; the window stays within the screen.
//
//   tonivel_bench_staff [--runs N]      the report
//   tonivel_bench_staff first-show      one first show in this fresh process, in ms
//   tonivel_bench_staff huge W H N      N redraws of a window sized W x H: their times
//                                       in ms, then the peak resident memory in MB and
//                                       the size the window took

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
#include <QWidget>
#include <QWindow>

#include <fstream>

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

// The process's peak resident memory, in MB.
double PeakResidentMb()
{
    std::ifstream status("/proc/self/status");
    std::string word;
    while (status >> word)
        if (word == "VmHWM:") {
            double kb = 0;
            status >> kb;
            return kb / 1024;
        }
    return -1;
}

int Huge(int width, int height, int runs)
{
    Application->Initialize();
    {
        TForm1 form;
        Form1 = &form;
        new ui::ToolWindows(form);
        form.show();
        ChooseKey(form, 7);
        ui::ToolWindowsOf(form)->OpenStaff();
        StaffWindow* window = ui::ToolWindowsOf(form)->Staff();
        QCoreApplication::processEvents();
        // As another client sizes it: through the platform's window, past the widget's
        // own limits.
        window->windowHandle()->resize(width, height);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        for (int i = 0; i < runs; ++i) {
            QElapsedTimer timer;
            timer.start();
            ChooseKey(form, i % harmony::KeyCount);
            window->Staff->repaint();
            std::printf("%.3f ", Milliseconds(timer));
        }
        std::printf("\n%.1f %dx%d\n", PeakResidentMb(), window->width(), window->height());
        Form1 = nullptr;
    }
    Application->Finalize();
    return 0;
}

// Runs `huge` in a fresh process, on an offscreen screen of 7680 x 4320 (an 8K display):
// the redraws' times and the peak memory.
bool HugeRun(const char* self, int width, int height, int runs, std::vector<double>& redraws,
             double& peakMb)
{
    const QString config = QDir::temp().filePath(QStringLiteral("tonivel-bench-8k.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(R"({"screens": [{"name": "8K", "x": 0, "y": 0, "width": 7680, )"
                   R"("height": 4320, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") < 0)
        return false;
    file.close();
    const std::string command = "QT_QPA_PLATFORM=offscreen:configfile='" + config.toStdString() +
                                "' '" + self + "' huge " + std::to_string(width) + " " +
                                std::to_string(height) + " " + std::to_string(runs);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return false;
    bool ok = true;
    for (int i = 0; i < runs && ok; ++i) {
        double ms = 0;
        ok = std::fscanf(pipe, "%lf", &ms) == 1;
        redraws.push_back(ms);
    }
    char size[32] = {};
    ok = ok && std::fscanf(pipe, "%lf %31s", &peakMb, size) == 2;
    const bool ended = pclose(pipe) == 0;
    QFile::remove(config);
    if (ok)
        std::fprintf(stderr, "a %dx%d window asked for is %s\n", width, height, size);
    return ended && ok;
}

// The staff window's first show, each in a fresh process; empty if one failed.
std::vector<double> FirstShows(const char* self, int runs)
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
            return {};
        }
        firstShows.push_back(ms);
    }
    return firstShows;
}

// The staff redrawn after each key change, and the handout of each key written.
void RedrawsAndExports(int runs, std::vector<double>& redraws, std::vector<double>& exports)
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

// The redraw and the peak memory of windows far larger than any screen, each in a
// fresh process.
bool HugeWindowRows(const char* self, int runs)
{
    for (const auto& [width, height] : {std::pair{7680, 4320}, std::pair{16000, 12000}}) {
        std::vector<double> redraws;
        double peakMb = 0;
        if (!HugeRun(self, width, height, std::max(3, runs / 2), redraws, peakMb)) {
            std::fprintf(stderr, "huge window run failed\n");
            return false;
        }
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        Row(("redraw after a key change, " + size + " asked for").c_str(), redraws, "<= 100 ms");
        bench::PrintRow(LabelWidth, "peak memory, " + size + " asked for", Summarise({peakMb}),
                        "MB", "<= 200 MB");
    }
    return true;
}

int Report(const char* self, int runs)
{
    const std::vector<double> firstShows = FirstShows(self, runs);
    if (firstShows.empty())
        return 1;
    Application->Initialize();
    std::vector<double> redraws, exports;
    RedrawsAndExports(runs, redraws, exports);
    Application->Finalize();

    bench::PrintTableHeader(LabelWidth);
    Row("staff window first show, font load included (fresh)", firstShows, "<= 100 ms");
    Row("redraw after a key change (layout and paint)", redraws, "<= 8 ms");
    Row("PDF export of one key, recordings attached", exports, "<= 300 ms");
    return HugeWindowRows(self, runs) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 2 && std::strcmp(argv[1], "first-show") == 0)
        return FirstShow();
    if (argc == 5 && std::strcmp(argv[1], "huge") == 0)
        return Huge(std::atoi(argv[2]), std::atoi(argv[3]), std::max(1, std::atoi(argv[4])));
    int runs = 10;
    if (argc == 3 && std::strcmp(argv[1], "--runs") == 0)
        runs = std::max(1, std::atoi(argv[2]));
    return Report(argv[0], runs);
}

// A program that plays a recording when told and ends, when told, as the program does:
// the player goes with its window, the message loop ends and main returns. For the
// tests and the benchmark of closing while the sound server is frozen.
//
//   play_until_closed FILE    opens FILE and prints "open" once the output's first
//                             check has ended; then, line by line on its standard
//                             input: "play" presses Play and prints "playing";
//                             "play and sound" prints it once the playback sounds;
//                             "close" closes the player and ends the program.

#include "player/media_player.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

void Say(const char* what)
{
    std::printf("%s\n", what);
    std::fflush(stdout);
}

// Calls then() on the event loop once done() holds, looking every few milliseconds.
void When(QObject* context, std::function<bool()> done, std::function<void()> then)
{
    auto* timer = new QTimer(context);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, context, [timer, done, then] {
        if (done()) {
            timer->stop();
            timer->deleteLater();
            then();
        }
    });
    timer->start();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "uso: %s ARQUIVO\n", argv[0]);
        return 2;
    }
    auto player = std::make_unique<player::TMediaPlayer>();
    try {
        player->FileName = QString::fromLocal8Bit(argv[1]);
        player->Open();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    // The first Open's check closes its output again on the output's worker.
    When(
        &app, [&] { return !player->Engine()->OutputOpening() && !player->Engine()->OutputOpen(); },
        [] { Say("open"); });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[64];
        const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            player.reset();
            app.quit();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            if (line == "play" || line == "play and sound") {
                try {
                    player->PlayClick();
                } catch (const std::exception& error) {
                    std::fprintf(stderr, "%s\n", error.what());
                }
                if (line == "play")
                    Say("playing");
                else
                    When(
                        &app, [&] { return player->Engine()->LastPlayback().sounded; },
                        [] { Say("playing"); });
            } else {
                input.setEnabled(false);
                player.reset(); // the window closes
                app.quit();
                return;
            }
        }
    });
    return app.exec();
}

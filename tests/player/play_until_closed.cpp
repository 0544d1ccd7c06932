// A program that plays a recording until it is told to close, and then ends as the
// program does: the player goes with its window, the message loop ends and main
// returns. For the test and the benchmark of closing while the sound server is frozen.
//
//   play_until_closed FILE    prints "playing" once Play has been pressed; a line on
//                             its standard input closes it.

#include "player/media_player.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <memory>
#include <unistd.h>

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
        player->PlayClick();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    std::printf("playing\n");
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        input.setEnabled(false);
        player.reset(); // the window closes
        app.quit();
    });
    return app.exec();
}

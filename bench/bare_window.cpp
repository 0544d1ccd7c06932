// A bare Qt Widgets window of the program's size with the same kinds of widgets, for
// the start-up comparison of scripts/bench.sh: it links Qt alone.

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

// Builds the whole window in one pass, shows it and runs the event loop until it is closed. The
// widgets do nothing when used; they are there to be created, styled and painted.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Style and font are set before any widget exists, so that each is built with them and none
    // has to be restyled.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(11);
    QApplication::setFont(font);

    // Declared after the application, so destroyed before it, as Qt requires; it deletes its child
    // widgets itself.
    QWidget window;
    window.setWindowTitle(QStringLiteral("Janela simples"));
    window.setFixedSize(981, 277);
    auto* grid1 = new QTableWidget(2, 9, &window);
    grid1->setGeometry(8, 160, 965, 53);
    auto* grid2 = new QTableWidget(1, 5, &window);
    grid2->setGeometry(456, 64, 329, 28);
    auto* combo = new QComboBox(&window);
    combo->setGeometry(72, 16, 185, 21);
    for (int i = 0; i < 15; ++i) {
        combo->addItem(QStringLiteral("Tonalidade %1").arg(i));
    }
    auto* play = new QToolButton(&window);
    play->setGeometry(280, 8, 29, 30);
    play->setIcon(window.style()->standardIcon(QStyle::SP_MediaPlay));
    for (int i = 0; i < 6; ++i) {
        auto* label = new QLabel(QStringLiteral("Rótulo número %1").arg(i), &window);
        // Left edges run from 88 to 588 in steps of 100, all in one row.
        label->move(88 + 100 * i, 232);
    }
    auto* group = new QGroupBox(QStringLiteral("Transformações"), &window);
    group->setGeometry(328, 16, 473, 129);
    auto* layout = new QVBoxLayout(group);
    for (int i = 0; i < 4; ++i) {
        layout->addWidget(new QRadioButton(QStringLiteral("Item %1").arg(i), group));
    }
    window.show();
    return app.exec();
}

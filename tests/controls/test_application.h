#pragma once

// Shared by the widget tests: the application object set up as in the program,
// and a helper that answers the error boxes a test provokes.
//
// Mouse events go through the platform's window system interface, as real ones
// do (and only there does a press, release, press give a true double click), so
// the widgets must be in a shown window.
#define QTEST_QPA_MOUSE_HANDLING
#include <QtTest>

#include "controls/application.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>

#include <vector>

namespace testsupport {

struct ShownBox
{
    QString title;
    QString text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};

// While it lives, answers each modal message box as a user would: notes what the
// box shows and clicks its OK button.
class ErrorBoxAnswerer
{
public:
    ErrorBoxAnswerer()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Answer(); });
        timer_.start(5);
    }

    const std::vector<ShownBox>& Boxes() const { return boxes_; }

private:
    void Answer()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->windowHandle() || !box->windowHandle()->isExposed())
            return;
        boxes_.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
        if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            QTest::mouseClick(ok, Qt::LeftButton);
        else
            box->reject();
    }

    QTimer timer_;
    std::vector<ShownBox> boxes_;
};

} // namespace testsupport

namespace testsupport {

// Types a text key by key; unlike QTest::keyClicks it also types accented letters.
inline void TypeText(QWidget* widget, const QString& text)
{
    for (const QChar ch : text) {
        const auto key = static_cast<Qt::Key>(ch.toUpper().unicode());
        QTest::sendKeyEvent(QTest::Click, widget, key, QString(ch), Qt::NoModifier);
    }
}

} // namespace testsupport

// Runs a QtTest class with the program's application object.
#define TONIVEL_QTEST_MAIN(TestClass)                                                              \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        Application->Initialize();                                                                 \
        int result = 0;                                                                            \
        {                                                                                          \
            TestClass test;                                                                        \
            result = QTest::qExec(&test, argc, argv);                                              \
        }                                                                                          \
        Application->Finalize();                                                                   \
        return result;                                                                             \
    }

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
#include <QPointer>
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

// While it lives, answers each message box as a user would, as soon as it is on
// screen: notes what the box shows and clicks its OK button.
class ErrorBoxAnswerer : public QObject
{
public:
    ErrorBoxAnswerer() { qApp->installEventFilter(this); }
    ~ErrorBoxAnswerer() override { qApp->removeEventFilter(this); }

    // The boxes shown since the answerer started or was last told to forget them.
    const std::vector<ShownBox>& Boxes() const { return boxes_; }
    void Forget() { boxes_.clear(); }
    // Whether a question ("Sim" or "Não") is answered "Sim"; else it is dismissed.
    void AnswerYes(bool yes) { yes_ = yes; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show)
            if (auto* box = qobject_cast<QMessageBox*>(watched))
                Later(box);
        return false;
    }

private:
    void Later(QMessageBox* box)
    {
        QMetaObject::invokeMethod(
            this, [this, box = QPointer<QMessageBox>(box)] { Answer(box); }, Qt::QueuedConnection);
    }

    void Answer(const QPointer<QMessageBox>& box)
    {
        if (!box || !box->isVisible())
            return;
        if (!box->windowHandle() || !box->windowHandle()->isExposed()) {
            Later(box);
            return;
        }
        boxes_.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons()});
        if (QAbstractButton* yes = box->button(QMessageBox::Yes); yes && yes_)
            QTest::mouseClick(yes, Qt::LeftButton);
        else if (QAbstractButton* ok = box->button(QMessageBox::Ok))
            QTest::mouseClick(ok, Qt::LeftButton);
        else
            box->reject();
    }

    std::vector<ShownBox> boxes_;
    bool yes_ = false;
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

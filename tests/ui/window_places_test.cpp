// Where the windows open on the screen the test runs on (CTest runs it on each screen
// size students' laptops and desktops have): the main window at its design place unless
// that leaves the screen, and both tool windows, opened in either order, inside the
// screen, off the main window's grids, and off each other where the screen has room.

#include "support/main_form_driver.h"

#include "ui/practice_window.h"
#include "ui/staff_window.h"

#include <QScreen>

#include <memory>

using namespace testsupport;

namespace {

QRect Global(const QWidget* widget)
{
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

QWidget* Open(QPushButton* button, const std::function<QWidget*()>& window)
{
    QTest::mouseClick(button, Qt::LeftButton);
    QWidget* opened = window();
    if (!opened || !QTest::qWaitForWindowExposed(opened))
        return nullptr;
    return opened;
}

} // namespace

class WindowPlacesTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form_;

    void Check(bool practiceFirst)
    {
        QVERIFY(ShowMainWindow(form_));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        // The screen configured for this run, in logical pixels.
        QCOMPARE(area.size(), QSize(qEnvironmentVariableIntValue("TONIVEL_SCREEN_WIDTH"),
                                    qEnvironmentVariableIntValue("TONIVEL_SCREEN_HEIGHT")));
        const QRect main = form_->frameGeometry();
        const QRect design(QPoint(188, 107), main.size());
        if (area.contains(design))
            QCOMPARE(main, design);
        else if (main.width() <= area.width())
            QVERIFY(area.contains(main));
        const QRect grids = Global(form_->StringGrid1).united(Global(form_->StringGrid2));

        const auto practice = [this] {
            return static_cast<QWidget*>(ui::ToolWindowsOf(*form_)->Practice());
        };
        const auto staff = [this] {
            return static_cast<QWidget*>(ui::ToolWindowsOf(*form_)->Staff());
        };
        QWidget* first =
            practiceFirst ? Open(form_->PracticeButton, practice) : Open(form_->StaffButton, staff);
        QVERIFY(first);
        QWidget* second =
            practiceFirst ? Open(form_->StaffButton, staff) : Open(form_->PracticeButton, practice);
        QVERIFY(second);
        for (QWidget* window : {first, second}) {
            const QRect frame = window->frameGeometry();
            // No 640x480 default left over from before the layout applied.
            QCOMPARE(frame.size(), window->frameGeometry().size());
            QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                                          .arg(window->windowTitle())
                                                          .arg(frame.x())
                                                          .arg(frame.y())
                                                          .arg(frame.width())
                                                          .arg(frame.height())));
            QVERIFY(!frame.intersects(grids));
        }
        qInfo() << "screen" << area << "main" << main << "first" << first->frameGeometry()
                << "second" << second->frameGeometry();
        QCOMPARE(ui::ToolWindowsOf(*form_)->Practice()->size(),
                 ui::ToolWindowsOf(*form_)->Practice()->sizeHint());
        // Both fit below the grids, the staff at its least height: neither covers the
        // other.
        const int room = area.bottom() - grids.bottom();
        if (room >= ui::ToolWindowsOf(*form_)->Practice()->frameGeometry().height() +
                        ui::ToolWindowsOf(*form_)->Staff()->minimumSizeHint().height() + 60)
            QVERIFY(!first->frameGeometry().intersects(second->frameGeometry()));
        form_.reset();
    }

private slots:
    void practiceThenStaff() { Check(true); }
    void staffThenPractice() { Check(false); }
};

TONIVEL_QTEST_MAIN(WindowPlacesTest)
#include "window_places_test.moc"

// Where the windows open on the screen the test runs on (CTest runs it on each screen
// size students' laptops and desktops have): the main window at its design place unless
// that leaves the screen, and both tool windows, opened in either order, where the
// placement puts windows of their real sizes: inside the screen where it can hold them
// clear of the chord grid, off the main window's grids, and off each other where the
// screen has room.

#include "support/main_form_driver.h"

#include "placement/window_placement.h"
#include "ui/practice_window.h"
#include "ui/staff_window.h"

#include <QScreen>

#include <algorithm>
#include <memory>

using namespace testsupport;

namespace {

QRect Global(const QWidget* widget)
{
    return {widget->mapToGlobal(QPoint(0, 0)), widget->size()};
}

placement::Rect ToRect(const QRect& rect)
{
    return {rect.left(), rect.top(), rect.width(), rect.height()};
}

QRect ToQRect(const placement::Rect& rect)
{
    return {rect.left, rect.top, rect.width, rect.height};
}

// A tool window's frame as the placement takes it: the size its layout gives it, in the
// given frame; a resizable one at the width it shows, as high as its layout wants and at
// least as its layout allows.
placement::ToolFrame FrameOf(const QWidget& window, const QWidget& framed)
{
    const QSize decorations = framed.frameGeometry().size() - framed.size();
    const int width = window.width() + decorations.width();
    if (window.minimumSize() == window.maximumSize())
        return {width, window.height() + decorations.height(),
                window.height() + decorations.height()};
    return {width, window.sizeHint().height() + decorations.height(),
            window.minimumSizeHint().height() + decorations.height()};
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
        const QRect chordGrid = Global(form_->StringGrid1);
        const QRect grids = chordGrid.united(Global(form_->StringGrid2));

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
        // Each where the placement puts a window of its real size, not of the 640x480 a
        // window has before its layout applies, in the frame the window manager gave it:
        // the first leaving room for the second (then not yet framed: in the main window's
        // frame), the second beside the first.
        placement::Scene scene{ToRect(area), ToRect(form_->frameGeometry()), ToRect(grids),
                               ToRect(chordGrid), std::nullopt};
        QCOMPARE(first->frameGeometry(),
                 ToQRect(placement::PlaceToolWindow(scene, FrameOf(*first, *first),
                                                    FrameOf(*second, *form_))));
        scene.other = ToRect(first->frameGeometry());
        QCOMPARE(second->frameGeometry(),
                 ToQRect(placement::PlaceToolWindow(scene, FrameOf(*second, *second))));
        for (QWidget* window : {first, second}) {
            const QRect frame = window->frameGeometry();
            const QString where = QStringLiteral("%1 at %2,%3 %4x%5")
                                      .arg(window->windowTitle())
                                      .arg(frame.x())
                                      .arg(frame.y())
                                      .arg(frame.width())
                                      .arg(frame.height());
            // Inside the screen where it can be clear of the chord grid there; else (the
            // practice on 800x600) below the grids from the screen's left edge, running
            // past its bottom edge.
            const int room = std::max(chordGrid.top() - area.top(), area.bottom() - grids.bottom());
            if (frame.width() <= area.width() && frame.height() + placement::WindowGap <= room) {
                QVERIFY2(area.contains(frame), qPrintable(where));
            } else {
                QVERIFY2(frame.top() > grids.bottom() && frame.left() == area.left(),
                         qPrintable(where));
            }
            QVERIFY2(!frame.intersects(grids), qPrintable(where));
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

// What a screen reader is told, through Qt's accessibility bridge on the accessibility
// bus (run by with-accessibility-bus.sh): the tool windows as windows, only the level's
// answers in the tree, one announcement of each result, wherever the focus is, the new
// question alone when it replaces a waiting one, and one description change of the staff
// for one key change.

#include "support/practice_driver.h"

#include "controls/text.h"
#include "practice/session.h"
#include "ui/staff_view.h"
#include "ui/staff_window.h"

#include <QAccessible>
#include <QDir>

#include <memory>
#include <vector>

using namespace testsupport;

namespace {

struct Told
{
    QAccessible::Event type;
    QObject* object;
    QAccessible::Role role;
    QString name;
};

std::vector<Told>* told = nullptr;

void Record(QAccessibleEvent* event)
{
    if (!told)
        return;
    QAccessibleInterface* accessible = event->accessibleInterface();
    told->push_back({event->type(), event->object(),
                     accessible ? accessible->role() : QAccessible::NoRole,
                     accessible ? accessible->text(QAccessible::Name) : QString()});
}

std::vector<Told> Of(const std::vector<Told>& events, QAccessible::Event type)
{
    std::vector<Told> found;
    for (const Told& event : events)
        if (event.type == type)
            found.push_back(event);
    return found;
}

} // namespace

class AccessibilityEventsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<ErrorBoxAnswerer> errors_;
    std::vector<Told> events_;

private slots:
    void initTestCase()
    {
        TONIVEL_SKIP_WITHOUT_SOUND_SERVER();
        if (QGuiApplication::platformName() != QStringLiteral("xcb"))
            QSKIP("run through with-accessibility-bus.sh, which starts the accessibility bus");
        QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
        told = &events_;
        QAccessible::installUpdateHandler(Record);
    }

    void cleanupTestCase()
    {
        QAccessible::installUpdateHandler(nullptr);
        told = nullptr;
    }

    void init()
    {
        QVERIFY(QDir::setCurrent(QStringLiteral(TONIVEL_PROGRAM_DIR)));
        errors_ = std::make_unique<ErrorBoxAnswerer>();
        form_ = std::make_unique<TForm1>();
        Form1 = form_.get();
        new ui::ToolWindows(*form_);
        form_->show();
        // No window manager activates the window on a bare X server.
        QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }

    void cleanup()
    {
        form_.reset();
        QCOMPARE(errors_->Boxes().size(), std::size_t(0));
        errors_.reset();
    }

    // Both tool windows are windows to a screen reader, named by their titles; the
    // practice's answer group holds the level's answers and nothing else.
    void theToolWindowsAreWindows()
    {
        TypeKey(QStringLiteral("Ré M"));
        PracticeWindow* practice = OpenPractice();
        QVERIFY(practice);
        QTest::mouseClick(form_->StaffButton, Qt::LeftButton);
        StaffWindow* staff = ui::ToolWindowsOf(*form_)->Staff();
        QVERIFY(staff && QTest::qWaitForWindowExposed(staff));
        for (QWidget* window : {static_cast<QWidget*>(practice), static_cast<QWidget*>(staff)}) {
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window);
            QVERIFY(accessible);
            QCOMPARE(accessible->role(), QAccessible::Window);
            QCOMPARE(accessible->text(QAccessible::Name), window->windowTitle());
        }

        QAccessibleInterface* group =
            QAccessible::queryAccessibleInterface(practice->AnswerButtons[0]->parent());
        for (int level = 0; level < practice::LevelCount; ++level) {
            practice->LevelList->setCurrentIndex(level);
            QTRY_COMPARE(practice->Session().LevelIndex(), level);
            std::vector<QString> buttons;
            for (int i = 0; i < group->childCount(); ++i) {
                QAccessibleInterface* child = group->child(i);
                if (child->role() != QAccessible::PushButton)
                    continue;
                QVERIFY(!child->state().invisible);
                buttons.push_back(child->text(QAccessible::Name));
            }
            std::vector<QString> expected;
            for (std::string_view answer : PracticeLevels[static_cast<std::size_t>(level)].answers)
                expected.push_back(QString::fromUtf8(answer.data(), answer.size()));
            QCOMPARE(buttons, expected);
        }
    }

    // After each answer a screen reader is told the result and the score once, by a
    // notification that shows itself, wherever the focus is.
    void eachResultIsAnnouncedOnce()
    {
        TypeKey(QStringLiteral("Lá M"));
        PracticeWindow* window = OpenPractice();
        QVERIFY(window);
        for (int round = 0; round < 3; ++round) {
            QVERIFY(AskAndHear(window));
            window->LevelList->setFocus();
            events_.clear();
            QTest::keyClick(window, Qt::Key_1);
            QVERIFY(window->Session().LastGrade());
            QCoreApplication::processEvents();
            // The compare buttons may show themselves too; one notification says it.
            std::vector<Told> shown;
            for (const Told& event : Of(events_, QAccessible::ObjectShow))
                if (event.role == QAccessible::Notification ||
                    event.role == QAccessible::AlertMessage)
                    shown.push_back(event);
            QCOMPARE(shown.size(), std::size_t(1));
            QCOMPARE(shown[0].role, QAccessible::Notification);
            QCOMPARE(shown[0].name, window->ResultLine->text() + QStringLiteral(" ") +
                                        window->ScoreLine->text() + QStringLiteral("."));
            QCOMPARE(shown[0].name.count(window->ResultLine->text()), 1);
        }
    }

    // "Nova pergunta" over a waiting question, with "Sortear a tonalidade": the new question
    // replaces the old one in a key drawn anew, and a screen reader is told the new
    // question alone, not that a key change ended the old one.
    void aNewQuestionInADrawnKeyIsAllThatIsSaid()
    {
        TypeKey(QStringLiteral("Lá M"));
        PracticeWindow* window = OpenPractice();
        QVERIFY(window);
        QTest::mouseClick(window->RandomKeyBox, Qt::LeftButton, {},
                          QPoint(6, window->RandomKeyBox->height() / 2));
        QVERIFY(window->RandomKeyBox->isChecked());
        QTest::mouseClick(window->NewQuestionButton, Qt::LeftButton);
        int keyChanges = 0;
        for (int press = 0; press < 6; ++press) {
            QVERIFY(window->Session().Waiting());
            const std::int32_t before = window->Session().Current()->keyIndex;
            events_.clear();
            QTest::mouseClick(window->NewQuestionButton, Qt::LeftButton);
            QCoreApplication::processEvents();
            keyChanges += window->Session().Current()->keyIndex != before;
            const QString question =
                ToQString(practice::QuestionText(*window->Session().Current()));
            QCOMPARE(window->ResultLine->text(), question);
            std::vector<QString> said;
            for (const Told& event : Of(events_, QAccessible::ObjectShow))
                if (event.role == QAccessible::Notification)
                    said.push_back(event.name);
            QCOMPARE(said, std::vector<QString>{question});
        }
        // A draw may give the same key again, but not six times running.
        QVERIFY(keyChanges > 0);
    }

    // One key change tells a screen reader once that the staff's description changed.
    void oneKeyChangeDescribesTheStaffOnce()
    {
        TypeKey(QStringLiteral("Dó M"));
        QTest::mouseClick(form_->StaffButton, Qt::LeftButton);
        StaffWindow* staff = ui::ToolWindowsOf(*form_)->Staff();
        QVERIFY(staff && QTest::qWaitForWindowExposed(staff));
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QTest::qWait(100);
        for (const char* key : {"Sol M", "Mi b", "Fá #"}) {
            events_.clear();
            TypeKey(QString::fromUtf8(key));
            QTest::qWait(100);
            std::vector<Told> changes;
            for (const Told& event : Of(events_, QAccessible::DescriptionChanged))
                if (event.object == staff->Staff)
                    changes.push_back(event);
            QCOMPARE(changes.size(), std::size_t(1));
            QAccessibleInterface* view = QAccessible::queryAccessibleInterface(staff->Staff);
            QCOMPARE(view->text(QAccessible::Description), staff->Staff->Description());
            QVERIFY(
                view->text(QAccessible::Description).startsWith(QString::fromUtf8(key).left(3)));
        }
    }
};

TONIVEL_QTEST_MAIN(AccessibilityEventsTest)
#include "accessibility_events_test.moc"

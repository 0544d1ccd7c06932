// The top-level windows as a screen reader meets them: each announced by its title,
// with the role of a window or of an alert, never as an unnamed filler.

#include "support/main_form_driver.h"

#include "ui/main_form.h"

#include <QAccessible>
#include <QMessageBox>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace {

struct Announced
{
    QAccessible::Role role;
    QString name;
    QString value;
};

Announced Announce(QWidget* window)
{
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window);
    if (!accessible)
        return {QAccessible::NoRole, {}, {}};
    return {accessible->role(), accessible->text(QAccessible::Name),
            accessible->text(QAccessible::Value)};
}

} // namespace

class WindowAccessibilityTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form_;

private slots:
    void init() { QVERIFY(testsupport::ShowMainWindow(form_)); }

    void cleanup() { form_.reset(); }

    void mainWindowIsAWindowNamedByItsCaption()
    {
        const Announced window = Announce(form_.get());
        QCOMPARE(window.role, QAccessible::Window);
        QCOMPARE(window.name, QStringLiteral("Tonivel - Versão 1.0"));
        // The root of the application lists the window under that name.
        QAccessibleInterface* root = QAccessible::queryAccessibleInterface(qApp);
        QVERIFY(root);
        bool listed = false;
        for (int i = 0; i < root->childCount(); ++i)
            listed = listed || root->child(i)->object() == form_.get();
        QVERIFY(listed);
    }

    // The error box is an alert, the role under which screen readers read a message
    // box's title and message at once; its title names it and its message is its value.
    void errorBoxIsAnAlertNamedByItsTitle()
    {
        std::optional<Announced> box;
        QMetaObject::invokeMethod(
            this,
            [&box] {
                auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!shown)
                    return;
                box = Announce(shown);
                shown->accept();
            },
            Qt::QueuedConnection);
        Application->HandleException(std::runtime_error("não foi possível abrir a gravação"));

        QVERIFY(box.has_value());
        QCOMPARE(box->role, QAccessible::AlertMessage);
        QCOMPARE(box->name, QStringLiteral("Tonivel"));
        QCOMPARE(box->value, QStringLiteral("não foi possível abrir a gravação"));
    }
};

TONIVEL_QTEST_MAIN(WindowAccessibilityTest)
#include "window_accessibility_test.moc"

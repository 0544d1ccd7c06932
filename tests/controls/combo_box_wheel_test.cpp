// The key list and the mouse wheel: turning the wheel over the window, past a list
// that does not have the keyboard focus, changes nothing.

#include "support/test_application.h"

#include "controls/combo_box.h"
#include "controls/form.h"

#include <QLineEdit>
#include <QPushButton>
#include <QWheelEvent>

#include <memory>

namespace {

class WheelForm : public TForm
{
public:
    WheelForm()
    {
        SetCaption("Teste");
        SetBounds(10, 10, 300, 100);
        Combo = new TComboBox(this);
        Combo->setGeometry(8, 8, 185, 21);
        for (const char* item : {"Dó Maior", "Ré Maior", "Mi Maior"})
            Combo->AddItem(item);
        Combo->SetItemIndex(0);
        connect(Combo, &TComboBox::Changed, this, [this] { ++changes; });
        Other = new QPushButton(QStringLiteral("Outro"), this);
        Other->setGeometry(8, 50, 80, 24);
    }

    TComboBox* Combo;
    QPushButton* Other;
    int changes = 0;
};

// One notch of the wheel turned towards the user, over the given part of the list.
void TurnWheelDown(QWidget* over)
{
    const QPointF centre = QRectF(over->rect()).center();
    QWheelEvent wheel(centre, over->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(over, &wheel);
}

} // namespace

class ComboBoxWheelTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<WheelForm> form_;

private slots:
    void init()
    {
        form_ = std::make_unique<WheelForm>();
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }

    void cleanup() { form_.reset(); }

    void wheelWithoutTheFocusChangesNothing()
    {
        form_->Other->setFocus();
        TurnWheelDown(form_->Combo);
        QCOMPARE(form_->Combo->ItemIndex(), 0);
        QCOMPARE(form_->changes, 0);
        QCOMPARE(QApplication::focusWidget(), form_->Other);
        // A wheel from the window system first gives the focus to a control under it
        // whose policy is WheelFocus; the list takes it by click and Tab only.
        QCOMPARE(form_->Combo->focusPolicy(), Qt::StrongFocus);
    }

    void wheelWithTheFocusMovesToTheNextItem()
    {
        QTest::mouseClick(form_->Combo->lineEdit(), Qt::LeftButton);
        QVERIFY(form_->Combo->hasFocus());
        TurnWheelDown(form_->Combo);
        QCOMPARE(form_->Combo->ItemIndex(), 1);
        QCOMPARE(form_->Combo->Text(), std::string("Ré Maior"));
        QCOMPARE(form_->changes, 1);
    }
};

TONIVEL_QTEST_MAIN(ComboBoxWheelTest)
#include "combo_box_wheel_test.moc"

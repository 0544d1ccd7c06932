#include "controls/combo_box.h"

#include "controls/application.h"
#include "controls/text.h"

#include <QCompleter>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QWheelEvent>

// The text field. The inline completion is applied after Qt reports the user's
// edit, within the same key press; the edit is reported to the combo box only
// once the key press (or input method event) has been handled in full, so that
// Changed sees the completed text.
class TComboBox::EditField final : public QLineEdit
{
public:
    explicit EditField(TComboBox& owner) : QLineEdit(&owner), owner_(owner)
    {
        connect(this, &QLineEdit::textEdited, this, [this] {
            if (handlingInput_)
                edited_ = true;
            else
                owner_.ReportChange();
        });
    }

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        HandleInput([&] { QLineEdit::keyPressEvent(event); });
    }

    void inputMethodEvent(QInputMethodEvent* event) override
    {
        HandleInput([&] { QLineEdit::inputMethodEvent(event); });
    }

private:
    template <class F> void HandleInput(F handle)
    {
        const bool outer = !handlingInput_;
        handlingInput_ = true;
        handle();
        if (!outer)
            return;
        handlingInput_ = false;
        if (edited_) {
            edited_ = false;
            owner_.ReportChange();
        }
    }

    TComboBox& owner_;
    bool handlingInput_ = false;
    bool edited_ = false;
};

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(true);
    setLineEdit(new EditField(*this));
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(15);
    // Focus by click and Tab, never by the wheel (see wheelEvent).
    setFocusPolicy(Qt::StrongFocus);
    if (!completer())
        setCompleter(new QCompleter(model(), this));
    completer()->setCompletionMode(QCompleter::InlineCompletion);
    completer()->setCaseSensitivity(Qt::CaseInsensitive);
    completer()->setFilterMode(Qt::MatchStartsWith);
    connect(this, &QComboBox::activated, this, [this](int) { Activated(); });
}

void TComboBox::AddItem(std::string_view text)
{
    const QString shown = currentText();
    addItem(ToQString(text));
    // Qt selects the first item added to an empty list; the field keeps its text.
    if (count() == 1) {
        setCurrentIndex(-1);
        setEditText(shown);
    }
}

int TComboBox::ItemIndex() const
{
    return findText(currentText(), Qt::MatchFixedString);
}

void TComboBox::SetItemIndex(int index)
{
    setCurrentIndex(index);
    if (index < 0)
        clearEditText();
    reportedText_ = currentText();
}

std::string TComboBox::Text() const
{
    return currentText().toStdString();
}

void TComboBox::SetText(std::string_view text)
{
    setCurrentIndex(-1);
    setEditText(ToQString(text));
    reportedText_ = currentText();
}

void TComboBox::ReportChange()
{
    SelectItemOfText();
    // Noted before the handler runs: a modal box it opens takes the focus away,
    // and Qt then reports the same text again while the handler is still running.
    reportedText_ = currentText();
    Application->Dispatch([this] { emit Changed(); });
}

// Makes the item whose text the field holds the list's current item, so that the
// arrow keys and the dropped-down list go on from it, and shows that item as it is
// spelt (the completion keeps the letters as typed: "ré" completes to "ré Maior...").
// Qt rewrites the field when its current item changes: the cursor and the selection
// of the completed part are put back as they were.
void TComboBox::SelectItemOfText()
{
    const int index = ItemIndex();
    QLineEdit* field = lineEdit();
    const QString shown = index >= 0 ? itemText(index) : field->text();
    if (index == currentIndex() && shown == field->text())
        return;
    const int cursor = field->cursorPosition();
    const int anchor =
        field->hasSelectedText()
            ? (field->selectionStart() == cursor ? field->selectionEnd() : field->selectionStart())
            : cursor;
    if (index != currentIndex()) {
        const QSignalBlocker blocker(this);
        setCurrentIndex(index);
    }
    field->setText(shown);
    field->setSelection(anchor, cursor - anchor);
}

void TComboBox::Activated()
{
    if (currentText().compare(reportedText_, Qt::CaseInsensitive) == 0)
        return;
    ReportChange();
}

// The wheel turns the list only while it has the keyboard focus: turned over the
// window on the way elsewhere, it must not change the choice (and with it the key
// and the recording). The parent gets the wheel instead.
void TComboBox::wheelEvent(QWheelEvent* event)
{
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

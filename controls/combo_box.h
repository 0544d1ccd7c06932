#pragma once

#include <QComboBox>

#include <string>
#include <string_view>

// A drop-down list with an editable text field and inline, case-insensitive
// completion to the first item that begins with the typed text. Return never adds
// an item.
//
// Changed is emitted once for each edit of the field by the user (after the
// completion has been applied) and once for each choice from the list by mouse or
// keyboard. Qt also reports the field's text again when the field loses the focus
// or Return is pressed; those reports raise nothing when the text is the one
// already reported. The mouse wheel turns the list only while it has the keyboard
// focus.
class TComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit TComboBox(QWidget* parent);

    void AddItem(std::string_view text);

    // The position of the item whose text the field holds (compared without
    // regard to case), -1 when it holds none.
    int ItemIndex() const;
    // Selects an item and puts its text in the field; -1 empties the field.
    void SetItemIndex(int index);

    std::string Text() const;
    // Puts a text in the field without selecting any item.
    void SetText(std::string_view text);

signals:
    // Emitted through Application->Dispatch: what a slot throws ends in the error box.
    void Changed();

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    class EditField;

    void ReportChange();
    void SelectItemOfText();
    void Activated();

    QString reportedText_;
};

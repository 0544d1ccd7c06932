#pragma once

#include <QButtonGroup>
#include <QGroupBox>

#include <string_view>

// A captioned group of radio buttons in one column. None is selected at start;
// the arrow keys move the selection. Clicked is emitted only when the selected
// item changes.
class TRadioGroup : public QGroupBox
{
    Q_OBJECT

public:
    TRadioGroup(QWidget* parent, std::string_view caption);

    void AddItem(std::string_view text);
    int ItemCount() const;
    QAbstractButton* Item(int index) const;

    // -1 when no item is selected, else 0 to ItemCount() - 1.
    int ItemIndex() const;
    void SetItemIndex(int index);

signals:
    // Emitted through Application->Dispatch: what a slot throws ends in the error box.
    void Clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void ArrangeItems();

    QButtonGroup* buttons_;
};

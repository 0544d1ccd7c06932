/*
 * Stacks radio buttons in a column and reports a changed selection as one signal. Each button's id
 * in the button group is its position, so the group itself holds the selection. Adding an item or
 * resizing lays out the column again.
 */
#include "controls/radio_group.h"

#include "controls/application.h"
#include "controls/text.h"

#include <QRadioButton>
#include <QSignalBlocker>

namespace {

// Space left of the items inside the frame.
constexpr int Margin = 8;

} // namespace

TRadioGroup::TRadioGroup(QWidget* parent, std::string_view caption)
    : QGroupBox(ToQString(caption), parent), buttons_(new QButtonGroup(this))
{
    setAccessibleName(title());
    buttons_->setExclusive(true);
    connect(buttons_, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        // Moving from one item to another toggles both buttons; only the newly checked one counts.
        if (checked)
            Application->Dispatch([this] { emit Clicked(); });
    });
}

void TRadioGroup::AddItem(std::string_view text)
{
    auto* button = new QRadioButton(ToQString(text), this);
    button->setAccessibleName(button->text());
    // The count before adding becomes the id: 0 for the first item, 1 for the second.
    buttons_->addButton(button, ItemCount());
    ArrangeItems();
}

int TRadioGroup::ItemCount() const
{
    return static_cast<int>(buttons_->buttons().size());
}

QAbstractButton* TRadioGroup::Item(int index) const
{
    return buttons_->button(index);
}

int TRadioGroup::ItemIndex() const
{
    return buttons_->checkedId();
}

void TRadioGroup::SetItemIndex(int index)
{
    // With the group's signals blocked, a selection set here emits no Clicked.
    const QSignalBlocker blocker(buttons_);
    if (QAbstractButton* button = buttons_->button(index)) {
        button->setChecked(true);
    } else if (QAbstractButton* checked = buttons_->checkedButton()) {
        // An exclusive group keeps its checked button checked, so exclusivity is lifted while
        // clearing it.
        buttons_->setExclusive(false);
        checked->setChecked(false);
        buttons_->setExclusive(true);
    }
}

void TRadioGroup::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    ArrangeItems();
}

// Spreads the items evenly over the height inside the frame, one per line.
void TRadioGroup::ArrangeItems()
{
    const int count = ItemCount();
    if (count == 0)
        return;
    const QRect inside = contentsRect();
    // For example, height 100 with 3 items gives slots of 33; buttons 17 high start 8, 41 and 74
    // down.
    const int slot = inside.height() / count;
    for (int i = 0; i < count; ++i) {
        QAbstractButton* button = buttons_->button(i);
        const int buttonHeight = button->sizeHint().height();
        button->setGeometry(inside.left() + Margin,
                            inside.top() + i * slot + (slot - buttonHeight) / 2,
                            inside.width() - 2 * Margin, buttonHeight);
    }
}

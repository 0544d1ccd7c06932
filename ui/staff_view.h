#pragma once

#include "notation/grand_staff.h"

#include <QWidget>

// The staff control: a grand staff laid out by the engraving model and painted in the
// palette's colours, scaled to fit the control. Screen readers meet it as a picture
// named "Pauta" whose description says the key and every chord, told once per change.
class TStaffView : public QWidget
{
public:
    explicit TStaffView(QWidget* parent = nullptr);

    // Lays the staff out anew, describes it and repaints it.
    void SetStaff(notation::StaffInput input);

    const notation::StaffInput& Input() const { return input_; }
    const notation::GrandStaff& Layout() const { return layout_; }
    // What a screen reader reads as the staff's description: the key and every chord.
    const QString& Description() const { return description_; }

    // The size of a staff space in pixels at the control's present size.
    double Space() const;
    // A chord's measure, from above the staves to below its texts, in the control's pixels.
    QRectF ChordRect(int chord) const;
    // Where the layout's point (in staff spaces) is drawn, in the control's pixels.
    QPointF ToPixels(double x, double y) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QPointF Origin() const;

    notation::StaffInput input_;
    // What a screen reader reads of the staff, the text it was last told of, and whether
    // telling it the present one waits for the current change to end.
    QString description_;
    QString toldDescription_;
    bool descriptionPending_ = false;
    notation::GrandStaff layout_;
};

// Keeps a window no larger than the desktop of its screen: its largest size follows the
// screen it is on, and a size beyond it, which a display without a window manager lets
// any client set, is taken back at once. A window larger than every screen shows nothing
// more, and its picture would cost memory and drawing time in proportion to its size.
void KeepWithinScreens(QWidget& window);

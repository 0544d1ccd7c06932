// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercises/correction.h"
#include "exercises/exercise.h"
#include "notation/grand_staff.h"
#include "ui/staff_painter.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

// The grand staff an exercise is written on: the work as it stands, the chord being
// written highlighted and the voice being written framed, each fault of a correction
// marked (a ring round a wrong note, a line joining the two notes of a parallel or hidden
// fifth or octave or of a spacing, a box round the degree of a chord with a tone missing),
// the fault chosen in the list drawn heavier. Scaled to fit the control. Keys and clicks
// go to the handlers its window sets; with a key handler, Tab stays on the staff. Screen readers
// meet it as "Pauta do exercício", described by the chord being written.
class TExerciseStaff : public QWidget
{
public:
    explicit TExerciseStaff(QWidget* parent = nullptr);

    // Where a click falls: a chord's measure, a staff, and the note written there.
    struct Spot
    {
        int chord;
        notation::Clef clef;
        int letter; // 0 Dó to 6 Si
        int octave; // the middle Dó being Dó 4
    };

    // Returns whether the key was taken.
    std::function<bool(QKeyEvent*)> keyHandler;
    std::function<void(const Spot&)> clickHandler;

    // Shows a work: the chord and voice being written (cursor false when the control
    // shows no cursor, as on paper), the faults to mark and the one chosen (-1 for none).
    void SetWork(const exercises::Work& work, int chord, int voice, bool cursor,
                 const std::vector<exercises::Mistake>& mistakes, int chosen);

    const notation::GrandStaff& Layout() const { return layout_; }
    // What a screen reader reads as the staff's description.
    const QString& Description() const { return description_; }

    // The size of a staff space in pixels, and where a point of the layout is drawn.
    double Space() const;
    QPointF ToPixels(double x, double y) const;
    // The centre of a voice's notehead in a chord, in the control's pixels; nothing when
    // the voice has no note there.
    std::optional<QPointF> NoteCentre(int chord, int voice) const;
    // The spot under a point of the control.
    std::optional<Spot> SpotAt(QPointF point) const;

    // The least size of a staff space, in pixels, the control keeps room for.
    void SetLeastSpace(double pixels);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void changeEvent(QEvent* event) override;

private:
    QPointF Origin() const;

    exercises::Work work_;
    int chord_ = 0;
    int voice_ = exercises::Soprano;
    bool cursor_ = true;
    std::vector<exercises::Mistake> mistakes_;
    int chosen_ = -1;
    double leastSpace_ = 8.0;
    notation::GrandStaff layout_;
    QString description_;
};

namespace ui {

// A voice's notehead centre in a chord of a laid-out work, in staff spaces; nothing when
// the voice has no note there.
std::optional<QPointF> NoteCentreOf(const notation::GrandStaff& staff, const exercises::Work& work,
                                    int chord, int voice);

// Draws the marks of a correction on a work's staff laid out by exercises::StaffOf (the
// rings are the staff's own): the lines joining two notes, the boxes round degrees; the
// chosen fault's (-1 for none) heavier. origin and space as PaintStaff takes them.
void PaintMarks(QPainter& painter, const notation::GrandStaff& staff, const exercises::Work& work,
                const std::vector<exercises::Mistake>& mistakes, int chosen, QPointF origin,
                double space, const StaffColors& colors);

} // namespace ui

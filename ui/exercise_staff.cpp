// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/exercise_staff.h"

#include "controls/text.h"
#include "exercises/exercise_staff.h"
#include "harmony/notes.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include <algorithm>
#include <cmath>

namespace {

// Room round the staff, in pixels; pixels to a staff space as the staff opens, and the
// least it is drawn at.
constexpr double Margin = 6.0;
// Space() lets the staff grow to twice this, 22 pixels to a space, however large the control is.
constexpr double WantedSpace = 11.0;

// The marks, in staff spaces: a joining line's thickness, and the chosen fault's.
constexpr double JoinThickness = 0.18;
constexpr double ChosenThickness = 0.36;
// The box round a degree, past the degree's text; the frame round the note being written.
constexpr double DegreeBoxHeight = 1.9;
constexpr double DegreeBoxWidth = 3.4;
constexpr double CursorThickness = 0.16;

// Where an empty voice's frame stands: its staff position in the middle of its range
// (bass Ré 3, tenor Lá 3, contralto Mi 4, soprano Si 4).
constexpr std::array<int, exercises::VoiceCount> EmptyPositions{4, 8, 0, 4};

// Steps of the scale from Dó 0 at each staff's bottom line: Sol 2 and Mi 4.
constexpr int BassBottomStep = 2 * 7 + 4;
// A step is octave * 7 + letter, Dó being 0: Sol 2 is 18 and Mi 4 is 30. SpotAt divides by 7 to
// get the two back.
constexpr int TrebleBottomStep = 4 * 7 + 2;
// Staff positions count lines and spaces upward from 0 on the bottom line, so the fifth line is 8.
constexpr int TopLine = 8;

// Keeps no copy of the description: it is asked of the view at each reading, so it cannot fall
// behind SetWork.
class ExerciseStaffAccessible final : public QAccessibleWidget
{
public:
    explicit ExerciseStaffAccessible(TExerciseStaff* view)
        : QAccessibleWidget(view, QAccessible::Graphic)
    {
    }

    QString text(QAccessible::Text kind) const override
    {
        // Only the description is replaced; the name and the rest stay with QAccessibleWidget.
        if (kind == QAccessible::Description)
            return static_cast<const TExerciseStaff*>(widget())->Description();
        return QAccessibleWidget::text(kind);
    }
};

// Qt asks this for objects of every kind, so it answers null for anything but an exercise staff
// and Qt goes on looking.
QAccessibleInterface* ExerciseStaffAccessibleOf(const QString& /*className*/, QObject* object)
{
    // The type is tested by the cast because TExerciseStaff has no Q_OBJECT: the class name Qt
    // passes would be its base's.
    if (auto* view = dynamic_cast<TExerciseStaff*>(object))
        return new ExerciseStaffAccessible(view);
    return nullptr;
}

// The pointer is into staff.texts and lasts only while that layout stands unchanged. Null when the
// chord has no degree written.
const notation::PlacedText* DegreeText(const notation::GrandStaff& staff, int chord)
{
    for (const notation::PlacedText& text : staff.texts)
        if (text.chord == chord && text.style == notation::TextStyle::Degree)
            return &text;
    return nullptr;
}

} // namespace

namespace ui {

// A placed note knows its tone, not its voice. The tone is the voice's place in the list
// WrittenVoices gives for the chord: were that bass, tenor, soprano, the soprano would be tone 2.
std::optional<QPointF> NoteCentreOf(const notation::GrandStaff& staff, const exercises::Work& work,
                                    int chord, int voice)
{
    // Both sizes are checked because they may differ: a work without a key is laid out with no
    // chords at all.
    if (chord < 0 || chord >= static_cast<int>(staff.chords.size()) ||
        chord >= static_cast<int>(work.notes.size()))
        return std::nullopt;
    const std::vector<int> voices =
        exercises::WrittenVoices(work.notes[static_cast<std::size_t>(chord)]);
    const auto at = std::find(voices.begin(), voices.end(), voice);
    if (at == voices.end())
        return std::nullopt;
    const int tone = static_cast<int>(at - voices.begin());
    // The glyph's left and right are measured from the note's x, so their mean added to x is the
    // middle of the head.
    const auto& head = notation::MetricsOf(notation::Glyph::NoteheadWhole);
    for (const notation::PlacedNote& note : staff.chords[static_cast<std::size_t>(chord)].notes)
        if (note.tone == tone)
            return QPointF(note.x + (head.left + head.right) / 2, note.y);
    return std::nullopt;
}

// Draws in staff spaces, not pixels: once the painter is moved and scaled, the layout's
// coordinates, the pen widths and the box sizes are all in one unit.
void PaintMarks(QPainter& painter, const notation::GrandStaff& staff, const exercises::Work& work,
                const std::vector<exercises::Mistake>& mistakes, int chosen, QPointF origin,
                double space, const StaffColors& colors)
{
    // The caller goes on painting in pixels, so the scale, pen and brush set here must not outlive
    // the call.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    // The origin is in pixels, so the move comes before the scale; the other way round it would be
    // multiplied by space.
    painter.translate(origin);
    painter.scale(space, space);
    painter.setBrush(Qt::NoBrush);
    for (std::size_t i = 0; i < mistakes.size(); ++i) {
        // With chosen at -1 no index matches and every mark is thin. At 11 pixels to a space the
        // two widths are about 2 and 4 pixels.
        const double thickness = static_cast<int>(i) == chosen ? ChosenThickness : JoinThickness;
        for (const exercises::Mark& mark : mistakes[i].marks) {
            painter.setPen(QPen(colors.mark, thickness, Qt::SolidLine, Qt::RoundCap));
            if (mark.shape == exercises::Mark::Join) {
                const auto a = NoteCentreOf(staff, work, mark.chord, mark.voice);
                const auto b = NoteCentreOf(staff, work, mark.chord, mark.otherVoice);
                // Both notes are of the same chord; if either voice is empty there, no line is
                // drawn.
                if (a && b)
                    painter.drawLine(*a, *b);
            } else if (mark.shape == exercises::Mark::Chord) {
                // The box is centred on the text's x and stands 1.33 spaces above its y and 0.57
                // below. A chord without a degree gets none.
                if (const notation::PlacedText* text = DegreeText(staff, mark.chord))
                    painter.drawRoundedRect(QRectF(text->x - DegreeBoxWidth / 2,
                                                   text->y - DegreeBoxHeight * 0.7, DegreeBoxWidth,
                                                   DegreeBoxHeight),
                                            0.4, 0.4);
            } else if (static_cast<int>(i) == chosen) {
                // The staff rings every wrong note; the chosen one's ring is drawn over.
                if (const auto centre = NoteCentreOf(staff, work, mark.chord, mark.voice))
                    painter.drawEllipse(*centre, 1.0, 0.8);
            }
        }
    }
    painter.restore();
}

} // namespace ui

TExerciseStaff::TExerciseStaff(QWidget* parent) : QWidget(parent)
{
    // A static local, so the factory is installed with the first staff made and not again for the
    // others.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(ExerciseStaffAccessibleOf);
        return true;
    }();
    (void)factoryInstalled;
    setAccessibleName(QStringLiteral("Pauta do exercício"));
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the background under this attribute, so paintEvent must cover the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Lays out an empty work, so that the size hints and Space() have a layout to measure before
    // the window gives one.
    SetWork({}, 0, exercises::Soprano, false, {}, -1);
}

// The work, the faults and the layout must change together: NoteCentreOf looks up a voice in work_
// and its note in layout_, and would mark the wrong head if they differed.
void TExerciseStaff::SetWork(const exercises::Work& work, int chord, int voice, bool cursor,
                             const std::vector<exercises::Mistake>& mistakes, int chosen)
{
    work_ = work;
    chord_ = chord;
    voice_ = voice;
    cursor_ = cursor;
    mistakes_ = mistakes;
    chosen_ = chosen;
    // The marks of all the faults in one list, for StaffOf to ring the wrong notes; PaintMarks
    // draws the rest from mistakes_.
    std::vector<exercises::Mark> marks;
    for (const exercises::Mistake& mistake : mistakes)
        marks.insert(marks.end(), mistake.marks.begin(), mistake.marks.end());
    // Without a valid key the staff is laid out bare. A chord of -1 highlights none, as on the
    // solution's staff.
    notation::StaffInput input = harmony::IsKey(work.exercise.keyIndex)
                                     ? exercises::StaffOf(work, cursor ? chord : -1, marks)
                                     : notation::StaffInput{harmony::NoKey, {}};
    layout_ = notation::LayOut(input, ui::StaffTextMetrics());
    QString description;
    if (!cursor) {
        // Shown only: every chord.
        QStringList chords;
        for (std::size_t i = 0; i < work.notes.size(); ++i)
            chords << ToQString(exercises::ChordDescription(work, static_cast<int>(i)));
        description = chords.join(u' ');
    } else if (!work.notes.empty() && chord >= 0 && chord < static_cast<int>(work.notes.size())) {
        description = ToQString(exercises::ChordDescription(work, chord));
        if (cursor)
            description += QStringLiteral(" Escrevendo o %1.")
                               .arg(ToQString(std::string(exercises::VoiceWord(voice))));
    }
    // The event is sent only when the words differ, so setting the same work again is not read out
    // twice. description_ is stored first, since a screen reader may ask for it while handling the
    // event.
    if (description != description_) {
        description_ = description;
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }
    // Both size hints are computed from the layout just replaced.
    updateGeometry();
    update();
}

// A negative chordsTop means something of the chords stands above the layout's zero, and its
// height is added: with a height of 20 and a chordsTop of -2, 22 spaces must fit.
double TExerciseStaff::Space() const
{
    const double byWidth = (width() - 2 * Margin) / layout_.width;
    const double byHeight =
        (height() - 2 * Margin) / (layout_.height - std::min(0.0, layout_.chordsTop));
    // At least 1, because a control smaller than its margins would give zero or less, and SpotAt
    // divides by this.
    return std::max(1.0, std::min({byWidth, byHeight, 2 * WantedSpace}));
}

// Centres the layout, moved down by what stands above its zero. In 300 pixels, with 10 to a space,
// a height of 20 and a top of -2, the zero falls at 60 and the chords begin at 40.
QPointF TExerciseStaff::Origin() const
{
    const double space = Space();
    const double top = std::min(0.0, layout_.chordsTop);
    return {(width() - layout_.width * space) / 2,
            (height() - (layout_.height - top) * space) / 2 - top * space};
}

// SpotAt does the reverse; a change to one needs the same change in the other.
QPointF TExerciseStaff::ToPixels(double x, double y) const
{
    return Origin() + QPointF(x, y) * Space();
}

std::optional<QPointF> TExerciseStaff::NoteCentre(int chord, int voice) const
{
    const std::optional<QPointF> centre = ui::NoteCentreOf(layout_, work_, chord, voice);
    if (!centre)
        return std::nullopt;
    return ToPixels(centre->x(), centre->y());
}

std::optional<TExerciseStaff::Spot> TExerciseStaff::SpotAt(QPointF point) const
{
    const QPointF at = (point - Origin()) / Space();
    for (std::size_t i = 0; i < layout_.chords.size(); ++i) {
        const notation::PlacedChord& chord = layout_.chords[i];
        // The right edge belongs to the next chord, so a point on a shared border falls in one
        // chord only.
        if (at.x() < chord.left || at.x() >= chord.right)
            continue;
        // The staves meet halfway between the treble's bottom line and the bass's top one.
        const double between = (layout_.trebleTop + 4 + layout_.bassTop) / 2;
        const bool treble = at.y() < between;
        const double top = treble ? layout_.trebleTop : layout_.bassTop;
        // y grows downward and a step is half a space, hence the 2. A click on the treble's top
        // line gives position 8 and step 30 + 8 = 38, which is letter 3 of octave 5, Fá 5.
        const int position = static_cast<int>(std::lround(TopLine - 2 * (at.y() - top)));
        const int step = (treble ? TrebleBottomStep : BassBottomStep) + position;
        // Below Dó 0 the division would give a negative letter.
        if (step < 0)
            return std::nullopt;
        return Spot{static_cast<int>(i), treble ? notation::Clef::Treble : notation::Clef::Bass,
                    step % 7, step / 7};
    }
    return std::nullopt;
}

QSize TExerciseStaff::sizeHint() const
{
    return {static_cast<int>(layout_.width * WantedSpace + 2 * Margin),
            static_cast<int>(layout_.height * WantedSpace + 2 * Margin)};
}

// Changes only the minimum size; Space() still draws smaller when the control is given less room.
void TExerciseStaff::SetLeastSpace(double pixels)
{
    leastSpace_ = pixels;
    updateGeometry();
}

// An exercise longer than eight chords may take a smaller staff space than the least.
QSize TExerciseStaff::minimumSizeHint() const
{
    // Past 90 spaces the width asked for stops growing: at 10 pixels to a space it is never over
    // 912.
    return {static_cast<int>(std::min(layout_.width, 90.0) * leastSpace_ + 2 * Margin),
            static_cast<int>(layout_.height * leastSpace_ + 2 * Margin)};
}

// Painted from the back forward: the paper, the staff, the marks, the frame of the voice being
// written and, last, the focus rectangle.
void TExerciseStaff::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const ui::StaffColors colors = ui::ColorsOf(palette());
    painter.setClipRegion(event->region());
    painter.fillRect(event->rect(), colors.paper);
    const double space = Space();
    ui::PaintStaff(painter, layout_, Origin(), space, colors, true);
    ui::PaintMarks(painter, layout_, work_, mistakes_, chosen_, Origin(), space, colors);

    // The voice being written: a frame round its note, or where its note would go.
    if (cursor_ && chord_ >= 0 && chord_ < static_cast<int>(layout_.chords.size())) {
        QPointF centre;
        if (const auto note = NoteCentre(chord_, voice_)) {
            centre = *note;
        } else {
            const notation::PlacedChord& chord = layout_.chords[static_cast<std::size_t>(chord_)];
            const notation::Clef clef = exercises::ClefOf(voice_);
            // An empty bass is framed at position 4 of its staff, step 18 + 4 = 22, which is Ré 3.
            centre = ToPixels(chord.centre,
                              layout_.YOf(clef, EmptyPositions[static_cast<std::size_t>(voice_)]));
        }
        const double w = 1.5 * space, h = 1.25 * space;
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setBrush(Qt::NoBrush);
        QPen pen(colors.frame, std::max(1.5, CursorThickness * space));
        // Dashed while the voice has no note in this chord, solid round a written one.
        if (!NoteCentre(chord_, voice_))
            pen.setStyle(Qt::DashLine);
        painter.setPen(pen);
        painter.drawRect(QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h));
    }

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(1, 1, -1, -1);
        option.backgroundColor = colors.paper;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void TExerciseStaff::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) &&
        (event->modifiers() & Qt::ControlModifier)) {
        // The base is called by name because this class's own focusNextPrevChild refuses to move
        // while a key handler is set. Shift makes it go backward, whichever of the two key codes
        // arrives.
        QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab &&
                                    !(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    }
    if (keyHandler && keyHandler(event)) {
        event->accept();
        return;
    }
    // The base ignores the key, which sends it up to the window; Esc reaches
    // ExerciseWindow::keyPressEvent this way.
    QWidget::keyPressEvent(event);
}

void TExerciseStaff::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton && clickHandler)
        if (const std::optional<Spot> spot = SpotAt(event->position()))
            clickHandler(*spot);
    QWidget::mousePressEvent(event);
}

// On a staff written on, Tab and Shift+Tab choose the voice while it has the focus, and
// Ctrl+Tab leaves it; a staff only shown lets Tab go on.
bool TExerciseStaff::focusNextPrevChild(bool next)
{
    // On false Qt does not move the focus and delivers Tab to keyPressEvent, where the handler
    // gets it.
    if (keyHandler)
        return false;
    return QWidget::focusNextPrevChild(next);
}

void TExerciseStaff::changeEvent(QEvent* event)
{
    // The colours are taken from the palette at each painting, so painting again is enough.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        update();
    QWidget::changeEvent(event);
}

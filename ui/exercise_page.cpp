// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/exercise_page.h"

#include "controls/text.h"
#include "exercises/exercise_staff.h"
#include "harmony/notes.h"
#include "ui/exercise_staff.h"
#include "ui/staff_painter.h"
#include "ui/version.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <stdexcept>

namespace ui {

namespace {

// In millimetres: the margins, the staff space the staff is drawn at (smaller only for an
// exercise too long for the width), the gaps between the parts.
constexpr double Margin = 15.0;
constexpr double Space = 2.0;
constexpr double Gap = 6.0;
// The texts' sizes, in points.
constexpr double TitlePoints = 16.0;
constexpr double SubtitlePoints = 11.0;
constexpr double ListPoints = 10.0;
constexpr double DegreePoints = 10.0;
constexpr double FooterPoints = 9.0;
// A point is 1/72 inch and an inch is 25.4 mm, so 10 points come to about 3.53 mm on paper.
constexpr double MillimetresPerPoint = 25.4 / 72;
constexpr int PdfDotsPerInch = 600;

QFont PageFont(double points, double dotsPerMm, bool bold)
{
    QFont font(QStringLiteral("Liberation Sans"));
    // The size is set in device pixels, so it depends only on dotsPerMm and not on the resolution
    // Qt assumes for the device. At 600 dpi (about 23.62 dots per mm) 10 points give 83.3, cut to
    // 83. The floor of 1 is there because Qt rejects a pixel size of zero.
    font.setPixelSize(std::max(1, static_cast<int>(points * MillimetresPerPoint * dotsPerMm)));
    font.setBold(bold);
    return font;
}

QString Subtitle(const exercises::Work& work)
{
    QString text = ToQString(harmony::KeyName(work.exercise.keyIndex));
    // Any given voice other than Bass gets the soprano label.
    text += work.exercise.givenVoice == exercises::Bass ? QStringLiteral(" – baixo dado")
                                                        : QStringLiteral(" – soprano dado");
    return text;
}

// Draws text wrapped in the width from top; returns the height it took.
double DrawWrapped(QPainter& painter, const QFont& font, double left, double top, double width,
                   const QString& text)
{
    // The font must be set before measuring, since boundingRect uses the painter's current font.
    painter.setFont(font);
    // The height of 1e6 is just a limit no text reaches; the rectangle that comes back has the
    // real wrapped height, which callers add to their y.
    const QRectF box =
        painter.boundingRect(QRectF(left, top, width, 1e6), Qt::AlignLeft | Qt::TextWordWrap, text);
    painter.drawText(box, Qt::AlignLeft | Qt::TextWordWrap, text);
    return box.height();
}

} // namespace

// Lays the page out from top to bottom with y as a running cursor in device units: each part is
// drawn at y and then moves it down by its own height. The painter must already be active on its
// device.
void PaintExercisePage(QPainter& painter, const QRectF& page, double dotsPerMm,
                       const exercises::Work& work, const std::vector<exercises::Mistake>& mistakes,
                       Correction correction)
{
    const double mm = dotsPerMm;
    const QRectF content = page.adjusted(Margin * mm, Margin * mm, -Margin * mm, -Margin * mm);
    const StaffColors colors = PrintColors();
    painter.setPen(colors.ink);
    double y = content.top();
    const QString title = work.exercise.title.empty() ? QStringLiteral("Exercício a quatro vozes")
                                                      : ToQString(work.exercise.title);
    y += DrawWrapped(painter, PageFont(TitlePoints, mm, true), content.left(), y, content.width(),
                     title);
    y += DrawWrapped(painter, PageFont(SubtitlePoints, mm, false), content.left(), y,
                     content.width(), Subtitle(work));
    y += Gap * mm;

    // The staff, its texts at their sizes on paper.
    TextSizes sizes;
    // Staff text is measured in staff spaces, not points: 10 points are 3.53 mm, or about 1.76
    // spaces of 2 mm. If the staff is shrunk to fit, its text shrinks with it.
    sizes.degree = DegreePoints * MillimetresPerPoint / Space;
    sizes.name = sizes.degree;
    sizes.tone = sizes.degree;
    std::vector<exercises::Mark> marks;
    for (const exercises::Mistake& mistake : mistakes)
        marks.insert(marks.end(), mistake.marks.begin(), mistake.marks.end());
    // The layout is measured with the same sizes that PaintStaff gets below; if they differed, the
    // room reserved for text would not match what is drawn.
    const notation::GrandStaff staff =
        notation::LayOut(exercises::StaffOf(work, -1, marks), StaffTextMetrics(sizes));
    // Zero or negative: how far the chords reach above the staff's own origin, in staff spaces.
    const double top = std::min(0.0, staff.chordsTop);
    // On A4 the content is 180 mm wide, so a staff of up to 90 spaces keeps the full 2 mm; one of
    // 120 spaces is reduced to 1.5 mm.
    const double space = std::min(Space * mm, content.width() / staff.width);
    // Centres the staff, and lowers its origin by the part that rises above it so that this part
    // starts at y, clear of the subtitle.
    const QPointF origin(content.left() + (content.width() - staff.width * space) / 2,
                         y - top * space);
    PaintStaff(painter, staff, origin, space, colors, false, sizes);
    PaintMarks(painter, staff, work, mistakes, -1, origin, space, colors);
    y += (staff.height - top) * space + Gap * mm;

    // The correction.
    painter.setPen(colors.ink);
    const QFont footer = PageFont(FooterPoints, mm, false);
    const QFont list = PageFont(ListPoints, mm, false);
    const QFont heading = PageFont(SubtitlePoints, mm, true);
    // This is tested before the empty list, as an exercise that was not corrected may have no
    // mistakes listed and would otherwise be reported as free of errors.
    if (correction == Correction::NotDone) {
        y += DrawWrapped(painter, list, content.left(), y, content.width(),
                         QStringLiteral("O exercício não foi corrigido depois da última "
                                        "alteração."));
    } else if (mistakes.empty()) {
        y += DrawWrapped(painter, heading, content.left(), y, content.width(),
                         QStringLiteral("Correção: nenhum erro encontrado."));
    } else {
        y += DrawWrapped(painter, heading, content.left(), y, content.width(),
                         mistakes.size() == 1
                             ? QStringLiteral("Correção: 1 erro")
                             : QStringLiteral("Correção: %1 erros").arg(mistakes.size()));
        y += 0.5 * QFontMetricsF(list).lineSpacing();
        const double indent = QFontMetricsF(list).horizontalAdvance(QStringLiteral("00. "));
        // Keeps two footer lines free: one for the footer itself and one as a gap above it.
        const double bottom = content.bottom() - 2 * QFontMetricsF(footer).lineSpacing();
        for (std::size_t i = 0; i < mistakes.size(); ++i) {
            // A long list goes on over further pages.
            auto* paged = dynamic_cast<QPagedPaintDevice*>(painter.device());
            // Asks for room for two list lines before each entry. newPage() comes last in the
            // condition, so a page is added only when the space has run out and the device has
            // pages; on other devices the list simply continues downwards.
            if (y + 2 * QFontMetricsF(list).lineSpacing() > bottom && paged && paged->newPage())
                y = content.top();
            painter.setFont(list);
            // The number is drawn at the same y as its text, before DrawWrapped moves y on;
            // wrapped lines stay aligned to the right of it.
            painter.drawText(QRectF(content.left(), y, indent, 1e6), Qt::AlignLeft,
                             QStringLiteral("%1.").arg(i + 1));
            y += DrawWrapped(painter, list, content.left() + indent, y, content.width() - indent,
                             ToQString(mistakes[i].text));
        }
    }

    painter.setFont(footer);
    // Placed from the bottom of the content, not from y, and drawn once after the list, so in a
    // longer document it appears on the last page.
    painter.drawText(
        QRectF(content.left(), content.bottom() - QFontMetricsF(footer).lineSpacing(),
               content.width(), QFontMetricsF(footer).lineSpacing()),
        Qt::AlignLeft,
        QStringLiteral("Tonivel %1 – exercícios a quatro vozes").arg(ToQString(Version)));
}

QByteArray ExercisePdf(const exercises::Work& work, const std::vector<exercises::Mistake>& mistakes,
                       Correction correction)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    // The writer's margins are zero because PaintExercisePage takes off its own 15 mm.
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    // Must come before width() and height() are read below, as they are given in dots at this
    // resolution.
    writer.setResolution(PdfDotsPerInch);
    writer.setTitle(work.exercise.title.empty() ? QStringLiteral("Exercício a quatro vozes")
                                                : ToQString(work.exercise.title));
    writer.setCreator(QStringLiteral("Tonivel %1").arg(ToQString(Version)));
    QPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error("Não foi possível compor o PDF.");
    PaintExercisePage(painter, QRectF(0, 0, writer.width(), writer.height()), PdfDotsPerInch / 25.4,
                      work, mistakes, correction);
    // Ending the painter completes the PDF in the buffer, so it has to happen before bytes is
    // returned.
    painter.end();
    return bytes;
}

} // namespace ui

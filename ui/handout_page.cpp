#include "ui/handout_page.h"

#include "controls/application.h"
#include "controls/text.h"
#include "harmony/harmonic_field.h"
#include "midi/midi_file.h"
#include "notation/accidental_signs.h"
#include "recordings/recording_names.h"
#include "ui/staff_painter.h"
#include "ui/version.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace ui {

namespace {

// The page's frame, in millimetres.
constexpr double Margin = 12.0;
constexpr double TitleSize = 6.0;   // the title's pixel size
constexpr double HeadingSize = 4.2; // each staff's heading
constexpr double FooterSize = 3.2;  // 9 points
constexpr double HeadingGap = 2.0;  // between a heading and its staff
constexpr double SectionGap = 5.0;  // between a staff's texts and the next heading, at least
// The largest staff space, and the PDF's resolution.
constexpr double MinSpace = 1.6;
constexpr double MaxSpace = 2.6;
constexpr int PdfDotsPerInch = 600;
// The staves' texts, in points: readable on a photocopy, and small enough for the eight
// chord names of a seven-accidental key to stand apart on a line.
constexpr double DegreePoints = 9.5;
constexpr double NamePoints = 9.0;
constexpr double TonePoints = 9.0;
constexpr double MillimetresPerPoint = 25.4 / 72;

QFont PageFont(double pixelSize, bool bold)
{
    QFont font(TextFontFamily());
    font.setStyleHint(QFont::SansSerif);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setPixelSize(std::max(1, static_cast<int>(pixelSize)));
    font.setBold(bold);
    return font;
}

harmony::HarmonicView ViewOfFile(bool dominants)
{
    return dominants ? harmony::HarmonicView::SecondaryDominants : harmony::HarmonicView::Diatonic;
}

QString Quoted(const std::string& name)
{
    return QStringLiteral("“") + ToQString(name) + QStringLiteral("”");
}

// The page, painted by paint on a PDF writer of page size and orientation.
QByteArray PagePdf(const notation::Handout& handout, const QPageSize& size,
                   QPageLayout::Orientation orientation, const QString& attachmentsLine)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0)));
    writer.setResolution(PdfDotsPerInch);
    writer.setTitle(ToQString(handout.title));
    writer.setCreator(QStringLiteral("Tonivel %1").arg(ToQString(Version)));
    QPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error("Não foi possível compor o PDF.");
    PaintHandout(painter, QRectF(0, 0, writer.width(), writer.height()), PdfDotsPerInch / 25.4,
                 handout, attachmentsLine);
    painter.end();
    return bytes;
}

// The handout's staves laid out for the room they have (in the painter's units, mm of
// them to a millimetre): one staff space for the three staves, as large as that width and
// height allow, from MinSpace to MaxSpace. The texts have a size of their own on paper: a
// larger space makes the staves wider and higher around texts of the same size, so the
// largest space that fits is found by halving. Should the texts not fit even at MinSpace,
// they are made smaller until they do. Last, laid out to the full width, so that the
// staves line up.
struct FittedStaves
{
    std::vector<notation::GrandStaff> staves;
    double space;
    TextSizes sizes;
    double spare; // the height left over
};

FittedStaves FitStaves(const notation::Handout& handout, QSizeF room, double mm)
{
    // The texts' sizes in staff spaces, at a scale of their sizes in points.
    const auto textSizes = [&](double space, double scale) {
        const double points = MillimetresPerPoint * mm * scale / space;
        return TextSizes{DegreePoints * points, NamePoints * points, TonePoints * points};
    };
    FittedStaves fitted;
    double heights = 0;
    const auto layOut = [&](double space, double scale, double minWidth) {
        const StaffTextMetrics metrics(textSizes(space, scale));
        fitted.staves.clear();
        heights = 0;
        double widest = 0;
        for (const notation::HandoutSection& section : handout.sections) {
            notation::StaffInput input = section.staff;
            input.minWidth = minWidth;
            fitted.staves.push_back(notation::LayOut(input, metrics));
            widest = std::max(widest, fitted.staves.back().width);
            heights += fitted.staves.back().height;
        }
        return widest * space <= room.width() && heights * space <= room.height();
    };
    const auto largest = [](double low, double high, const std::function<bool(double)>& fits) {
        for (int round = 0; round < 7; ++round) { // to a 128th of the range, 0.01 mm
            const double middle = (low + high) / 2;
            (fits(middle) ? low : high) = middle;
        }
        return low;
    };
    double scale = 1;
    if (!layOut(MinSpace * mm, scale, 0))
        scale = largest(0.2, 1, [&](double smaller) { return layOut(MinSpace * mm, smaller, 0); });
    fitted.space = layOut(MaxSpace * mm, scale, 0)
                       ? MaxSpace * mm
                       : largest(MinSpace * mm, MaxSpace * mm,
                                 [&](double candidate) { return layOut(candidate, scale, 0); });
    fitted.sizes = textSizes(fitted.space, scale);
    layOut(fitted.space, scale, room.width() / fitted.space);
    fitted.spare = std::max(0.0, room.height() - heights * fitted.space);
    return fitted;
}

} // namespace

void PaintHandout(QPainter& painter, const QRectF& page, double dotsPerMm,
                  const notation::Handout& handout, const QString& attachmentsLine)
{
    const double mm = dotsPerMm;
    const QRectF content = page.adjusted(Margin * mm, Margin * mm, -Margin * mm, -Margin * mm);
    const StaffColors colors = PrintColors();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.fillRect(page, colors.paper);
    painter.setPen(colors.ink);

    const QFont title = PageFont(TitleSize * mm, true);
    const QFont heading = PageFont(HeadingSize * mm, true);
    const QFont footer = PageFont(FooterSize * mm, false);
    const double titleHeight = QFontMetricsF(title).lineSpacing();
    const double headingHeight = QFontMetricsF(heading).lineSpacing();
    const double footerHeight = QFontMetricsF(footer).lineSpacing();

    const double sections = static_cast<double>(handout.sections.size());
    const double fixed = titleHeight * 1.6 + sections * (headingHeight + HeadingGap * mm) +
                         (sections - 1) * SectionGap * mm + 3 * footerHeight;
    const FittedStaves fitted =
        FitStaves(handout, QSizeF(content.width(), content.height() - fixed), mm);
    const std::vector<notation::GrandStaff>& staves = fitted.staves;
    const double space = fitted.space;
    // What height is left goes between the sections, so that the page is filled evenly.
    const double sectionGap = SectionGap * mm + fitted.spare / sections;

    double y = content.top();
    // The title's accidentals as signs, as the staves' texts have them.
    const QFontMetricsF titleMetrics(title);
    DrawCentredText(painter,
                    QPointF(content.center().x(),
                            y + (titleHeight + titleMetrics.ascent() - titleMetrics.descent()) / 2),
                    ToQString(notation::WithAccidentalSigns(handout.title)), title);
    y += titleHeight * 1.6;
    for (std::size_t i = 0; i < staves.size(); ++i) {
        painter.setFont(heading);
        painter.setPen(colors.ink);
        painter.drawText(QRectF(content.left(), y, content.width(), headingHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, ToQString(handout.sections[i].heading));
        y += headingHeight + HeadingGap * mm;
        PaintStaff(painter, staves[i], QPointF(content.left(), y), space, colors, false,
                   fitted.sizes);
        y += staves[i].height * space + sectionGap;
    }

    painter.setFont(footer);
    painter.setPen(colors.ink);
    // The line on the recordings may take two lines, above the credit's.
    const QRectF foot(content.left(), content.bottom() - 3 * footerHeight, content.width(),
                      3 * footerHeight);
    if (!attachmentsLine.isEmpty())
        painter.drawText(foot.adjusted(0, 0, 0, -footerHeight),
                         Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, attachmentsLine);
    painter.drawText(foot, Qt::AlignLeft | Qt::AlignBottom,
                     QStringLiteral("Tonivel %1 - software didático e livre de harmonia tonal")
                         .arg(ToQString(Version)));
    painter.restore();
}

KeyRecordings KeyRecordingAttachments(const notation::Handout& handout)
{
    KeyRecordings recordings;
    for (bool dominants : {false, true}) {
        const std::string name =
            recordings::KeyRecordingFileName(handout.keyIndex, ViewOfFile(dominants));
        midi::MidiFileBytes file;
        try {
            file = midi::ReadMidiFile(name);
        } catch (const midi::MidiFileError& error) {
            recordings.leftOut.push_back({name, error.what()});
            continue;
        }
        recordings.attached.push_back(
            {name,
             "Gravação de " + handout.keyName +
                 (dominants ? ": dominantes secundárias" : ": campo harmônico"),
             "audio/midi", std::move(file.bytes)});
    }
    return recordings;
}

QString AttachmentsLine(const notation::Handout& handout, const KeyRecordings& recordings)
{
    const QString key = ToQString(handout.keyName);
    QStringList attached;
    for (const pdf::EmbeddedFile& file : recordings.attached)
        attached << Quoted(file.name);
    QStringList left;
    for (const KeyRecordings::LeftOut& file : recordings.leftOut)
        left << Quoted(file.name) + QStringLiteral(": ") + ToQString(file.reason);
    if (left.isEmpty())
        return QStringLiteral("As gravações de %1 vão anexadas a este PDF: %2.")
            .arg(key, attached.join(QStringLiteral(" e ")));
    if (attached.isEmpty())
        return QStringLiteral("As gravações de %1 não vão anexadas a este PDF. %2.")
            .arg(key, left.join(QStringLiteral("; ")));
    return QStringLiteral("A gravação %1 vai anexada a este PDF; a gravação %2 não vai: %3.")
        .arg(attached.join(QStringLiteral(" e ")), Quoted(recordings.leftOut.front().name),
             ToQString(recordings.leftOut.front().reason));
}

QByteArray WithAttachments(const QByteArray& document, const std::vector<pdf::EmbeddedFile>& files)
{
    std::string attached;
    try {
        attached = pdf::AttachFiles(
            std::string_view(document.constData(), static_cast<std::size_t>(document.size())),
            files);
    } catch (const pdf::PdfError& error) {
        // The cause in our words; the PDF syntax's reason, in English, only as a detail for
        // a bug report.
        throw std::runtime_error(
            "Não foi possível anexar as gravações ao PDF: a página que o programa compôs não "
            "tem a estrutura que os anexos exigem, uma falha do próprio programa. (Detalhe "
            "técnico: " +
            std::string(error.what()) + ".)");
    }
    return QByteArray(attached.data(), static_cast<qsizetype>(attached.size()));
}

QByteArray HandoutPdf(const notation::Handout& handout, const KeyRecordings& recordings)
{
    const QByteArray bytes = PagePdf(handout, QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     AttachmentsLine(handout, recordings));
    if (recordings.attached.empty())
        return bytes;
    return WithAttachments(bytes, recordings.attached);
}

QByteArray PrintedHandoutPdf(const notation::Handout& handout, const QPageLayout& layout)
{
    return PagePdf(handout, layout.pageSize(), layout.orientation(), QString());
}

} // namespace ui

#include "ui/handout_page.h"

#include "controls/application.h"
#include "controls/text.h"
#include "harmony/harmonic_field.h"
#include "recordings/recording_names.h"
#include "ui/staff_painter.h"
#include "ui/version.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <algorithm>
#include <stdexcept>

namespace ui {

namespace {

// The page's frame, in millimetres.
constexpr double Margin = 15.0;
constexpr double TitleSize = 6.0;   // the title's pixel size
constexpr double HeadingSize = 4.2; // each staff's heading
constexpr double FooterSize = 3.0;
constexpr double HeadingGap = 2.0; // between a heading and its staff
constexpr double SectionGap = 5.0; // between a staff's texts and the next heading
// The largest staff space, and the PDF's resolution.
constexpr double MaxSpace = 2.4;
constexpr int PdfDotsPerInch = 600;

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

QString AttachmentsNote(const notation::Handout& handout)
{
    QString names;
    for (bool dominants : {false, true}) {
        if (dominants)
            names += QStringLiteral(" e ");
        names +=
            QStringLiteral("“") +
            ToQString(recordings::KeyRecordingFileName(handout.keyIndex, ViewOfFile(dominants))) +
            QStringLiteral("”");
    }
    return QStringLiteral("As gravações de %1 vão anexadas a este PDF: %2.")
        .arg(ToQString(handout.keyName), names);
}

} // namespace

void PaintHandout(QPainter& painter, const QRectF& page, double dotsPerMm,
                  const notation::Handout& handout)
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

    // One staff space for the three staves: as wide as the content allows, as high as the
    // page leaves, never larger than MaxSpace.
    const StaffTextMetrics metrics;
    std::vector<notation::GrandStaff> staves;
    double widest = 0, heights = 0;
    for (const notation::HandoutSection& section : handout.sections) {
        staves.push_back(notation::LayOut(section.staff, metrics));
        widest = std::max(widest, staves.back().width);
        heights += staves.back().height;
    }
    const double sections = static_cast<double>(handout.sections.size());
    const double fixed = titleHeight * 1.6 + sections * (headingHeight + HeadingGap * mm) +
                         (sections - 1) * SectionGap * mm + 3 * footerHeight;
    const double space =
        std::min({MaxSpace * mm, content.width() / widest, (content.height() - fixed) / heights});
    // Laid out again to the content's width, so that the staves line up.
    for (std::size_t i = 0; i < staves.size(); ++i) {
        notation::StaffInput input = handout.sections[i].staff;
        input.minWidth = content.width() / space;
        staves[i] = notation::LayOut(input, metrics);
    }

    double y = content.top();
    painter.setFont(title);
    painter.drawText(QRectF(content.left(), y, content.width(), titleHeight), Qt::AlignCenter,
                     ToQString(handout.title));
    y += titleHeight * 1.6;
    for (std::size_t i = 0; i < staves.size(); ++i) {
        painter.setFont(heading);
        painter.setPen(colors.ink);
        painter.drawText(QRectF(content.left(), y, content.width(), headingHeight),
                         Qt::AlignLeft | Qt::AlignVCenter, ToQString(handout.sections[i].heading));
        y += headingHeight + HeadingGap * mm;
        PaintStaff(painter, staves[i], QPointF(content.left(), y), space, colors, false);
        y += staves[i].height * space + SectionGap * mm;
    }

    painter.setFont(footer);
    painter.setPen(colors.ink);
    const QRectF foot(content.left(), content.bottom() - 2 * footerHeight, content.width(),
                      2 * footerHeight);
    painter.drawText(foot, Qt::AlignLeft | Qt::AlignTop, AttachmentsNote(handout));
    painter.drawText(foot, Qt::AlignLeft | Qt::AlignBottom,
                     QStringLiteral("Tonivel %1 - software didático e livre de harmonia tonal")
                         .arg(ToQString(Version)));
    painter.restore();
}

std::vector<pdf::EmbeddedFile> KeyRecordingAttachments(const notation::Handout& handout)
{
    std::vector<pdf::EmbeddedFile> files;
    for (bool dominants : {false, true}) {
        const std::string name =
            recordings::KeyRecordingFileName(handout.keyIndex, ViewOfFile(dominants));
        QFile file(ToQString(name));
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("Não foi possível ler a gravação “" + name +
                                     "” para anexá-la ao PDF: " + file.errorString().toStdString() +
                                     ".");
        const QByteArray bytes = file.readAll();
        files.push_back({name,
                         "Gravação de " + handout.keyName +
                             (dominants ? ": dominantes secundárias" : ": campo harmônico"),
                         "audio/midi",
                         {bytes.begin(), bytes.end()}});
    }
    return files;
}

QByteArray HandoutPdf(const notation::Handout& handout,
                      const std::vector<pdf::EmbeddedFile>& attachments)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setResolution(PdfDotsPerInch);
        writer.setTitle(ToQString(handout.title));
        writer.setCreator(QStringLiteral("Tonivel %1").arg(ToQString(Version)));
        QPainter painter;
        if (!painter.begin(&writer))
            throw std::runtime_error("Não foi possível compor o PDF.");
        PaintHandout(painter, QRectF(0, 0, writer.width(), writer.height()), PdfDotsPerInch / 25.4,
                     handout);
        painter.end();
    }
    const std::string attached = pdf::AttachFiles(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), attachments);
    return QByteArray(attached.data(), static_cast<qsizetype>(attached.size()));
}

} // namespace ui

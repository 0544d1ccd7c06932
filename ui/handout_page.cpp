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
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>

namespace ui {

namespace {

// The page's frame, in millimetres.
constexpr double Margin = 12.0;
constexpr double TitleSize = 6.0;   // the title's pixel size
constexpr double TitleLines = 1.6;  // the title's line and the room under it, in its lines
constexpr double HeadingSize = 4.2; // each staff's heading
constexpr double FooterSize = 3.2;  // 9 points
constexpr double FooterLines = 3;   // the line on the recordings (up to two) and the credit
constexpr double HeadingGap = 2.0;  // between a heading and its staff
constexpr double SectionGap = 5.0;  // between a staff's texts and the next heading, at least
// The staff space: from MinSpace to MaxSpace as a page allows; down to LowestSpace (a
// staff 4.4 mm high, still read with ease) only on a page too small for the texts at
// their sizes otherwise.
constexpr double LowestSpace = 1.1;
constexpr double MinSpace = 1.6;
constexpr double MaxSpace = 2.6;
constexpr int PdfDotsPerInch = 600;
// The staves' texts, in points: readable on a photocopy, and never made smaller. On a
// page too narrow for them, names are broken into lines instead.
constexpr double DegreePoints = 9.5;
constexpr double NamePoints = 9.0;
constexpr double TonePoints = 9.0;
constexpr double MillimetresPerPoint = 25.4 / 72;
// The widest a text stands whole on a narrow page is found to this, in millimetres:
// from a word a line up to the usual.
constexpr double WidestTextWidth = 60.0;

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

// The page's fonts and the room its fixed parts take, in the painter's units.
struct PageFrame
{
    double mm;
    QRectF content;
    QFont title, heading, footer;
    double titleHeight, headingHeight, footerHeight;
    std::vector<double> headingHeights; // each section's, on as many lines as it needs

    PageFrame(const QRectF& page, double dotsPerMm, const notation::Handout& handout)
        : mm(dotsPerMm),
          content(page.adjusted(Margin * mm, Margin * mm, -Margin * mm, -Margin * mm)),
          title(PageFont(TitleSize * mm, true)), heading(PageFont(HeadingSize * mm, true)),
          footer(PageFont(FooterSize * mm, false)), titleHeight(QFontMetricsF(title).lineSpacing()),
          headingHeight(QFontMetricsF(heading).lineSpacing()),
          footerHeight(QFontMetricsF(footer).lineSpacing())
    {
        const QFontMetricsF metrics(heading);
        for (const notation::HandoutSection& section : handout.sections)
            headingHeights.push_back(
                std::max(headingHeight, metrics
                                            .boundingRect(QRectF(0, 0, content.width(), 0),
                                                          Qt::AlignLeft | Qt::TextWordWrap,
                                                          ToQString(section.heading))
                                            .height()));
    }

    // The height left for the staves of a page of the sections from first to before end,
    // the first page under the title; what the staves leave goes between the sections.
    double StavesRoom(bool firstPage, std::size_t first, std::size_t end) const
    {
        double room = content.height() - (firstPage ? titleHeight * TitleLines : 0.0) -
                      static_cast<double>(end - first - 1) * SectionGap * mm -
                      FooterLines * footerHeight;
        for (std::size_t i = first; i < end; ++i)
            room -= headingHeights[i] + HeadingGap * mm;
        return room;
    }
};

// The texts' sizes in staff spaces of a size, rounded up to the fonts' units so that
// no text comes out smaller than its points.
TextSizes TextSizesAt(double space, double mm)
{
    const auto size = [&](double points) {
        return std::ceil(points * MillimetresPerPoint * mm / space * UnitsPerSpace) / UnitsPerSpace;
    };
    return {size(DegreePoints), size(NamePoints), size(TonePoints)};
}

// Halves the range [low, high] seven times (to a 128th of it) for the largest value at
// which fits holds, given that it holds at low.
double Largest(double low, double high, const std::function<bool(double)>& fits)
{
    for (int round = 0; round < 7; ++round) {
        const double middle = (low + high) / 2;
        (fits(middle) ? low : high) = middle;
    }
    return low;
}

// The handout's staves laid out at one staff space and text width at a time, and the
// sections packed into pages at that layout.
class HandoutFit
{
public:
    HandoutFit(const PageFrame& frame, const notation::Handout& handout)
        : frame_(frame), handout_(handout)
    {
    }

    // textWidth in millimetres, 0 for the usual; minWidth in staff spaces.
    void LayOut(double space, double textWidth, double minWidth)
    {
        layout.space = space;
        layout.sizes = TextSizesAt(space, frame_.mm);
        const StaffTextMetrics metrics(layout.sizes);
        layout.staves.clear();
        heights_.clear();
        widest_ = 0;
        for (const notation::HandoutSection& section : handout_.sections) {
            notation::StaffInput input = section.staff;
            input.minWidth = minWidth;
            input.textWidth = textWidth * frame_.mm / space;
            layout.staves.push_back(notation::LayOut(input, metrics));
            widest_ = std::max(widest_, layout.staves.back().width);
            heights_.push_back(layout.staves.back().height);
        }
    }

    // The sections in order, each page taking as many as its height holds: the first
    // section of each page, or none when a section is too high for a page of its own.
    std::vector<std::size_t> Pack() const
    {
        std::vector<std::size_t> starts;
        for (std::size_t first = 0; first < Sections();) {
            const bool firstPage = starts.empty();
            double staves = heights_[first] * layout.space;
            if (staves > frame_.StavesRoom(firstPage, first, first + 1))
                return {};
            std::size_t next = first + 1;
            for (; next < Sections(); ++next) {
                const double more = staves + heights_[next] * layout.space;
                if (more > frame_.StavesRoom(firstPage, first, next + 1))
                    break;
                staves = more;
            }
            starts.push_back(first);
            first = next;
        }
        return starts;
    }

    bool WidthFits() const { return widest_ * layout.space <= frame_.content.width(); }

    bool Fits(double space, double textWidth, std::size_t pages)
    {
        LayOut(space, textWidth, 0);
        if (!WidthFits())
            return false;
        const std::size_t used = Pack().size();
        return used > 0 && used <= pages;
    }

    // Whether the sections fit the pages at space with the names broken into lines, at
    // the widest text width at which the staves' width fits, kept in textWidth.
    bool FitsBroken(double space, std::size_t pages)
    {
        const auto narrowEnough = [&](double width) {
            LayOut(space, width, 0);
            return WidthFits();
        };
        if (!narrowEnough(WidestTextWidth / 128)) // a word a line
            return false;
        textWidth = Largest(WidestTextWidth / 128, WidestTextWidth, narrowEnough);
        return Fits(space, textWidth, pages);
    }

    std::size_t Sections() const { return handout_.sections.size(); }

    HandoutLayout layout;
    double textWidth = 0; // in millimetres, 0 for the usual

private:
    const PageFrame& frame_;
    const notation::Handout& handout_;
    std::vector<double> heights_; // in staff spaces
    double widest_ = 0;
};

// The largest staff space, and its text width, at which the sections fit the fewest
// pages: the texts whole from MinSpace to MaxSpace, else broken into lines from
// LowestSpace to MinSpace; with no fit at all (a page far smaller than any paper for a
// handout), the smallest space with a word a line.
double LargestFittingSpace(HandoutFit& fit, double mm)
{
    for (std::size_t pages = 1; pages <= fit.Sections(); ++pages) {
        const auto usual = [&](double candidate) { return fit.Fits(candidate, 0, pages); };
        const auto broken = [&](double candidate) { return fit.FitsBroken(candidate, pages); };
        if (usual(MinSpace * mm)) {
            fit.textWidth = 0;
            return usual(MaxSpace * mm) ? MaxSpace * mm
                                        : Largest(MinSpace * mm, MaxSpace * mm, usual);
        }
        if (broken(LowestSpace * mm)) {
            const double space = broken(MinSpace * mm)
                                     ? MinSpace * mm
                                     : Largest(LowestSpace * mm, MinSpace * mm, broken);
            broken(space); // the text width for that space
            return space;
        }
    }
    fit.textWidth = WidestTextWidth / 128;
    return LowestSpace * mm;
}

// The title, with its accidentals as signs as the staves' texts have them; gives the
// height it takes.
double PaintTitle(QPainter& painter, const PageFrame& frame, const notation::Handout& handout)
{
    const QFontMetricsF titleMetrics(frame.title);
    DrawCentredText(
        painter,
        QPointF(frame.content.center().x(),
                frame.content.top() +
                    (frame.titleHeight + titleMetrics.ascent() - titleMetrics.descent()) / 2),
        ToQString(notation::WithAccidentalSigns(handout.title)), frame.title);
    return frame.titleHeight * TitleLines;
}

// The sections from first to before end, from y down, each under its heading; what
// height the page leaves goes between them, so that the page is filled evenly.
void PaintSections(QPainter& painter, const PageFrame& frame, const HandoutLayout& layout,
                   const notation::Handout& handout, std::size_t first, std::size_t end, double y,
                   const StaffColors& colors)
{
    const double mm = frame.mm;
    const QRectF& content = frame.content;
    double staves = 0;
    for (std::size_t i = first; i < end; ++i)
        staves += layout.staves[i].height * layout.space;
    const double spare = std::max(0.0, frame.StavesRoom(first == 0, first, end) - staves);
    const double sectionGap = SectionGap * mm + spare / static_cast<double>(end - first);
    for (std::size_t i = first; i < end; ++i) {
        painter.setFont(frame.heading);
        painter.setPen(colors.ink);
        const double headingHeight = frame.headingHeights[i];
        painter.drawText(QRectF(content.left(), y, content.width(), headingHeight),
                         Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                         ToQString(handout.sections[i].heading));
        y += headingHeight + HeadingGap * mm;
        PaintStaff(painter, layout.staves[i], QPointF(content.left(), y), layout.space, colors,
                   false, layout.sizes);
        y += layout.staves[i].height * layout.space + sectionGap;
    }
}

// The credit at a page's foot, and on the last page the line on the recordings above
// it, which may take two lines.
void PaintFoot(QPainter& painter, const PageFrame& frame, const QString& attachmentsLine,
               const StaffColors& colors)
{
    painter.setFont(frame.footer);
    painter.setPen(colors.ink);
    const QRectF& content = frame.content;
    const QRectF foot(content.left(), content.bottom() - FooterLines * frame.footerHeight,
                      content.width(), FooterLines * frame.footerHeight);
    if (!attachmentsLine.isEmpty())
        painter.drawText(foot.adjusted(0, 0, 0, -frame.footerHeight),
                         Qt::AlignLeft | Qt::AlignBottom | Qt::TextWordWrap, attachmentsLine);
    painter.drawText(foot, Qt::AlignLeft | Qt::AlignBottom,
                     QStringLiteral("Tonivel %1 - software didático e livre de harmonia tonal")
                         .arg(ToQString(Version)));
}

} // namespace

// The handout's staves are laid out for the room they have: one staff space for all, as
// large as the width and the height allow, from MinSpace to MaxSpace. The texts have a
// size of their own on paper: a larger space makes the staves wider and higher around
// texts of the same size, so the largest space that fits is found by halving. On a page
// where the texts do not fit so, the names are broken into lines as far as the width
// needs, and the staves get smaller, down to LowestSpace; and where a page cannot hold
// every section even then, the sections go on as many pages as they need. Last, laid
// out to the full width, so that the staves line up.
HandoutLayout LayOutHandout(const QRectF& page, double dotsPerMm, const notation::Handout& handout)
{
    const PageFrame frame(page, dotsPerMm, handout);
    HandoutFit fit(frame, handout);
    const double space = LargestFittingSpace(fit, dotsPerMm);
    fit.LayOut(space, fit.textWidth, 0);
    fit.layout.pageStarts = fit.Pack();
    if (fit.layout.pageStarts.empty())
        for (std::size_t i = 0; i < fit.Sections(); ++i)
            fit.layout.pageStarts.push_back(i);
    fit.LayOut(space, fit.textWidth, frame.content.width() / space);
    return fit.layout;
}

void PaintHandout(QPainter& painter, const QRectF& page, double dotsPerMm,
                  const notation::Handout& handout, const QString& attachmentsLine)
{
    const PageFrame frame(page, dotsPerMm, handout);
    const HandoutLayout layout = LayOutHandout(page, dotsPerMm, handout);
    auto* pages = dynamic_cast<QPagedPaintDevice*>(painter.device());
    const StaffColors colors = PrintColors();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    for (std::size_t p = 0; p < layout.pageStarts.size(); ++p) {
        if (p > 0 && (!pages || !pages->newPage()))
            break;
        const std::size_t first = layout.pageStarts[p];
        const std::size_t end =
            p + 1 < layout.pageStarts.size() ? layout.pageStarts[p + 1] : layout.staves.size();
        const bool last = end == layout.staves.size();
        painter.fillRect(page, colors.paper);
        painter.setPen(colors.ink);
        double y = frame.content.top();
        if (p == 0)
            y += PaintTitle(painter, frame, handout);
        PaintSections(painter, frame, layout, handout, first, end, y, colors);
        PaintFoot(painter, frame, last ? attachmentsLine : QString(), colors);
    }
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

// The handout's page as paper shows it: no text under 9 points and neighbouring texts
// apart, in every key, on the export's A4 page and on the smaller pages a print dialog
// may choose; from the page's layout, and read back from the PDF with Debian's PDF tools.

#include "support/chord_spellings.h"
#include "support/pdf_reading.h"
#include "support/test_application.h"

#include "harmony/notes.h"
#include "notation/handout.h"
#include "ui/handout_page.h"
#include "ui/staff_painter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

constexpr double PointsPerMm = 72 / 25.4;
// The PDF's resolution, as the handout is written.
constexpr double DotsPerInch = 600;
constexpr double DotsPerMm = DotsPerInch / 25.4;

struct Paper
{
    const char* name;
    QPageSize::PageSizeId size;
    QPageLayout::Orientation orientation;
};
// The export's page, then the pages a print dialog offers that are narrower or lower.
const Paper Papers[] = {
    {"A4", QPageSize::A4, QPageLayout::Portrait},
    {"Letter", QPageSize::Letter, QPageLayout::Portrait},
    {"A4 landscape", QPageSize::A4, QPageLayout::Landscape},
    {"A5", QPageSize::A5, QPageLayout::Portrait},
};

QRectF PageRect(const Paper& paper)
{
    const QSizeF mm = QPageLayout(QPageSize(paper.size), paper.orientation, QMarginsF())
                          .fullRect(QPageLayout::Millimeter)
                          .size();
    return {0, 0, mm.width() * DotsPerMm, mm.height() * DotsPerMm};
}

// The points a text of a style is drawn at.
double Points(const ui::HandoutLayout& layout, notation::TextStyle style)
{
    const double pixels = ui::TextFont(style, false, layout.sizes).pixelSize();
    return pixels / ui::UnitsPerSpace * layout.space / DotsPerMm * PointsPerMm;
}

std::string Named(const Paper& paper, std::string_view key)
{
    return std::string(key) + ", " + paper.name;
}

} // namespace

class HandoutPageTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { harmony::FillNoteNames(); }
    void cleanup() { harmony::ReleaseNoteNames(); }

    // In every key and on every paper: the staves' texts at 9 points or more; every text
    // line a millimetre and a half or more from its neighbours on the same line; every
    // staff within the page's margins of 12 mm, across and down; and on A4 one page.
    void textsAreNinePointsOrMoreAndStandApart()
    {
        for (const Paper& paper : Papers) {
            const QRectF page = PageRect(paper);
            const double width = page.width() / DotsPerMm - 24;
            const double height = page.height() / DotsPerMm - 24;
            for (const KeySpelling& key : testdata::Keys) {
                const std::string where = Named(paper, key.listText);
                const ui::HandoutLayout layout =
                    ui::LayOutHandout(page, DotsPerMm, notation::KeyHandout(key.keyIndex));
                for (const auto style : {notation::TextStyle::Degree, notation::TextStyle::Name,
                                         notation::TextStyle::Tone})
                    QVERIFY2(Points(layout, style) >= 9, where.c_str());
                if (std::string_view(paper.name) == "A4")
                    QVERIFY2(layout.pageStarts == std::vector<std::size_t>{0}, where.c_str());
                QVERIFY2(!layout.pageStarts.empty() && layout.pageStarts.front() == 0,
                         where.c_str());

                const double mm = layout.space / DotsPerMm; // millimetres a staff space
                const ui::StaffTextMetrics metrics(layout.sizes);
                std::vector<double> pageHeights(layout.pageStarts.size(), 0.0);
                for (std::size_t s = 0; s < layout.staves.size(); ++s) {
                    const notation::GrandStaff& staff = layout.staves[s];
                    QVERIFY2(staff.width * mm <= width + 0.01, where.c_str());
                    const auto onPage =
                        std::upper_bound(layout.pageStarts.begin(), layout.pageStarts.end(), s);
                    pageHeights[static_cast<std::size_t>(onPage - layout.pageStarts.begin() - 1)] +=
                        staff.height * mm;
                    // Each line's texts left to right, by their baselines.
                    std::map<std::pair<int, long>, std::vector<const notation::PlacedText*>> lines;
                    for (const notation::PlacedText& text : staff.texts)
                        lines[{static_cast<int>(text.style), std::lround(text.y * 1000)}].push_back(
                            &text);
                    for (auto& [line, texts] : lines) {
                        std::sort(texts.begin(), texts.end(),
                                  [](const auto* a, const auto* b) { return a->x < b->x; });
                        for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
                            const double right =
                                texts[i]->x + metrics.Width(texts[i]->text, texts[i]->style) / 2;
                            const double left =
                                texts[i + 1]->x -
                                metrics.Width(texts[i + 1]->text, texts[i + 1]->style) / 2;
                            QVERIFY2((left - right) * mm >= 1.5,
                                     (where + ": " + texts[i]->text + " | " + texts[i + 1]->text)
                                         .c_str());
                        }
                    }
                }
                for (double pageHeight : pageHeights)
                    QVERIFY2(pageHeight <= height, where.c_str());
            }
        }
    }

    // The extreme keys' handouts as written: the exported A4 page, and printed on the
    // smaller pages; every word the reader finds at 9 points or more, each font embedded.
    void thePdfReadsNinePointsOrMore()
    {
        QTemporaryDir folder;
        const ui::KeyRecordings none{
            {}, {{"x maior.MID", "o arquivo não existe"}, {"x dom.MID", "o arquivo não existe"}}};
        for (const char* keyText : {"Dó # Maior - 7 Sustenidos", "Dó b Maior - 7 Bemóis"})
            for (const Paper& paper : Papers) {
                const std::string where = Named(paper, keyText);
                const notation::Handout handout = notation::KeyHandout(Key(keyText).keyIndex);
                const bool exported = std::string_view(paper.name) == "A4";
                const QByteArray bytes =
                    exported ? ui::HandoutPdf(handout, none)
                             : ui::PrintedHandoutPdf(handout,
                                                     QPageLayout(QPageSize(paper.size),
                                                                 paper.orientation, QMarginsF()));
                const QString path = folder.filePath(QStringLiteral("folha.pdf"));
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
                file.close();

                const int pages = PdfPageCount(path);
                QVERIFY2(exported ? pages == 1 : pages >= 1, where.c_str());
                const QString fonts = RunPdfTool(QStringLiteral("pdffonts"), {path});
                const QStringList rows = fonts.split('\n', Qt::SkipEmptyParts).mid(2);
                QVERIFY2(rows.size() >= 2, qPrintable(fonts)); // the text font and the music font
                for (const QString& row : rows) // name type encoding emb sub uni object ID
                    QVERIFY2(row.contains(QStringLiteral(" yes ")), qPrintable(fonts));

                const std::vector<PdfWord> words = PdfWords(path);
                QVERIFY2(words.size() > 150, where.c_str());
                for (const PdfWord& word : words)
                    QVERIFY2(word.yMax - word.yMin >= 9 * WordBoxPerPoint - 0.01,
                             qPrintable(QString::fromStdString(where) + QStringLiteral(": ") +
                                        word.text));
                QCOMPARE(words.back().page, pages);
            }
    }
};

TONIVEL_QTEST_MAIN(HandoutPageTest)
#include "handout_page_test.moc"

#pragma once

// A PDF read back as its reader sees it, through Debian's PDF tools (poppler-utils): the
// words with their boxes, page by page, and the number of pages.

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

namespace testsupport {

// A tool's output, or "FAILED: " and its error.
inline QString RunPdfTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("FAILED: ") + program +
               QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The reader's box round a word, in points from the page's top left, is its font's ascent
// and descent: 1.117 of its size in the text font (and more in the music font's).
inline constexpr double WordBoxPerPoint = 1.117;

struct PdfWord
{
    int page; // from 1
    QString text;
    double xMin, yMin, xMax, yMax;
};

// Every word of the PDF with its box, as pdftotext -bbox reads them.
inline std::vector<PdfWord> PdfWords(const QString& path)
{
    const QString boxes = RunPdfTool(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    const QRegularExpression item(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    std::vector<PdfWord> words;
    int page = 0;
    for (auto match = item.globalMatch(boxes); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        if (found.captured(5).isNull() && found.captured(1).isNull()) {
            ++page;
            continue;
        }
        words.push_back({page, found.captured(5), found.captured(1).toDouble(),
                         found.captured(2).toDouble(), found.captured(3).toDouble(),
                         found.captured(4).toDouble()});
    }
    return words;
}

// The number of pages pdfinfo reads, or 0.
inline int PdfPageCount(const QString& path)
{
    const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)\\n"));
    return pages.match(RunPdfTool(QStringLiteral("pdfinfo"), {path})).captured(1).toInt();
}

} // namespace testsupport

#pragma once

#include "notation/handout.h"
#include "pdf/embedded_files.h"

#include <QByteArray>
#include <QPageLayout>
#include <QRectF>
#include <QString>

#include <string>
#include <vector>

class QPainter;

namespace ui {

// Paints the handout on a page: page is the paper's rectangle in the painter's
// coordinates, dotsPerMm their scale. The staves fill the width inside the margins.
// attachmentsLine, when not empty, is said above the credit line: paper has no
// attachments, so a printed page has none.
void PaintHandout(QPainter& painter, const QRectF& page, double dotsPerMm,
                  const notation::Handout& handout, const QString& attachmentsLine = QString());

// The handout's key's two recordings, read from the working directory where the program
// opens them, to attach to the handout: each through the player's own checks (a regular
// file, at most the player's size limit, a valid Standard MIDI File), so that a pipe
// is never waited on and a huge file never read. A recording that fails them is left
// out, with the reason.
struct KeyRecordings
{
    struct LeftOut
    {
        std::string name;   // "re dom.MID"
        std::string reason; // "o arquivo não existe"
    };
    std::vector<pdf::EmbeddedFile> attached;
    std::vector<LeftOut> leftOut;
};
KeyRecordings KeyRecordingAttachments(const notation::Handout& handout);

// The handout's own line on its recordings: "As gravações de Ré Maior vão anexadas a
// este PDF: …", or which of them are left out, and why.
QString AttachmentsLine(const notation::Handout& handout, const KeyRecordings& recordings);

// The document with the files attached after its last page (HandoutPdf's last step).
// Throws std::runtime_error with a Portuguese message that names the cause when the
// document does not have the form attaching needs (pdf::AttachFiles's PdfError, whose
// English reason is kept only as a detail).
QByteArray WithAttachments(const QByteArray& document, const std::vector<pdf::EmbeddedFile>& files);

// The handout as a one-page A4 PDF with its fonts embedded, the recordings that passed
// attached and the line that says so.
QByteArray HandoutPdf(const notation::Handout& handout, const KeyRecordings& recordings);

// The handout as printed to a PDF file: the page the print dialog chose, nothing
// attached and no line on attachments.
QByteArray PrintedHandoutPdf(const notation::Handout& handout, const QPageLayout& layout);

} // namespace ui

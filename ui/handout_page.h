#pragma once

#include "notation/handout.h"
#include "pdf/embedded_files.h"

#include <QByteArray>
#include <QRectF>

#include <vector>

class QPainter;

namespace ui {

// Paints the handout on a page: page is the paper's rectangle in the painter's
// coordinates, dotsPerMm their scale. The staves fill the width inside the margins.
void PaintHandout(QPainter& painter, const QRectF& page, double dotsPerMm,
                  const notation::Handout& handout);

// The current key's two recordings, read from the working directory where the program
// opens them, to attach to the handout. Throws std::runtime_error (a Portuguese message)
// when one cannot be read.
std::vector<pdf::EmbeddedFile> KeyRecordingAttachments(const notation::Handout& handout);

// The handout as a one-page A4 PDF with its fonts embedded and the files attached.
QByteArray HandoutPdf(const notation::Handout& handout,
                      const std::vector<pdf::EmbeddedFile>& attachments);

} // namespace ui

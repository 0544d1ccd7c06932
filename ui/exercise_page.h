// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exercises/correction.h"
#include "exercises/exercise.h"

#include <QByteArray>
#include <QRectF>

class QPainter;

namespace ui {

// What a work's page tells of its correction.
enum class Correction
{
    NotDone, // "Corrigir" has not been asked since the last change
    Done,    // the faults given are all there are
};

// The work for the teacher on an A4 page: its title and key, the staff with every fault
// marked as on screen, and the faults numbered, or that none was found, or that the work
// was not corrected; the credit at the foot. page is the paper in the painter's
// coordinates, dotsPerMm their scale.
void PaintExercisePage(QPainter& painter, const QRectF& page, double dotsPerMm,
                       const exercises::Work& work, const std::vector<exercises::Mistake>& mistakes,
                       Correction correction);

// The page as a PDF with its fonts embedded. Throws std::runtime_error with a Portuguese
// message when it cannot be composed.
QByteArray ExercisePdf(const exercises::Work& work, const std::vector<exercises::Mistake>& mistakes,
                       Correction correction);

} // namespace ui

// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
// Writes, for the notation editor's import test, the MusicXML of an exercise of the
// secondary dominants' level in Ré Maior with the program's solution, one contralto note
// left out (a measure's rest).
//
//   exercise_musicxml_sample OUTPUT.musicxml

#include "exercises/levels.h"
#include "exercises/musicxml.h"
#include "exercises/solution.h"
#include "harmony/notes.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "uso: exercise_musicxml_sample SAÍDA.musicxml\n");
        return 2;
    }
    harmony::FillNoteNames();
    const exercises::Exercise exercise = exercises::ExerciseOf(3, 6, 11);
    const auto solution = exercises::FindSolution(exercise);
    if (!solution)
        return 1;
    exercises::Work work{exercise, *solution};
    work.notes[2][exercises::Alto].reset();
    std::ofstream(argv[1], std::ios::binary) << exercises::MusicXml(work);
    return 0;
}

// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer entry point for the exercise file's reader: any bytes must either be read or
// refused with ExerciseFileError; anything else (another exception, a crash, a sanitizer
// report) is a fault in the reader. A file it reads must come back the same from the text
// the program writes of it, and be corrected and written as MusicXML without a fault.
#include "exercises/correction.h"
#include "exercises/exercise_file.h"
#include "exercises/musicxml.h"
#include "harmony/notes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool filled = [] {
        harmony::FillNoteNames();
        return true;
    }();
    (void)filled;
    exercises::Work work;
    try {
        work = exercises::ReadExercise(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const exercises::ExerciseFileError&) {
        return 0;
    }
    if (!(exercises::ReadExercise(exercises::WriteExercise(work)) == work))
        std::abort();
    (void)exercises::Correct(work);
    (void)exercises::MusicXml(work);
    return 0;
}

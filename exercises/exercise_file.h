// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The exercise file: one text format, in UTF-8, for a teacher's exercise written by hand
// (the key, the degrees and the given voice) and for a student's work saved with its
// notes. The README describes it, with an example. Reading checks every line and says
// in Portuguese, by line, what is wrong; nothing a file holds can crash it.

#include "exercises/exercise.h"

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace exercises {

// The format's first line names it and its version: "tonivel-exercicio 1".
inline constexpr std::string_view FileMagic = "tonivel-exercicio";
inline constexpr int FileVersion = 1;
// The largest file read: a work of 32 chords takes about 1 KB.
inline constexpr std::size_t MaxFileBytes = 64 * 1024;

// What is wrong with a file: what() is the whole Portuguese message, beginning with
// "Linha N: " when one line is at fault.
class ExerciseFileError : public std::runtime_error
{
public:
    ExerciseFileError(int line, const std::string& message);
    // The line at fault, counted from 1; 0 for the file as a whole.
    int Line() const { return line_; }

private:
    int line_;
};

// Reads a file's text. The given voice must be written whole, each note the root of its
// degree (over a given bass) or a tone of it (under a given soprano), within the voice's
// range. Throws ExerciseFileError.
Work ReadExercise(std::string_view text);

// The text of a work, as ReadExercise reads it back.
std::string WriteExercise(const Work& work);

// Reads a file from the disk: a regular file of at most MaxFileBytes, which ReadExercise
// reads. Throws ExerciseFileError, naming the file when it cannot be read.
Work ReadExerciseFile(const std::filesystem::path& path);

// A note as the file writes it: "Fá#3", "Sib2", "Dó4".
std::string NoteToken(const Note& note);

} // namespace exercises

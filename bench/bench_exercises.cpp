// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
// The exercises' work as a student waits on it: "Corrigir" on an 8-chord exercise of each
// level (the program's solution with two faults written in, in each of the fifteen keys),
// and "Ver uma solução" for every exercise of each level in every key.
#include "exercises/correction.h"
#include "exercises/levels.h"
#include "exercises/solution.h"
#include "harmony/notes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Summary
{
    double median, max;
    std::size_t count;
};

Summary Summarise(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return {n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2, values.back(), n};
}

double Since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main()
{
    harmony::FillNoteNames();
    constexpr int Runs = 5;
    std::printf("Exercises (ms; every key, %d runs each):\n", Runs);
    std::printf("  %-56s %9s %9s %5s  %s\n", "", "median", "max", "n", "target");
    bool met = true;
    for (std::size_t level = 0; level < exercises::Levels().size(); ++level) {
        const exercises::Level& shown = exercises::Levels()[level];
        std::vector<double> corrections, solutions;
        for (std::size_t p = 0; p < shown.progressions.size(); ++p)
            for (const harmony::KeyEntry& key : harmony::KeyTable) {
                const exercises::Exercise exercise = exercises::ExerciseOf(
                    static_cast<int>(level), static_cast<int>(p), key.keyIndex);
                std::optional<std::vector<exercises::ChordNotes>> solution;
                for (int run = 0; run < Runs; ++run) {
                    const Clock::time_point start = Clock::now();
                    solution = exercises::FindSolution(exercise);
                    solutions.push_back(Since(start));
                }
                if (!solution || exercise.chords.size() != 8)
                    continue;
                // Two faults: the soprano doubled an octave up in the third chord, and the
                // tenor left out of the sixth.
                exercises::Work work{exercise, *solution};
                work.notes[2][exercises::Soprano]->key += 12;
                work.notes[5][exercises::Tenor].reset();
                for (int run = 0; run < Runs; ++run) {
                    const Clock::time_point start = Clock::now();
                    const std::vector<exercises::Mistake> mistakes = exercises::Correct(work);
                    corrections.push_back(Since(start));
                    if (mistakes.empty())
                        return 1;
                }
            }
        const std::string name(shown.name);
        if (!corrections.empty()) {
            const Summary s = Summarise(corrections);
            std::printf("  %-56s %9.3f %9.3f %5zu  within 20 ms\n",
                        ("Corrigir, 8 chords, " + name).c_str(), s.median, s.max, s.count);
            met = met && s.max <= 20;
        }
        const Summary s = Summarise(solutions);
        std::printf("  %-56s %9.3f %9.3f %5zu  within 200 ms\n",
                    ("Ver uma solução, " + name).c_str(), s.median, s.max, s.count);
        met = met && s.max <= 200;
    }
    std::printf("  %s\n", met ? "every target met" : "A TARGET WAS MISSED");
    return met ? 0 : 1;
}

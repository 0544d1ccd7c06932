// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// "Corrigir": a work corrected as a teacher corrects it. Each chord against the degree
// asked (its notes, its tones, its doublings), then the voice-leading checker's rules on
// every run of complete chords (ranges, spacing, crossing, parallel and hidden fifths and
// octaves, the leading tone and the seventh). Each fault says where it is, which voices,
// how it is marked on the staff, and one sentence in Portuguese.

#include "exercises/exercise.h"

#include <string>
#include <vector>

namespace exercises {

enum class Fault
{
    // Of one chord.
    MissingNote,        // a voice not written yet
    WrongBass,          // a bass written by the student that is not the chord's root
    ForeignNote,        // a note that is not one of the chord's tones
    MissingRoot,        //
    MissingThird,       //
    MissingSeventh,     // in a seventh chord
    DoubledLeadingTone, // a dominant's third in two voices
    DoubledSeventh,     //
    CrossedVoices,      // a voice below the voice under it
    Spacing,            // neighbouring upper voices more than an octave apart
    Range,              // a voice outside its usual range
                        // Of the motion from a chord to the next.
    ParallelFifths,
    ParallelOctaves,
    HiddenFifths,  // the outer voices in similar motion into a fifth, the soprano leaping
    HiddenOctaves, // the same into an octave
    LeadingTone,   // a dominant's third that does not rise a half step to the next root
    Seventh,       // a seventh that does not fall by step
};

// How a fault is drawn on the staff: a ring round one note, or a line joining two notes
// of one chord.
struct Mark
{
    enum Shape
    {
        Ring,
        Join,
        Chord, // no note to point at (one missing): the chord's degree is marked
    };
    Shape shape;
    int chord;
    int voice;
    int otherVoice = -1;

    bool operator==(const Mark&) const = default;
};

struct Mistake
{
    Fault fault;
    int chord;           // the chord, or the first of the two of a motion (from 0)
    int voice;           // the voice it is in; for two voices, the lower
    int otherVoice = -1; // the upper of two voices
    std::string text;    // "Quintas paralelas entre o soprano e o baixo, do acorde 2 para o 3."
    std::vector<Mark> marks;
};

// Every fault of a work, chord by chord: each chord's own first, then the motion from it
// to the next (a motion only between chords with all their notes written).
std::vector<Mistake> Correct(const Work& work);

// Whether a complete voicing of an exercise's chord passes the chord rules (its notes,
// tones and doublings), for the search of a solution. The bass is the chord's root.
bool ChordRulesHold(const DegreeChord& chord, const std::array<int, VoiceCount>& keys);

} // namespace exercises

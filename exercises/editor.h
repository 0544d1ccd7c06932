// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Writing on an exercise: a chord and a voice chosen, the note placed by its letter at the
// octave nearest the voice's line, moved by step or octave, raised or lowered, erased;
// every change undone and redone. The given voice is never written over.

#include "exercises/exercise.h"

#include <optional>
#include <vector>

namespace exercises {

// Letters as steps from Dó: 0 Dó, 1 Ré, 2 Mi, 3 Fá, 4 Sol, 5 Lá, 6 Si.
// The letter of a key pressed: C D E F G A B (either case), or the solfège keys 1 (Dó) to
// 7 (Si); -1 for any other character.
int LetterOfKey(char32_t character);

class Editor
{
public:
    explicit Editor(Work work);

    const Work& Current() const { return work_; }
    int Chord() const { return chord_; }
    int Voice() const { return voice_; }
    // Whether a voice may be written: every voice but the given one.
    bool Writable(int voice) const;

    // Chooses a chord and a writable voice (a given voice leaves the voice as it was); a
    // chord out of range is taken to the nearest.
    void Select(int chord, int voice);
    // Tab and Shift+Tab: the next writable voice down (soprano, contralto, tenor...) or
    // up, round the chord.
    void NextVoice();
    void PreviousVoice();
    // Right and Left: the next or previous chord, the voice kept. False at an end.
    bool NextChord();
    bool PreviousChord();

    // Each writing returns the note written, to be heard, or nothing when nothing
    // changed (no note to move, a note beyond the names or the keyboard).
    // The letter's note as the key's signature alters it, at the octave nearest the
    // voice's note here, or else its nearest note before or after, or else the middle of
    // its range.
    std::optional<Note> PlaceLetter(int letter);
    // The note written at a letter and octave (the middle Dó being Dó 4), as the key's
    // signature alters it: a click on a line or space.
    std::optional<Note> PlaceAt(int letter, int octave);
    // Up or down by steps of the scale, the new letter as the signature alters it.
    std::optional<Note> Step(int steps);
    // Up or down an octave.
    std::optional<Note> Octave(int direction);
    // A sharp more (+1) or a flat more (-1) on the note, its letter kept.
    std::optional<Note> Alter(int direction);
    // Takes the note away; false when there was none.
    bool Erase();

    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    // Each returns false with nothing to undo or redo; the chord and voice go back to
    // where the change was.
    bool Undo();
    bool Redo();

    // Whether the notes differ from the last MarkSaved (or from the start).
    bool Modified() const;
    void MarkSaved();

private:
    struct Snapshot
    {
        std::vector<ChordNotes> notes;
        int chord;
        int voice;
    };

    std::optional<Note>& Here();
    // The key the voice's line stands near at the chosen chord.
    int ReferenceKey() const;
    std::optional<Note> Write(Note note);

    Work work_;
    int chord_ = 0;
    int voice_ = Soprano;
    std::vector<Snapshot> undo_;
    std::vector<Snapshot> redo_;
    std::vector<ChordNotes> saved_;
};

} // namespace exercises

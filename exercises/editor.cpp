// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercises/editor.h"

#include "harmony/notes.h"
#include "notation/spelling.h"

#include <algorithm>
#include <cstdlib>

namespace exercises {

namespace {

// The NoteNames positions of the natural letters from Dó: Dó 9, Ré 11, Mi 13, Fá 8, Sol 10,
// Lá 12, Si 14; each sharp is seven positions on.
constexpr std::array<int, 7> NaturalPositions{9, 11, 13, 8, 10, 12, 14};
constexpr int PositionsPerAlter = 7;

// Where a voice's line starts with nothing written near it: the middle of its range.
constexpr std::array<int, VoiceCount> VoiceMiddles{50, 57, 64, 71};

// The keys a note may be written on: from Dó 1 to Dó 7, far past any voice's range.
constexpr int LowestKey = 24;
constexpr int HighestKey = 96;

// Letters count from 0 for Dó. Fá sharp is 8 + 7 = 15 and Si flat is 14 - 7 = 7.
int PositionOf(int letter, int alter)
{
    return NaturalPositions[static_cast<std::size_t>(letter)] + PositionsPerAlter * alter;
}

// The one place where a letter, alteration and octave become a Note. Nothing comes back when the
// name is off the NoteNames or the key out of range, and the callers then leave the work as it is.
std::optional<Note> NoteOf(int letter, int alter, int octave)
{
    const int position = PositionOf(letter, alter);
    const int key = notation::SoundingKey({letter, alter, octave});
    if (position < 0 || position >= harmony::NoteCount || key < LowestKey || key > HighestKey)
        return std::nullopt;
    return Note{position, key};
}

} // namespace

// Capitals, small letters and the digits 1 to 7 give the same numbers: G, g and 5 all give 4. Any
// other character gives -1, which PlaceLetter refuses.
int LetterOfKey(char32_t character)
{
    static constexpr std::u32string_view Letters = U"CDEFGAB";
    static constexpr std::u32string_view Lower = U"cdefgab";
    if (const std::size_t at = Letters.find(character); at != std::u32string_view::npos)
        return static_cast<int>(at);
    if (const std::size_t at = Lower.find(character); at != std::u32string_view::npos)
        return static_cast<int>(at);
    if (character >= U'1' && character <= U'7')
        return static_cast<int>(character - U'1');
    return -1;
}

Editor::Editor(Work work) : work_(std::move(work)), saved_(work_.notes)
{
    // One entry for each chord, so that chord_ can index both lists. The saved notes were copied
    // before this.
    work_.notes.resize(work_.exercise.chords.size());
    if (!Writable(voice_))
        NextVoice();
}

bool Editor::Writable(int voice) const
{
    return voice >= 0 && voice < VoiceCount && voice != work_.exercise.givenVoice;
}

// A voice that cannot be written is ignored, but the chord still changes. With no chords last is
// -1, and the max keeps the clamp's upper bound from falling below its lower one.
void Editor::Select(int chord, int voice)
{
    const int last = static_cast<int>(work_.notes.size()) - 1;
    chord_ = std::clamp(chord, 0, std::max(0, last));
    if (Writable(voice))
        voice_ = voice;
}

void Editor::NextVoice()
{
    for (int i = 1; i <= VoiceCount; ++i) {
        // Goes down a voice at a time and round from the lowest to the highest, passing over the
        // given voice. Adding 2 * VoiceCount keeps the number positive: with four voices, voice 0
        // gives (0 - 1 + 8) % 4 = 3.
        const int voice = (voice_ - i + 2 * VoiceCount) % VoiceCount;
        if (Writable(voice)) {
            voice_ = voice;
            return;
        }
    }
}

void Editor::PreviousVoice()
{
    for (int i = 1; i <= VoiceCount; ++i) {
        const int voice = (voice_ + i) % VoiceCount;
        if (Writable(voice)) {
            voice_ = voice;
            return;
        }
    }
}

bool Editor::NextChord()
{
    // Adding 1 to chord_ instead of taking 1 from the size also covers a work with no chords.
    if (chord_ + 1 >= static_cast<int>(work_.notes.size()))
        return false;
    ++chord_;
    return true;
}

bool Editor::PreviousChord()
{
    if (chord_ == 0)
        return false;
    --chord_;
    return true;
}

// Needs at least one chord, so the callers test for an empty work first.
std::optional<Note>& Editor::Here()
{
    return work_.notes[static_cast<std::size_t>(chord_)][static_cast<std::size_t>(voice_)];
}

int Editor::ReferenceKey() const
{
    const auto at = [&](int chord) -> const std::optional<Note>& {
        return work_.notes[static_cast<std::size_t>(chord)][static_cast<std::size_t>(voice_)];
    };
    const int count = static_cast<int>(work_.notes.size());
    // Looks outward from the current chord in the same voice: the note already here, then one
    // chord back, one ahead, two back and so on. The earlier chord wins at equal distance.
    for (int distance = 0; distance < count; ++distance) {
        if (chord_ - distance >= 0 && at(chord_ - distance))
            return at(chord_ - distance)->key;
        if (chord_ + distance < count && at(chord_ + distance))
            return at(chord_ + distance)->key;
    }
    return VoiceMiddles[static_cast<std::size_t>(voice_)];
}

// The placing and moving methods all end here, so the given voice is guarded and the undo step
// recorded in one place.
std::optional<Note> Editor::Write(Note note)
{
    if (work_.notes.empty() || !Writable(voice_))
        return std::nullopt;
    std::optional<Note>& here = Here();
    // Writing the same note again succeeds without an undo step and keeps what can be redone.
    if (here == note)
        return note;
    // The snapshot must be taken before the note changes. Its chord and voice say where the change
    // was made.
    undo_.push_back({work_.notes, chord_, voice_});
    redo_.clear();
    here = note;
    return note;
}

std::optional<Note> Editor::PlaceLetter(int letter)
{
    if (letter < 0 || letter >= notation::LetterCount || work_.notes.empty())
        return std::nullopt;
    const int alter = notation::KeySignatureOf(work_.exercise.keyIndex).AlterOf(letter);
    const int reference = ReferenceKey();
    std::optional<Note> best;
    // Octaves rise, so the test with <= lets the later, higher note win a tie: from key 60, Fá
    // sharp at 54 and at 66 are both 6 away, and 66 is taken.
    for (int octave = 0; octave <= 8; ++octave) {
        const std::optional<Note> note = NoteOf(letter, alter, octave);
        // The nearest; of two as near, the higher.
        if (note && (!best || std::abs(note->key - reference) <= std::abs(best->key - reference)))
            best = note;
    }
    if (!best)
        return std::nullopt;
    return Write(*best);
}

std::optional<Note> Editor::PlaceAt(int letter, int octave)
{
    if (letter < 0 || letter >= notation::LetterCount || work_.notes.empty())
        return std::nullopt;
    const int alter = notation::KeySignatureOf(work_.exercise.keyIndex).AlterOf(letter);
    const std::optional<Note> note = NoteOf(letter, alter, octave);
    if (!note)
        return std::nullopt;
    return Write(*note);
}

// Moves along the letters and takes the alteration from the key signature, so an accidental the
// note had is dropped.
std::optional<Note> Editor::Step(int steps)
{
    if (work_.notes.empty() || !Here())
        return std::nullopt;
    const notation::WrittenNote written = notation::WriteNote(Here()->position, Here()->key);
    const int step = written.Step() + steps;
    // Keeps the letter from 0 to 6 for negative steps too, and makes step - letter an exact
    // multiple of 7: step 27 gives letter 6 and octave 3.
    const int letter =
        (step % notation::LetterCount + notation::LetterCount) % notation::LetterCount;
    const int octave = (step - letter) / notation::LetterCount;
    const int alter = notation::KeySignatureOf(work_.exercise.keyIndex).AlterOf(letter);
    const std::optional<Note> note = NoteOf(letter, alter, octave);
    if (!note)
        return std::nullopt;
    return Write(*note);
}

std::optional<Note> Editor::Octave(int direction)
{
    if (work_.notes.empty() || !Here() || direction == 0)
        return std::nullopt;
    const int key = Here()->key + (direction > 0 ? 12 : -12);
    if (key < LowestKey || key > HighestKey)
        return std::nullopt;
    // The position stays, since the note's name is the same in every octave.
    return Write({Here()->position, key});
}

std::optional<Note> Editor::Alter(int direction)
{
    if (work_.notes.empty() || !Here() || direction == 0)
        return std::nullopt;
    const int sign = direction > 0 ? 1 : -1;
    // A half step on the same letter: Dó at position 9 and key 60 goes up to position 16 and key
    // 61, Dó sharp and not Ré flat.
    const Note note{Here()->position + sign * PositionsPerAlter, Here()->key + sign};
    if (note.position < 0 || note.position >= harmony::NoteCount || note.key < LowestKey ||
        note.key > HighestKey)
        return std::nullopt;
    return Write(note);
}

bool Editor::Erase()
{
    // Erase does not pass through Write, so it guards the given voice itself. An empty place gives
    // false and no undo step.
    if (work_.notes.empty() || !Writable(voice_) || !Here())
        return false;
    undo_.push_back({work_.notes, chord_, voice_});
    redo_.clear();
    Here().reset();
    return true;
}

bool Editor::Undo()
{
    if (undo_.empty())
        return false;
    Snapshot snapshot = std::move(undo_.back());
    undo_.pop_back();
    // The redo step takes the notes as they are now but the snapshot's chord and voice, so Redo
    // returns to where the change was made, even if the selection has moved since.
    redo_.push_back({work_.notes, snapshot.chord, snapshot.voice});
    work_.notes = std::move(snapshot.notes);
    chord_ = snapshot.chord;
    voice_ = snapshot.voice;
    return true;
}

// The mirror of Undo. Unlike a new note, it leaves the remaining redo steps in place.
bool Editor::Redo()
{
    if (redo_.empty())
        return false;
    Snapshot snapshot = std::move(redo_.back());
    redo_.pop_back();
    undo_.push_back({work_.notes, snapshot.chord, snapshot.voice});
    work_.notes = std::move(snapshot.notes);
    chord_ = snapshot.chord;
    voice_ = snapshot.voice;
    return true;
}

bool Editor::Modified() const
{
    // Compares the notes themselves, so undoing back to the saved notes counts as unmodified.
    return work_.notes != saved_;
}

void Editor::MarkSaved()
{
    saved_ = work_.notes;
}

} // namespace exercises

// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercises/correction.h"

#include "harmony/notes.h"
#include "harmony/voice_leading.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace exercises {

namespace {

// The sentence of each fault. In them {voz} is the fault's voice (the lower of two),
// {outra} the upper of two, {n} the chord's number and {m} the next one's, {grau} the
// degree asked and {nota} the note.
struct Sentence
{
    Fault fault;
    std::string_view text;
};

constexpr std::array<Sentence, 17> Sentences{{
    {Fault::MissingNote, "Falta a nota do {voz} no acorde {n}."},
    {Fault::WrongBass, "O baixo do acorde {n} ({nota}) não é a fundamental de {grau}."},
    {Fault::ForeignNote, "O {voz} tem {nota}, que não é nota de {grau}, no acorde {n}."},
    {Fault::MissingRoot, "Falta a fundamental de {grau} no acorde {n}."},
    {Fault::MissingThird, "Falta a terça de {grau} no acorde {n}."},
    {Fault::MissingSeventh, "Falta a sétima de {grau} no acorde {n}."},
    {Fault::DoubledLeadingTone,
     "A sensível ({nota}) está dobrada no {voz} e no {outra}, no acorde {n}."},
    {Fault::DoubledSeventh, "A sétima ({nota}) está dobrada no {voz} e no {outra}, no acorde {n}."},
    {Fault::CrossedVoices, "Vozes cruzadas: o {voz} passa acima do {outra} no acorde {n}."},
    {Fault::Spacing, "Mais de uma oitava entre o {outra} e o {voz} no acorde {n}."},
    {Fault::Range, "O {voz} sai da sua extensão no acorde {n} ({nota})."},
    {Fault::ParallelFifths,
     "Quintas paralelas entre o {outra} e o {voz}, do acorde {n} para o {m}."},
    {Fault::ParallelOctaves,
     "Oitavas paralelas entre o {outra} e o {voz}, do acorde {n} para o {m}."},
    {Fault::HiddenFifths, "Quintas ocultas entre o {outra} e o {voz}, do acorde {n} para o {m}."},
    {Fault::HiddenOctaves, "Oitavas ocultas entre o {outra} e o {voz}, do acorde {n} para o {m}."},
    {Fault::LeadingTone,
     "A sensível no {voz} não sobe meio tom para a fundamental, do acorde {n} para o {m}."},
    {Fault::Seventh, "A sétima no {voz} não desce por grau, do acorde {n} para o {m}."},
}};

// SentenceOf indexes Sentences with the value of the Fault, so row i must hold the enumerator of
// value i. A row out of place stops the build here instead of giving a fault another fault's
// sentence.
constexpr bool EveryFaultHasItsSentence()
{
    for (std::size_t i = 0; i < Sentences.size(); ++i)
        if (Sentences[i].fault != static_cast<Fault>(i))
            return false;
    return true;
}
static_assert(EveryFaultHasItsSentence());

// The remainder of a negative number is negative in C++, so 12 is added and the remainder taken
// again: -1 gives -1, then 11, and 60 gives 0, then 12, then 0. The result is from 0 to 11 for a
// negative key too.
int ClassOf(int key)
{
    return (key % 12 + 12) % 12;
}

std::string Replaced(std::string text, std::string_view field, const std::string& value)
{
    // The search goes on after the text just put in, not at its start, so a value that contained
    // the field itself would not be replaced again and the loop ends.
    for (std::size_t at = text.find(field); at != std::string::npos;
         at = text.find(field, at + value.size()))
        text.replace(at, field.size(), value);
    return text;
}

// Where a fault is, as CheckChordRules and Correct hand it to Add. It only refers to the work, so
// it must not outlive it. Chord counts from 0, and otherVoice is -1 for a fault of one voice.
struct Place
{
    const Work& work;
    int chord;
    int voice;
    int otherVoice;
};

// Fills in the fields one after another. A field absent from the sentence costs nothing, so every
// fault goes through the same steps.
std::string SentenceOf(Fault fault, const Place& place)
{
    std::string text(Sentences[static_cast<std::size_t>(fault)].text);
    const auto chord = static_cast<std::size_t>(place.chord);
    text = Replaced(std::move(text), "{voz}", std::string(VoiceWord(place.voice)));
    if (place.otherVoice >= 0)
        text = Replaced(std::move(text), "{outra}", std::string(VoiceWord(place.otherVoice)));
    // Chords count from 0 inside and from 1 in the sentences: chord 1 is told as "2", and the
    // chord its motion leads to as "3".
    text = Replaced(std::move(text), "{n}", std::to_string(place.chord + 1));
    text = Replaced(std::move(text), "{m}", std::to_string(place.chord + 2));
    text = Replaced(std::move(text), "{grau}", place.work.exercise.chords[chord].degree);
    const std::optional<Note>& note =
        place.work.notes[chord][static_cast<std::size_t>(place.voice)];
    // A missing note has no name to give. The sentences with {nota} belong to faults of notes that
    // are written, so the field is not left standing in them.
    if (note)
        text = Replaced(std::move(text), "{nota}", NoteText(*note));
    return text;
}

// Turns a fault into what is drawn for it. For a motion, chord is the first of the two, so the
// second mark goes on chord + 1. Join marks name both voices, while rings on two voices are two
// separate marks.
std::vector<Mark> MarksOf(Fault fault, int chord, int voice, int otherVoice)
{
    switch (fault) {
    case Fault::MissingNote:
    case Fault::MissingRoot:
    case Fault::MissingThird:
    case Fault::MissingSeventh:
        return {{Mark::Chord, chord, voice}};
    case Fault::WrongBass:
    case Fault::ForeignNote:
    case Fault::Range:
        return {{Mark::Ring, chord, voice}};
    case Fault::DoubledLeadingTone:
    case Fault::DoubledSeventh:
    case Fault::CrossedVoices:
        return {{Mark::Ring, chord, voice}, {Mark::Ring, chord, otherVoice}};
    case Fault::Spacing:
        return {{Mark::Join, chord, voice, otherVoice}};
    case Fault::ParallelFifths:
    case Fault::ParallelOctaves:
    case Fault::HiddenFifths:
    case Fault::HiddenOctaves:
        return {{Mark::Join, chord, voice, otherVoice}, {Mark::Join, chord + 1, voice, otherVoice}};
    case Fault::LeadingTone:
    case Fault::Seventh:
        return {{Mark::Ring, chord, voice}, {Mark::Ring, chord + 1, voice}};
    }
    return {};
}

// Translates the checker's faults by name and not by a cast: the checker has no counterpart for
// faults such as MissingNote, so the values of the two enums need not agree.
Fault FaultOf(harmony::Fault fault)
{
    switch (fault) {
    case harmony::Fault::ParallelFifths:
        return Fault::ParallelFifths;
    case harmony::Fault::ParallelOctaves:
        return Fault::ParallelOctaves;
    case harmony::Fault::HiddenFifths:
        return Fault::HiddenFifths;
    case harmony::Fault::HiddenOctaves:
        return Fault::HiddenOctaves;
    case harmony::Fault::LeadingTone:
        return Fault::LeadingTone;
    case harmony::Fault::Seventh:
        return Fault::Seventh;
    case harmony::Fault::CrossedVoices:
        return Fault::CrossedVoices;
    case harmony::Fault::Spacing:
        return Fault::Spacing;
    case harmony::Fault::Range:
        return Fault::Range;
    }
    return Fault::Range;
}

// A fault found, with the order it is told in: a chord's own faults, then the motion
// from it to the next.
struct Found
{
    Mistake mistake;
    // Second key of the sort in Correct, after the chord.
    int phase; // 0 the chord rules, 1 the checker's
};

// Builds the sentence and the marks at once, while the place is at hand, so that sorting later
// moves finished mistakes only.
void Add(std::vector<Found>& found, Fault fault, const Place& place, int phase)
{
    found.push_back({{fault, place.chord, place.voice, place.otherVoice, SentenceOf(fault, place),
                      MarksOf(fault, place.chord, place.voice, place.otherVoice)},
                     phase});
}

// The voices holding a pitch class, from the bass up.
std::vector<int> VoicesOn(const ChordNotes& notes, int pitchClass)
{
    // Voices not written are skipped. The rising order lets the caller take voices[0] as the lower
    // voice and voices[1] as the upper.
    std::vector<int> voices;
    for (int voice = 0; voice < VoiceCount; ++voice)
        if (const auto& note = notes[static_cast<std::size_t>(voice)];
            note && ClassOf(note->key) == pitchClass)
            voices.push_back(voice);
    return voices;
}

void CheckChordRules(const Work& work, int index, std::vector<Found>& found)
{
    const DegreeChord& chord = work.exercise.chords[static_cast<std::size_t>(index)];
    const ChordNotes& notes = work.notes[static_cast<std::size_t>(index)];
    // The classes keep the order of chord.tones: 0 the root, 1 the third, 2 the fifth and, in a
    // seventh chord, 3 the seventh. The tests below rely on these places.
    std::vector<int> classes;
    for (int tone : chord.tones)
        classes.push_back(harmony::PitchClassOf(tone));
    bool complete = true;
    // From the highest voice down, so the missing notes of a chord are told in that order; the
    // stable sort in Correct keeps it.
    for (int voice = VoiceCount; voice-- > 0;) {
        if (!notes[static_cast<std::size_t>(voice)]) {
            complete = false;
            Add(found, Fault::MissingNote, {work, index, voice, -1}, 0);
        }
    }
    for (int voice = 0; voice < VoiceCount; ++voice) {
        const std::optional<Note>& note = notes[static_cast<std::size_t>(voice)];
        if (!note)
            continue;
        const int pitchClass = ClassOf(note->key);
        // A note gets one of these faults at most: a foreign bass is told as ForeignNote alone.
        // With the classes 0, 4 and 7, a bass on key 52 has class 4, a tone but not the root, so
        // it is a WrongBass, unless the bass was given by the exercise.
        if (std::find(classes.begin(), classes.end(), pitchClass) == classes.end())
            Add(found, Fault::ForeignNote, {work, index, voice, -1}, 0);
        else if (voice == Bass && work.exercise.givenVoice != Bass && pitchClass != classes[0])
            Add(found, Fault::WrongBass, {work, index, voice, -1}, 0);
    }
    // While a voice is empty, its note could still bring the missing tone, so tones are judged
    // only in a full chord. The fifth is not in the list and may be left out. The size test below
    // passes over the seventh of a triad.
    if (complete) {
        const std::array<std::pair<std::size_t, Fault>, 3> needed{{
            {0, Fault::MissingRoot},
            {1, Fault::MissingThird},
            {3, Fault::MissingSeventh},
        }};
        for (const auto& [tone, fault] : needed)
            if (tone < classes.size() && VoicesOn(notes, classes[tone]).empty())
                Add(found, fault, {work, index, VoiceCount - 1, -1}, 0);
    }
    // Also runs on a chord with empty voices, since two notes already written are enough for a
    // doubling. A tone in three voices gives one fault, for the lowest two.
    const auto doubled = [&](std::size_t tone, Fault fault) {
        if (tone >= classes.size())
            return;
        const std::vector<int> voices = VoicesOn(notes, classes[tone]);
        if (voices.size() >= 2)
            Add(found, fault, {work, index, voices[0], voices[1]}, 0);
    };
    // The third is a leading tone only in a dominant; in other chords it may be doubled.
    if (chord.dominant)
        doubled(1, Fault::DoubledLeadingTone);
    doubled(3, Fault::DoubledSeventh);
}

// The chord must be complete, because each note is read without a test. Correct calls this only
// after Complete.
harmony::SoundingChord Sounding(const DegreeChord& chord, const ChordNotes& notes)
{
    std::vector<int> keys;
    for (const std::optional<Note>& note : notes)
        keys.push_back(note->key);
    const auto tone = [&](std::size_t i) {
        // A tone the chord lacks, such as the seventh of a triad, is passed as -1, which is no
        // pitch class.
        return i < chord.tones.size() ? harmony::PitchClassOf(chord.tones[i]) : -1;
    };
    return {chord.degree, std::move(keys), tone(0), tone(1), tone(2), tone(3), chord.dominant};
}

bool Complete(const ChordNotes& notes)
{
    return std::all_of(notes.begin(), notes.end(),
                       [](const std::optional<Note>& note) { return note.has_value(); });
}

} // namespace

std::vector<Mistake> Correct(const Work& work)
{
    // Stops at the shorter list, so both can be indexed below.
    const std::size_t count = std::min(work.notes.size(), work.exercise.chords.size());
    std::vector<Found> found;
    for (std::size_t i = 0; i < count; ++i)
        CheckChordRules(work, static_cast<int>(i), found);
    // The checker on each run of complete chords.
    for (std::size_t start = 0; start < count;) {
        if (!Complete(work.notes[start])) {
            ++start;
            continue;
        }
        // A chord with an empty voice ends the run, so no motion is judged across it. With five
        // chords and the third incomplete, the checker gets chords 0 and 1, then 3 and 4.
        std::size_t end = start;
        std::vector<harmony::SoundingChord> run;
        for (; end < count && Complete(work.notes[end]); ++end)
            run.push_back(Sounding(work.exercise.chords[end], work.notes[end]));
        for (const harmony::VoiceLeadingFault& fault : harmony::CheckVoiceLeading(run)) {
            // The checker counts from the start of its run: its chord 0 in a run that starts at 3
            // is chord 3 of the work.
            const int chord = static_cast<int>(start) + fault.chord;
            Add(found, FaultOf(fault.fault), {work, chord, fault.voice, fault.otherVoice}, 1);
        }
        // The chord at start was complete, so end is at least start + 1 and the loop moves on.
        start = end;
    }
    // The chord rules were added for the whole work before the checker's faults, so the two are
    // interleaved here. Being stable, the sort keeps the order in which faults of the same chord
    // and phase were found.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return std::pair(a.mistake.chord, a.phase) < std::pair(b.mistake.chord, b.phase);
    });
    std::vector<Mistake> mistakes;
    for (Found& f : found)
        mistakes.push_back(std::move(f.mistake));
    return mistakes;
}

// The rules of CheckChordRules as a yes or no, leaving at the first failure and building no
// sentences. The chord must have at least a root and a third.
bool ChordRulesHold(const DegreeChord& chord, const std::array<int, VoiceCount>& keys)
{
    std::vector<int> classes;
    for (int tone : chord.tones)
        classes.push_back(harmony::PitchClassOf(tone));
    if (ClassOf(keys[Bass]) != classes[0])
        return false;
    // Counts the voices on each tone, by its place in chord.tones. Four places are enough for a
    // seventh chord.
    std::array<int, 4> toneCount{};
    for (int key : keys) {
        const auto at = std::find(classes.begin(), classes.end(), ClassOf(key));
        if (at == classes.end())
            return false;
        ++toneCount[static_cast<std::size_t>(at - classes.begin())];
    }
    const bool seventh = classes.size() > 3;
    // The fifth's count is not tested. With the classes 7, 11, 2 and 5, the keys 43, 59, 65 and 67
    // count 2, 1, 0 and 1: root, third and seventh are there, the last two once each, so the
    // voicing passes.
    return toneCount[0] > 0 && toneCount[1] > 0 && (!seventh || toneCount[3] == 1) &&
           (!chord.dominant || toneCount[1] == 1);
}

} // namespace exercises

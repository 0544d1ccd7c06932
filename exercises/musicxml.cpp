// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercises/musicxml.h"

#include "harmony/notes.h"
#include "notation/spelling.h"

#include <array>
#include <map>
#include <string_view>

namespace exercises {

namespace {

// Indexed by a written note's letter, counted from C as 0.
constexpr std::array<char, 7> Steps{'C', 'D', 'E', 'F', 'G', 'A', 'B'};

// The voices as a part writes them: its staff (1 treble, 2 bass) and its number there,
// top down.
struct PartVoice
{
    int voice;
    int staff;
    int number;
};
// The order here is the order the voices are written in each measure. No number is repeated on the
// other staff, so the four stay distinct voices of the one part.
constexpr std::array<PartVoice, 4> PartVoices{{
    {Soprano, 1, 1},
    {Alto, 1, 2},
    {Tenor, 2, 5},
    {Bass, 2, 6},
}};

// Needed for any text placed in the document, such as the title and the degrees. It makes a single
// pass, so the ampersands it adds aren't escaped again. The bytes of a UTF-8 letter outside ASCII
// never equal one of these four characters and pass unchanged.
std::string Escaped(std::string_view text)
{
    std::string escaped;
    for (char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Zero falls to the default: a natural is asked for when the signature or an earlier accidental
// would alter the note.
std::string_view AccidentalName(int alter)
{
    switch (alter) {
    case -2:
        return "flat-flat";
    case -1:
        return "flat";
    case 1:
        return "sharp";
    case 2:
        return "double-sharp";
    default:
        return "natural";
    }
}

// A measure's attributes: in the first, the key, the time, the staves and their clefs.
std::string FirstAttributes(const notation::KeySignature& signature)
{
    // One division is a quarter note, so the durations of 4 in MusicXml are whole notes and fill
    // the 4/4 measure. Changing the divisions means changing those durations and the backups too.
    return "      <attributes>\n"
           "        <divisions>1</divisions>\n"
           "        <key><fifths>" +
           std::to_string(signature.fifths) +
           "</fifths><mode>major</mode></key>\n"
           "        <time print-object=\"no\"><beats>4</beats><beat-type>4</beat-type></time>\n"
           "        <staves>2</staves>\n"
           "        <clef number=\"1\"><sign>G</sign><line>2</line></clef>\n"
           "        <clef number=\"2\"><sign>F</sign><line>4</line></clef>\n"
           "      </attributes>\n";
}

} // namespace

// Builds the text from top to bottom in one string. Each measure writes its four voices one after
// another over the same span of time, and the elements inside a note follow the order the MusicXML
// schema demands, so they can't be moved freely.
std::string MusicXml(const Work& work)
{
    const Exercise& exercise = work.exercise;
    const notation::KeySignature signature = notation::KeySignatureOf(exercise.keyIndex);
    const std::string title =
        (exercise.title.empty() ? std::string("Exercício a quatro vozes") : exercise.title) +
        " – " + harmony::KeyName(exercise.keyIndex);
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
        "<!DOCTYPE score-partwise PUBLIC \"-//Recordare//DTD MusicXML 4.0 Partwise//EN\" "
        "\"http://www.musicxml.org/dtds/partwise.dtd\">\n"
        "<score-partwise version=\"4.0\">\n"
        "  <movement-title>" +
        Escaped(title) +
        "</movement-title>\n"
        "  <identification>\n"
        "    <encoding><software>Tonivel</software></encoding>\n"
        "  </identification>\n"
        "  <part-list>\n"
        "    <score-part id=\"P1\">\n"
        "      <part-name>Quatro vozes</part-name>\n"
        "      <score-instrument id=\"P1-I1\"><instrument-name>Piano</instrument-name>"
        "</score-instrument>\n"
        "      <midi-instrument id=\"P1-I1\"><midi-channel>1</midi-channel>"
        "<midi-program>1</midi-program></midi-instrument>\n"
        "    </score-part>\n"
        "  </part-list>\n"
        "  <part id=\"P1\">\n";
    for (std::size_t i = 0; i < work.notes.size() && i < exercise.chords.size(); ++i) {
        xml += "    <measure number=\"" + std::to_string(i + 1) + "\">\n";
        if (i == 0)
            xml += FirstAttributes(signature);
        // Each staff's accidentals as the measure has them so far, by written step.
        std::map<std::pair<int, int>, int> altered;
        for (std::size_t v = 0; v < PartVoices.size(); ++v) {
            const PartVoice& part = PartVoices[v];
            // Each voice moves the measure's position on by 4; going back by 4 makes the next
            // voice start at the beginning of the measure rather than after the last.
            if (v > 0)
                xml += "      <backup><duration>4</duration></backup>\n";
            const std::optional<Note>& note = work.notes[i][static_cast<std::size_t>(part.voice)];
            xml += "      <note>\n";
            if (note) {
                const notation::WrittenNote written =
                    notation::WriteNote(note->position, note->key);
                xml += "        <pitch><step>" +
                       std::string(1, Steps[static_cast<std::size_t>(written.letter)]) + "</step>";
                // The alteration is part of the sounding pitch, so it is written even when the key
                // signature already implies it. Whether a sign is printed is decided separately,
                // further down.
                if (written.alter != 0)
                    xml += "<alter>" + std::to_string(written.alter) + "</alter>";
                xml += "<octave>" + std::to_string(written.octave) + "</octave></pitch>\n";
            } else {
                xml += "        <rest measure=\"yes\"/>\n";
            }
            // Notes and rests share this part, so a voice with nothing written still takes up its
            // whole measure and the backup after it stays right.
            xml += "        <duration>4</duration>\n"
                   "        <voice>" +
                   std::to_string(part.number) + "</voice>\n";
            if (note) {
                xml += "        <type>whole</type>\n";
                const notation::WrittenNote written =
                    notation::WriteNote(note->position, note->key);
                // The staff is part of the key because an accidental on one staff doesn't hold on
                // the other.
                const std::pair<int, int> step{part.staff, written.Step()};
                const auto held = altered.find(step);
                // What a reader would assume without a sign: an earlier accidental on this step in
                // the measure, or else the key signature. In G major an F natural has alter 0
                // against 1 and gets a natural sign; an F sharp later on the same step then has 1
                // against 0 and needs its sharp.
                const int expected =
                    held != altered.end() ? held->second : signature.AlterOf(written.letter);
                if (written.alter != expected) {
                    xml += "        <accidental>" + std::string(AccidentalName(written.alter)) +
                           "</accidental>\n";
                    // Recorded only when a sign is printed, since otherwise the reader's
                    // assumption hasn't changed. The map is new in each measure, as accidentals
                    // end at the barline.
                    altered[step] = written.alter;
                }
            }
            xml += "        <staff>" + std::to_string(part.staff) + "</staff>\n";
            // Outside the test for a written note, so the degree appears even under a bass that is
            // a rest.
            if (part.voice == Bass)
                xml += "        <lyric number=\"1\" placement=\"below\"><syllabic>single</"
                       "syllabic><text>" +
                       Escaped(exercise.chords[i].degree) + "</text></lyric>\n";
            xml += "      </note>\n";
        }
        if (i + 1 == work.notes.size())
            xml += "      <barline location=\"right\"><bar-style>light-heavy</bar-style></"
                   "barline>\n";
        xml += "    </measure>\n";
    }
    xml += "  </part>\n"
           "</score-partwise>\n";
    return xml;
}

} // namespace exercises

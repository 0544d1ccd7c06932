// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
// "Corrigir" on textbook exercises written out by hand, each with the faults a teacher
// marks: the sentence, where it is and how the staff marks it.

#include "exercises/correction.h"
#include "exercises/degrees.h"
#include "support/exercise_notes.h"
#include "support/note_table_test.h"

#include <gtest/gtest.h>

#include <set>

using namespace exercises;
using testsupport::Voices;

namespace {

// Runs Correct over short four-voice works written out by hand, and compares the sentence and the
// marks of what it returns. WorkOf turns each textbook case into a Work in Dó Maior, the key that
// every case here is written in. The table serves two tests: one checks each row in full, the
// other gathers the kinds of fault met over all rows. A last test brings its own three chords,
// because it looks at the order of faults across a whole exercise.
constexpr std::int32_t DoMaior = 9;

// One mistake as the correction must return it. Both members are compared for equality, so the
// wording, the accents and the order of the marks all count.
struct Expected
{
    std::string text;
    std::vector<Mark> marks;
};

// One row of the table. Entry i of degrees and entry i of chords describe the same chord, so both
// lists need the same length. An empty list of faults means that the correction must find nothing.
struct TextbookCase
{
    std::string_view name;
    std::vector<std::string_view> degrees;
    // A "-" in place of a note leaves that voice unwritten, as the contralto of chord 2 in the
    // last row.
    std::vector<std::array<std::string_view, 4>> chords; // bass, tenor, contralto, soprano
    std::vector<Expected> faults;
    // A row that leaves this out has a given bass; the one row under a given soprano names it
    // after its faults.
    int givenVoice = Bass;
};

// Every degree must be one that ChordOfDegree knows in Dó Maior, and the given voice must be
// written in every chord: both results are dereferenced without a check.
Work WorkOf(const TextbookCase& textbook)
{
    Work work;
    work.exercise.keyIndex = DoMaior;
    work.exercise.givenVoice = textbook.givenVoice;
    for (std::size_t i = 0; i < textbook.degrees.size(); ++i) {
        work.exercise.chords.push_back(*ChordOfDegree(DoMaior, textbook.degrees[i]));
        work.notes.push_back(Voices(textbook.chords[i]));
        // The given line is copied from the notes just added, so the given voice and the written
        // one agree in every chord.
        work.exercise.given.push_back(
            *work.notes.back()[static_cast<std::size_t>(textbook.givenVoice)]);
    }
    return work;
}

// Short names that keep the table readable: in its rows R marks one voice, J a pair of voices, and
// C the chord. Marks count chords from 0 while sentences count from 1, so a motion "do acorde 1
// para o 2" has one J at chord 0 and one at chord 1.
const Mark::Shape R = Mark::Ring;
const Mark::Shape J = Mark::Join;
const Mark::Shape C = Mark::Chord;

// clang-format off
const std::vector<TextbookCase> Textbook{
    {"clean I IV V7 I", {"I", "IV", "V7", "I"},
     {{"Dó 3", "Sol 3", "Dó 4", "Mi 4"}, {"Fá 3", "Lá 3", "Dó 4", "Fá 4"},
      {"Sol 2", "Sol 3", "Si 3", "Fá 4"}, {"Dó 3", "Sol 3", "Dó 4", "Mi 4"}},
     {}},
    {"parallel fifths", {"I", "ii"},
     {{"Dó 3", "Mi 3", "Dó 4", "Sol 4"}, {"Ré 3", "Fá 3", "Fá 4", "Lá 4"}},
     {{"Quintas paralelas entre o soprano e o baixo, do acorde 1 para o 2.",
       {{J, 0, Bass, Soprano}, {J, 1, Bass, Soprano}}}}},
    {"parallel octaves", {"I", "IV"},
     {{"Dó 3", "Sol 3", "Mi 4", "Dó 5"}, {"Fá 3", "Lá 3", "Fá 4", "Fá 5"}},
     {{"Oitavas paralelas entre o soprano e o baixo, do acorde 1 para o 2.",
       {{J, 0, Bass, Soprano}, {J, 1, Bass, Soprano}}}}},
    {"hidden octaves in the outer voices", {"I", "V"},
     {{"Dó 3", "Mi 3", "Dó 4", "Mi 4"}, {"Sol 3", "Si 3", "Ré 4", "Sol 4"}},
     {{"Oitavas ocultas entre o soprano e o baixo, do acorde 1 para o 2.",
       {{J, 0, Bass, Soprano}, {J, 1, Bass, Soprano}}}}},
    {"hidden fifths in the outer voices", {"I", "V"},
     {{"Dó 3", "Sol 3", "Dó 4", "Mi 4"}, {"Sol 3", "Si 3", "Ré 4", "Ré 5"}},
     {{"Quintas ocultas entre o soprano e o baixo, do acorde 1 para o 2.",
       {{J, 0, Bass, Soprano}, {J, 1, Bass, Soprano}}}}},
    {"doubled leading tone", {"V"},
     {{"Sol 2", "Si 3", "Ré 4", "Si 4"}},
     {{"A sensível (Si 3) está dobrada no tenor e no soprano, no acorde 1.",
       {{R, 0, Tenor}, {R, 0, Soprano}}}}},
    {"falling leading tone", {"V", "I"},
     {{"Sol 2", "Ré 4", "Sol 4", "Si 4"}, {"Dó 3", "Mi 4", "Sol 4", "Sol 4"}},
     {{"A sensível no soprano não sobe meio tom para a fundamental, do acorde 1 para o 2.",
       {{R, 0, Soprano}, {R, 1, Soprano}}}}},
    {"rising seventh", {"V7", "I"},
     {{"Sol 2", "Fá 3", "Si 3", "Ré 4"}, {"Dó 3", "Sol 3", "Dó 4", "Mi 4"}},
     {{"A sétima no tenor não desce por grau, do acorde 1 para o 2.",
       {{R, 0, Tenor}, {R, 1, Tenor}}}}},
    {"missing third", {"I"},
     {{"Dó 3", "Sol 3", "Dó 4", "Sol 4"}},
     {{"Falta a terça de I no acorde 1.", {{C, 0, Soprano}}}}},
    {"crossed voices", {"I"},
     {{"Dó 3", "Mi 4", "Dó 4", "Sol 4"}},
     {{"Vozes cruzadas: o tenor passa acima do contralto no acorde 1.",
       {{R, 0, Tenor}, {R, 0, Alto}}}}},
    {"spacing over an octave", {"I"},
     {{"Dó 3", "Sol 3", "Dó 4", "Mi 5"}},
     {{"Mais de uma oitava entre o soprano e o contralto no acorde 1.",
       {{J, 0, Alto, Soprano}}}}},
    {"a voice out of range", {"I"},
     {{"Dó 2", "Sol 3", "Dó 4", "Mi 4"}},
     {{"O baixo sai da sua extensão no acorde 1 (Dó 2).", {{R, 0, Bass}}}}},
    {"a note foreign to the chord", {"I"},
     {{"Dó 3", "Sol 3", "Fá 4", "Dó 5"}},
     {{"O contralto tem Fá 4, que não é nota de I, no acorde 1.", {{R, 0, Alto}}},
      {"Falta a terça de I no acorde 1.", {{C, 0, Soprano}}}}},
    {"missing seventh", {"V7"},
     {{"Sol 2", "Si 3", "Ré 4", "Sol 4"}},
     {{"Falta a sétima de V7 no acorde 1.", {{C, 0, Soprano}}}}},
    {"doubled seventh", {"V7"},
     {{"Sol 2", "Fá 3", "Si 3", "Fá 4"}},
     {{"A sétima (Fá 3) está dobrada no tenor e no soprano, no acorde 1.",
       {{R, 0, Tenor}, {R, 0, Soprano}}}}},
    {"a bass off the root under a given soprano", {"I"},
     {{"Mi 3", "Sol 3", "Sol 4", "Mi 5"}},
     {{"O baixo do acorde 1 (Mi 3) não é a fundamental de I.", {{R, 0, Bass}}},
      {"Falta a fundamental de I no acorde 1.", {{C, 0, Soprano}}}},
     Soprano},
    {"a voice not written, and the motion around it left alone", {"I", "IV", "V"},
     {{"Dó 3", "Sol 3", "Dó 4", "Mi 4"}, {"Fá 3", "Lá 3", "-", "Fá 4"},
      {"Sol 3", "Si 3", "Ré 4", "Sol 4"}},
     {{"Falta a nota do contralto no acorde 2.", {{C, 1, Alto}}}}},
};
// clang-format on

class CorrectionTest : public testsupport::NoteTableTest
{
};

TEST_F(CorrectionTest, MarksEachTextbookFaultWithItsSentence)
{
    for (const TextbookCase& textbook : Textbook) {
        SCOPED_TRACE(textbook.name);
        const std::vector<Mistake> mistakes = Correct(WorkOf(textbook));
        // The loop below indexes both lists with one counter, so a difference in size has to end
        // the test here.
        ASSERT_EQ(mistakes.size(), textbook.faults.size());
        for (std::size_t i = 0; i < mistakes.size(); ++i) {
            EXPECT_EQ(mistakes[i].text, textbook.faults[i].text);
            EXPECT_EQ(mistakes[i].marks, textbook.faults[i].marks);
        }
    }
}

// Guards the table itself: a kind of fault that no row provokes would leave its sentence untested.
TEST_F(CorrectionTest, EverySentenceOfTheTableIsMet)
{
    // A set, since several rows may give the same kind, as the rows for a missing third and for a
    // foreign note do.
    std::set<Fault> met;
    for (const TextbookCase& textbook : Textbook)
        for (const Mistake& mistake : Correct(WorkOf(textbook)))
            met.insert(mistake.fault);
    // This proves full coverage only while Fault counts up from 0 without gaps and Seventh is its
    // last value. A new kind belongs before Seventh, with a row of its own, or the sizes differ.
    EXPECT_EQ(met.size(), static_cast<std::size_t>(Fault::Seventh) + 1);
}

TEST_F(CorrectionTest, FaultsComeChordByChordInTheirOrder)
{
    // Three faults of the first motion, then one of the third chord itself.
    const TextbookCase textbook{"",
                                {"I", "ii", "V"},
                                {{"Dó 3", "Mi 3", "Dó 4", "Sol 4"},
                                 {"Ré 3", "Fá 3", "Ré 4", "Lá 4"},
                                 {"Sol 2", "Si 3", "Ré 4", "Si 4"}},
                                {}};
    // Only the sentences are kept, in the order returned; comparing the whole vectors then checks
    // their number and their order together.
    std::vector<std::string> texts;
    for (const Mistake& mistake : Correct(WorkOf(textbook)))
        texts.push_back(mistake.text);
    // From chord 1 to 2 the bass goes Dó 3 to Ré 3, the contralto Dó 4 to Ré 4 and the soprano Sol
    // 4 to Lá 4. That gives octaves between contralto and bass, and fifths from the soprano to
    // each of them. The pairs with the bass come before the pair above it.
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "Oitavas paralelas entre o contralto e o baixo, do acorde 1 para o 2.",
                         "Quintas paralelas entre o soprano e o baixo, do acorde 1 para o 2.",
                         "Quintas paralelas entre o soprano e o contralto, do acorde 1 para o 2.",
                         "A sensível (Si 3) está dobrada no tenor e no soprano, no acorde 3.",
                     }));
}

} // namespace

// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
// The exercise file: a teacher's exercise as the README shows it, a work saved and read
// back, every fault told by line, hostile files; and the work as MusicXML.

#include "exercises/exercise_file.h"
#include "exercises/levels.h"
#include "exercises/musicxml.h"
#include "support/exercise_notes.h"
#include "support/note_table_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

using namespace exercises;
using testsupport::Spelt;
using namespace std::string_literals;

namespace {

// Checks the text form of an exercise in both directions, then its export as MusicXML.
// ReadExercise turns text into a Work or throws an ExerciseFileError whose message is the sentence
// for the user, so the failing cases catch it and compare the words. WriteExercise must produce
// text that reads back to an equal Work, and ReadExerciseFile adds the checks that need a path.
// One teacher's example serves the parser, the disk and the MusicXML tests.
class ExerciseFileTest : public testsupport::NoteTableTest
{
};

// The README's example, as a teacher writes it.
constexpr std::string_view TeacherExercise = R"(# Exercício 4 da apostila: baixo dado
tonivel-exercicio 1
título: Cadência com a dominante da dominante
tonalidade: Ré Maior
graus: I IV V7/V V I
baixo: Ré3 Sol2 Mi3 Lá2 Ré3
)";

// The example has no level and does not say which voice is given, so this also fixes the defaults:
// level -1 and a given bass.
TEST_F(ExerciseFileTest, ATeachersExerciseOpensAsAGivenBass)
{
    const Work work = ReadExercise(TeacherExercise);
    EXPECT_EQ(work.exercise.title, "Cadência com a dominante da dominante");
    EXPECT_EQ(work.exercise.keyIndex, 11);
    EXPECT_EQ(work.exercise.level, -1);
    EXPECT_EQ(work.exercise.givenVoice, Bass);
    std::vector<std::string> degrees;
    for (const DegreeChord& chord : work.exercise.chords)
        degrees.push_back(chord.degree);
    // Degrees are kept in their normal form, so the file's "V7/V" becomes "V7 / V".
    EXPECT_EQ(degrees, (std::vector<std::string>{"I", "IV", "V7 / V", "V", "I"}));
    EXPECT_EQ(work.exercise.given, (std::vector<Note>{Spelt("Ré 3"), Spelt("Sol 2"), Spelt("Mi 3"),
                                                      Spelt("Lá 2"), Spelt("Ré 3")}));
    // Opening an exercise fills in the given voice alone; the other three stay empty for the
    // student to write.
    for (const ChordNotes& notes : work.notes) {
        EXPECT_TRUE(notes[Bass]);
        EXPECT_FALSE(notes[Tenor] || notes[Alto] || notes[Soprano]);
    }
}

// Some lines of the text are checked as well as the round trip, since a writer and a reader that
// changed together would still agree with each other.
TEST_F(ExerciseFileTest, AWorkReadsBackAsItWasWritten)
{
    // Levels count from 0 in the program and from 1 in the file: level 3 here is written below as
    // "nivel: 4".
    Work work = StartWork(ExerciseOf(3, 1, 4)); // Ré b Maior, with V7 / V
    work.notes[0][Soprano] = Spelt("Fá 4");
    work.notes[0][Alto] = Spelt("Ré b 4");
    // Neither this note nor the Si bb 3 below belongs to its chord: V7 / V is Mi b, Sol, Si b, Ré
    // b here, and V is Lá b, Dó, Mi b. A student's wrong notes must survive saving, so only the
    // given voice is held to the chords when read.
    work.notes[1][Tenor] = Spelt("Dó b 4"); // spelt across the octave's edge
    work.notes[2][Alto] = Spelt("Si bb 3");
    // Quotes, an ampersand and angle brackets must come back unchanged in the title.
    work.exercise.title = "Um título com \"aspas\" & <sinais>";
    const std::string text = WriteExercise(work);
    EXPECT_NE(text.find("tonivel-exercicio 1\n"), std::string::npos);
    EXPECT_NE(text.find("tonalidade: Ré b Maior\n"), std::string::npos);
    EXPECT_NE(text.find("nivel: 4\n"), std::string::npos);
    EXPECT_NE(text.find("graus: I V7/V V I\n"), std::string::npos);
    // A voice's line has one entry for each chord, with "-" holding the place of an empty one;
    // without it the later notes would move to earlier chords.
    EXPECT_NE(text.find("tenor: - Dób4 - -\n"), std::string::npos);
    EXPECT_NE(text.find("contralto: Réb4 - Sibb3 -\n"), std::string::npos);
    EXPECT_EQ(ReadExercise(text), work);
    // Written with Windows' line ends and a byte-order mark, it reads the same.
    std::string windows = "\xEF\xBB\xBF";
    // Each line end becomes a carriage return and a line feed; all other bytes are copied as they
    // are.
    for (char c : text)
        windows += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(ReadExercise(windows), work);
}

TEST_F(ExerciseFileTest, EachFaultIsToldByItsLine)
{
    const std::string head = "tonivel-exercicio 1\ntonalidade: Dó Maior\n";
    // Pairs of file text and exact message. An absent field has no line to name, so its message
    // has no number. The text with a zero byte needs the s suffix, or the string would end at that
    // byte and the case would test something else.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "O arquivo está vazio: não é um exercício."},
        {"# só um comentário\n\n", "O arquivo está vazio: não é um exercício."},
        {"<?xml version=\"1.0\"?>\n",
         "Linha 1: o arquivo não é um exercício do Tonivel: a primeira linha deve ser "
         "“tonivel-exercicio 1”."},
        {"tonivel-exercicio 2\n",
         "Linha 1: o exercício é da versão 2 do formato, e este programa lê a versão 1."},
        {"tonivel-exercicio 99999999999\n", "Linha 1: “99999999999” não é um número de versão."},
        {head, "Falta a linha “graus:” no exercício."},
        {head + "graus: I V I\n", "Falta a linha “baixo:” no exercício."},
        {"tonivel-exercicio 1\ntonalidade: Xá Maior\n",
         "Linha 2: “Xá Maior” não é uma das quinze tonalidades maiores (escreva “Ré Maior”, "
         "“Si b Maior”)."},
        {head + "tempo: 60\n", "Linha 3: “tempo” não é um campo do exercício."},
        {head + "graus I V I\n",
         "Linha 3: “graus I V I” não é um campo: escreva o nome, dois-pontos e o valor "
         "(“graus: I IV V I”)."},
        {head + "graus: I V I\ngraus: I V I\n",
         "Linha 4: o campo “graus” aparece pela segunda vez."},
        {head + "graus: I\n", "Linha 3: um exercício tem de 2 a 32 acordes."},
        {head + "graus: I V/iii I\n",
         "Linha 3: “V/iii” não é um grau dos exercícios (I, ii, iii, IV, V, vi, V7, e V/ii, V/IV, "
         "V/V, V/vi, com ou sem sétima: V7/V)."},
        {head + "graus: I V I\nbaixo: Dó3 Sol2\n", "Linha 4: o baixo tem 2 notas para 3 graus."},
        {head + "graus: I V I\nbaixo: Dó3 Xa2 Dó3\n",
         "Linha 4: “Xa2” (acorde 2) não é uma nota: escreva o nome, os acidentes e a oitava, "
         "como Ré3, Fá#2 ou Sib2 (o Dó central é Dó4), ou - para uma nota ainda não escrita."},
        {head + "graus: I V I\nbaixo: Dó3 - Dó3\n",
         "Linha 4: o baixo é a voz dada: nenhuma nota dele fica em branco (acorde 2)."},
        {head + "graus: I V I\nbaixo: Dó3 Si2 Dó3\n",
         "Linha 4: “Si2” (acorde 2) não é a fundamental de V."},
        {head + "graus: I V I\nbaixo: Dó1 Sol2 Dó3\n",
         "Linha 4: “Dó1” (acorde 1) está fora da extensão do baixo."},
        {head + "dado: tenor\n", "Linha 3: a voz dada é “baixo” ou “soprano”, não “tenor”."},
        {head + "nivel: 7\n", "Linha 3: “7” não é um nível (de 1 a 4)."},
        {head + "graus: I V I\nsoprano: Mi5 Fá5 Dó5\ndado: soprano\n",
         "Linha 4: “Fá5” (acorde 2) não é nota de V."},
        {"tonivel-exercicio 1\ntonalidade: D\xF3 Maior\n",
         "Linha 2: o texto não está em UTF-8 (ou tem caracteres de controle): salve o arquivo "
         "como texto em UTF-8."},
        {"tonivel-exercicio 1\ntitulo: a\0b\n"s,
         "Linha 2: o texto não está em UTF-8 (ou tem caracteres de controle): salve o arquivo "
         "como texto em UTF-8."},
        {std::string(MaxFileBytes + 1, '#'), "O arquivo tem mais de 64 KB: não é um exercício."},
    };
    for (const auto& [text, message] : cases) {
        // The label is cut to 80 bytes because the last case is a text longer than MaxFileBytes.
        SCOPED_TRACE(text.substr(0, 80));
        try {
            ReadExercise(text);
            // Reached only when the reader accepts the text. It records the failure without
            // leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "read without a fault";
        } catch (const ExerciseFileError& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
}

// A saved work cut short anywhere reads whole or is told to be wrong, never more.
TEST_F(ExerciseFileTest, ATruncatedFileIsToldNeverCrashes)
{
    // The exercise must have at least four chords, as the next line writes into the fourth.
    Work work = StartWork(ExerciseOf(2, 6, 2));
    work.notes[3][Soprano] = Spelt("Fá b 5");
    const std::string text = WriteExercise(work);
    // The cut moves byte by byte, so some texts end inside a two-byte letter such as the "á" of
    // "Fá". Length 0 gives the empty file; the whole text is left out.
    for (std::size_t length = 0; length < text.size(); ++length) {
        try {
            const Work read = ReadExercise(std::string_view(text).substr(0, length));
            // A cut may still leave a valid exercise, for example when just the last line end is
            // lost. It must then have one set of notes for each chord.
            EXPECT_EQ(read.notes.size(), read.exercise.chords.size());
        } catch (const ExerciseFileError& error) {
            // Exceptions of other types are not caught here and so fail the test.
            EXPECT_GT(std::string(error.what()).size(), 10u);
        }
    }
}

TEST_F(ExerciseFileTest, TheDiskFileIsCheckedBeforeItIsRead)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / "tonivel-exercise-file-test";
    // Does not fail when an earlier run left the folder behind; the streams below then overwrite
    // its files.
    std::filesystem::create_directories(folder);
    const std::filesystem::path exercise = folder / "Exercício.txt";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the next line reads it. Binary mode keeps the line ends as they are in the example.
    std::ofstream(exercise, std::ios::binary) << TeacherExercise;
    EXPECT_EQ(ReadExerciseFile(exercise).exercise.chords.size(), 5u);
    // A folder and a path with no file must give the same kind of error as a bad text, so that a
    // caller has one type to catch.
    EXPECT_THROW(ReadExerciseFile(folder), ExerciseFileError);
    EXPECT_THROW(ReadExerciseFile(folder / "nada.txt"), ExerciseFileError);
    const std::filesystem::path huge = folder / "grande.txt";
    std::ofstream(huge, std::ios::binary) << std::string(MaxFileBytes + 10, 'x');
    try {
        ReadExerciseFile(huge);
        ADD_FAILURE();
    } catch (const ExerciseFileError& error) {
        // Read from disk, the same limit is told with the file's name, which ReadExercise cannot
        // know.
        EXPECT_EQ(std::string(error.what()),
                  "O arquivo “grande.txt” tem mais de 64 KB: não é um exercício.");
    }
    std::filesystem::remove_all(folder);
}

TEST_F(ExerciseFileTest, MusicXmlHasFourVoicesOnAGrandStaffAndTheDegrees)
{
    Work work = ReadExercise(TeacherExercise);
    // Chord 1 now has all four voices and chord 3 has its bass and tenor. The mix of written and
    // empty voices is what the counts below rest on.
    work.notes[0][Tenor] = Spelt("Lá 3");
    work.notes[0][Alto] = Spelt("Fá # 4");
    work.notes[0][Soprano] = Spelt("Ré 5");
    work.notes[2][Tenor] = Spelt("Sol # 3");
    const std::string xml = MusicXml(work);
    EXPECT_TRUE(xml.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\""));
    EXPECT_NE(xml.find("<score-partwise version=\"4.0\">"), std::string::npos);
    EXPECT_NE(xml.find("<key><fifths>2</fifths><mode>major</mode></key>"), std::string::npos);
    EXPECT_NE(xml.find("<clef number=\"2\"><sign>F</sign><line>4</line></clef>"),
              std::string::npos);
    // The text is used as a regular expression, so characters special to one would need escaping.
    const auto count = [&](const std::string& pattern) {
        const std::regex re(pattern);
        return std::distance(std::sregex_iterator(xml.begin(), xml.end(), re),
                             std::sregex_iterator());
    };
    EXPECT_EQ(count("<measure "), 5);
    // Five measures of four voices make 20 notes, rests included. Nine are written, five in the
    // bass, three more in chord 1 and one in chord 3, which leaves 11 rests.
    EXPECT_EQ(count("<note>"), 20);
    EXPECT_EQ(count("<rest measure=\"yes\"/>"), 11);
    for (const char* voice : {"1", "2", "5", "6"})
        EXPECT_EQ(count(std::string("<voice>") + voice + "</voice>"), 5);
    EXPECT_NE(xml.find("<text>V7 / V</text>"), std::string::npos);
    // Fá # 4 as the signature has it, Sol # 3 with its sharp; the middle Dó's octave is 4.
    EXPECT_NE(xml.find("<step>F</step><alter>1</alter><octave>4</octave>"), std::string::npos);
    // Two notes are sharp but only Sol # 3 needs a printed sign; a count of 2 would mean that the
    // Fá # of the signature was given one too.
    EXPECT_EQ(count("<accidental>sharp</accidental>"), 1);
    EXPECT_NE(xml.find("<step>G</step><alter>1</alter><octave>3</octave>"), std::string::npos);
    EXPECT_NE(xml.find("<bar-style>light-heavy</bar-style>"), std::string::npos);
    EXPECT_NE(xml.find("Cadência com a dominante da dominante – Ré Maior"), std::string::npos);
}

} // namespace

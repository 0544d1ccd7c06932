// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#include "exercises/exercise_file.h"

#include "exercises/correction.h"
#include "exercises/degrees.h"
#include "exercises/levels.h"
#include "harmony/notes.h"
#include "harmony/voice_leading.h"
#include "notation/spelling.h"

#include <array>
#include <fstream>
#include <map>
#include <optional>
#include <system_error>

namespace exercises {

namespace {

// The fields of a file, as written after the version line: "campo: valor".
constexpr std::string_view TitleField = "titulo";
// Field names are kept in the form Folded gives, so a file may say “Título” or “NÍVEL”.
// WriteExercise spells the same names in its own strings, so a renamed field must be changed there
// too.
constexpr std::string_view KeyField = "tonalidade";
constexpr std::string_view LevelField = "nivel";
constexpr std::string_view GivenField = "dado";
constexpr std::string_view DegreesField = "graus";

// The index is the letter number that SoundingKey is given and that picks the entry in
// NaturalPositions. No name begins another, so the first match in ParseNote is the right one.
constexpr std::array<std::string_view, 7> LetterNames{"do", "re", "mi", "fa", "sol", "la", "si"};
// Positions run by fifths: fa 8, do 9, sol 10, re 11, la 12, mi 13, si 14. One sharp adds 7 and
// one flat takes 7 away, so fa # is 15, just after si.
constexpr std::array<int, 7> NaturalPositions{9, 11, 13, 8, 10, 12, 14};

// The longest line kept in a message.
constexpr std::size_t QuotedLength = 40;

// Being noreturn, it lets the code after a failed check use the value just tested without an else.
[[noreturn]] void Fail(int line, const std::string& message)
{
    throw ExerciseFileError(line, message);
}

// Whether text is well-formed UTF-8 with no control character but the tab.
bool IsCleanUtf8(std::string_view text)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte < 0x20 && byte != '\t')
                return false;
            ++i;
            continue;
        }
        std::size_t length = 0;
        char32_t code = 0;
        // The lead byte's high bits give the length and its low bits begin the code point. “á” is
        // C3 A1: length 2, code 3, then 3 * 64 + 33 = 225, which is E1.
        if ((byte & 0xE0) == 0xC0) {
            length = 2;
            code = byte & 0x1F;
        } else if ((byte & 0xF0) == 0xE0) {
            length = 3;
            code = byte & 0x0F;
        } else if ((byte & 0xF8) == 0xF0) {
            length = 4;
            code = byte & 0x07;
        } else {
            // A continuation byte with no lead byte before it, or a byte from F8 up.
            return false;
        }
        // Tested before the loop, which would read past the end when the last letter is cut short.
        if (i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points past Unicode's last.
        static constexpr std::array<char32_t, 5> Least{0, 0, 0x80, 0x800, 0x10000};
        // Least is indexed by length, so its first two entries only fill places. C0 80 decodes to
        // 0, below the 0x80 that two bytes must reach, and is refused.
        if (code < Least[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        i += length;
    }
    return true;
}

// Lower case, without the accents Portuguese note and key names carry (á é í ó ú â ê ô
// ã õ ç, either case), and without spaces: "Fá # Maior" and "fa# maior" read alike.
std::string Folded(std::string_view text)
{
    static const std::map<std::string_view, char> Accented{
        {"á", 'a'}, {"Á", 'a'}, {"â", 'a'}, {"Â", 'a'}, {"ã", 'a'}, {"Ã", 'a'},
        {"é", 'e'}, {"É", 'e'}, {"ê", 'e'}, {"Ê", 'e'}, {"í", 'i'}, {"Í", 'i'},
        {"ó", 'o'}, {"Ó", 'o'}, {"ô", 'o'}, {"Ô", 'o'}, {"õ", 'o'}, {"Õ", 'o'},
        {"ú", 'u'}, {"Ú", 'u'}, {"ç", 'c'}, {"Ç", 'c'}};
    std::string folded;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
            continue;
        }
        // The map's keys are two bytes long, so two bytes are looked up together. A letter missing
        // from the map falls through and is copied byte by byte, unchanged.
        if (static_cast<unsigned char>(text[i]) >= 0x80 && i + 1 < text.size()) {
            const auto found = Accented.find(text.substr(i, 2));
            if (found != Accented.end()) {
                folded += found->second;
                i += 2;
                continue;
            }
        }
        const char c = text[i];
        folded += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        ++i;
    }
    return folded;
}

// Returns a view into the same text, which must outlive it; text that is all blanks comes back
// empty.
std::string_view Trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Splits at runs of spaces and tabs, so “I  IV” gives two tokens and blank text gives none. The
// tokens are views into text and last no longer than it does.
std::vector<std::string_view> Tokens(std::string_view text)
{
    std::vector<std::string_view> tokens;
    std::size_t start = 0;
    while (start < text.size()) {
        while (start < text.size() && (text[start] == ' ' || text[start] == '\t'))
            ++start;
        std::size_t end = start;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t')
            ++end;
        // Trailing blanks leave start and end both at the text's end; without this test they would
        // add an empty token.
        if (end > start)
            tokens.push_back(text.substr(start, end - start));
        start = end;
    }
    return tokens;
}

// A text quoted in a message, cut short if long.
std::string Quoted(std::string_view text)
{
    if (text.size() > QuotedLength) {
        // The limit counts bytes, not letters. If byte 40 is the second byte of “á”, cut goes back
        // to 39 and the whole letter is left out.
        std::size_t cut = QuotedLength;
        // Not inside a letter's bytes.
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
            --cut;
        return "“" + std::string(text.substr(0, cut)) + "…”";
    }
    return "“" + std::string(text) + "”";
}

// A note token: a name (do, re, mi, fa, sol, la, si, accented or not, either case), its
// accidentals (# or b, up to two) and its octave (0 to 9): "Fá#3", "Sib2".
std::optional<Note> ParseNote(std::string_view token)
{
    const std::string folded = Folded(token);
    for (std::size_t letter = 0; letter < LetterNames.size(); ++letter) {
        const std::string_view name = LetterNames[letter];
        if (!folded.starts_with(name))
            continue;
        std::string_view rest = std::string_view(folded).substr(name.size());
        int alter = 0;
        // Each sign adds to the sum: “fa#3” gives +1 and “sibb2” gives -2. What is left afterwards
        // should be the octave alone.
        while (!rest.empty() && (rest.front() == '#' || rest.front() == 'b')) {
            alter += rest.front() == '#' ? 1 : -1;
            rest.remove_prefix(1);
        }
        // The size is tested first so that front() is not called on an empty rest, as “fa#”
        // leaves. Two digits fail as well, so “do10” is no note.
        if (rest.size() != 1 || rest.front() < '0' || rest.front() > '9' || alter < -2 || alter > 2)
            return std::nullopt;
        const int octave = rest.front() - '0';
        // Two flats take si from 14 to 0, the lowest position, but take mi from 13 to -1, which
        // has no entry in the note names and is refused.
        const int position = NaturalPositions[letter] + 7 * alter;
        if (position < 0 || position >= harmony::NoteCount)
            return std::nullopt;
        return Note{position, notation::SoundingKey({static_cast<int>(letter), alter, octave})};
    }
    return std::nullopt;
}

// Expects a folded name. The result is optional because the bass is voice 0, which a plain number
// could not tell from a convenient “none” in a true-or-false test.
std::optional<int> VoiceOfField(std::string_view field)
{
    for (int voice = 0; voice < VoiceCount; ++voice)
        if (field == VoiceWord(voice))
            return voice;
    return std::nullopt;
}

// A line kept for reading, then a field with its value narrowed to what follows the colon. The
// number stays that of the file's line, for messages; value is a view into the text given to
// ReadExercise.
struct Line
{
    int number;
    std::string_view value;
};

// Adds the article that all four words take, so a message ending in “d” before it reads “do
// baixo”.
std::string VoiceTitle(int voice)
{
    std::string word(VoiceWord(voice));
    return "o " + word;
}

} // namespace

// A line of 0 leaves the message without a prefix; 3 puts “Linha 3: ” before it.
ExerciseFileError::ExerciseFileError(int line, const std::string& message)
    : std::runtime_error(line > 0 ? "Linha " + std::to_string(line) + ": " + message : message),
      line_(line)
{
}

// Erasing the spaces keeps the note a single token, as “Fá # 3” would be split into three by
// Tokens. A position outside NoteNames makes at() throw std::out_of_range, not ExerciseFileError.
std::string NoteToken(const Note& note)
{
    std::string name = harmony::NoteNames.at(static_cast<std::size_t>(note.position));
    std::erase(name, ' ');
    return name + std::to_string(notation::WriteNote(note.position, note.key).octave);
}

// Splits the text into numbered lines, checks the version line, gathers the fields by name, then
// interprets them. The fields may stand in any order in the file, but are interpreted in a fixed
// one: the degrees need the key, and the notes need the degrees and the given voice. The first
// fault throws, so no half-read work is returned.
Work ReadExercise(std::string_view text)
{
    if (text.size() > MaxFileBytes)
        Fail(0, "O arquivo tem mais de 64 KB: não é um exercício.");
    // A UTF-8 byte order mark left in place would join the first token, and the version line would
    // not match.
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    // The lines, each checked before it is read.
    std::vector<Line> lines;
    int number = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        // Blank lines and comments are counted too, so the number in a message is the one a text
        // editor shows.
        ++number;
        std::string_view line = text.substr(start, end - start);
        // Removed before the check, because IsCleanUtf8 refuses a carriage return as a control
        // character.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!IsCleanUtf8(line))
            Fail(number, "o texto não está em UTF-8 (ou tem caracteres de controle): "
                         "salve o arquivo como texto em UTF-8.");
        line = Trimmed(line);
        // Comments are dropped after the UTF-8 check, so a bad byte in one still fails. The
        // version line is the first line kept, which lets WriteExercise put a comment above it.
        if (!line.empty() && line.front() != '#')
            lines.push_back({number, line});
        start = end + 1;
    }
    if (lines.empty())
        Fail(0, "O arquivo está vazio: não é um exercício.");

    // The version line.
    const Line& first = lines.front();
    const std::vector<std::string_view> magic = Tokens(first.value);
    // The name is compared as written, capitals included, unlike the field names. The count is
    // tested first, since magic[1] is read next.
    if (magic.size() != 2 || magic[0] != FileMagic)
        Fail(first.number, "o arquivo não é um exercício do Tonivel: a primeira linha deve ser "
                           "“tonivel-exercicio 1”.");
    // Digits alone, six at most, keep std::stoi from throwing: the largest value it can meet is
    // 999999.
    if (magic[1].size() > 6 || magic[1].find_first_not_of("0123456789") != std::string_view::npos)
        Fail(first.number, Quoted(magic[1]) + " não é um número de versão.");
    const int version = std::stoi(std::string(magic[1]));
    if (version != FileVersion)
        Fail(first.number, "o exercício é da versão " + std::to_string(version) +
                               " do formato, e este programa lê a versão " +
                               std::to_string(FileVersion) + ".");

    // The fields, each once.
    std::map<std::string, Line> fields;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        // The first colon ends the name, so a title may hold more: “titulo: Aula 2: baixo” keeps
        // “Aula 2: baixo”.
        const std::size_t colon = lines[i].value.find(':');
        if (colon == std::string_view::npos)
            Fail(lines[i].number, Quoted(lines[i].value) +
                                      " não é um campo: escreva o nome, dois-pontos e o valor "
                                      "(“graus: I IV V I”).");
        const std::string name = Folded(lines[i].value.substr(0, colon));
        // VoiceOfField counts here by having a value, so “baixo” is known although its voice is 0.
        const bool known = name == TitleField || name == KeyField || name == LevelField ||
                           name == GivenField || name == DegreesField || VoiceOfField(name);
        if (!known)
            Fail(lines[i].number, Quoted(Trimmed(lines[i].value.substr(0, colon))) +
                                      " não é um campo do exercício.");
        // Without this test the later line would silently replace the earlier one.
        if (fields.contains(name))
            Fail(lines[i].number, "o campo “" + name + "” aparece pela segunda vez.");
        fields[name] = {lines[i].number, Trimmed(lines[i].value.substr(colon + 1))};
    }
    const auto required = [&](std::string_view name) -> const Line& {
        const auto found = fields.find(std::string(name));
        if (found == fields.end())
            Fail(0, "Falta a linha “" + std::string(name) + ":” no exercício.");
        return found->second;
    };

    Work work;
    Exercise& exercise = work.exercise;
    if (const auto title = fields.find(std::string(TitleField)); title != fields.end())
        exercise.title = std::string(title->second.value);

    const Line& keyLine = required(KeyField);
    // NoKey stays when no table entry matches, and the test after the loop turns it into a
    // failure. Both names are folded, so “re maior” finds “Ré Maior”.
    exercise.keyIndex = harmony::NoKey;
    for (const harmony::KeyEntry& key : harmony::KeyTable)
        if (Folded(harmony::KeyName(key.keyIndex)) == Folded(keyLine.value))
            exercise.keyIndex = key.keyIndex;
    if (!harmony::IsKey(exercise.keyIndex))
        Fail(keyLine.number, Quoted(keyLine.value) +
                                 " não é uma das quinze tonalidades maiores (escreva “Ré Maior”, "
                                 "“Si b Maior”).");

    if (const auto level = fields.find(std::string(LevelField)); level != fields.end()) {
        const std::string_view value = level->second.value;
        int number = 0;
        // The value is compared with each level's number as text, so “01” or “2a” matches nothing
        // and no number has to be parsed.
        for (std::size_t i = 1; i <= Levels().size(); ++i)
            if (value == std::to_string(i))
                number = static_cast<int>(i);
        if (number == 0)
            Fail(level->second.number, Quoted(value) + " não é um nível (de 1 a " +
                                           std::to_string(Levels().size()) + ").");
        // Levels are counted from 1 in the file and from 0 in the exercise: “3” is stored as 2.
        // Without the field, level keeps its default of -1.
        exercise.level = number - 1;
    }

    // Without this field givenVoice keeps its default, the bass.
    if (const auto given = fields.find(std::string(GivenField)); given != fields.end()) {
        const std::string value = Folded(given->second.value);
        if (value == VoiceWord(Bass))
            exercise.givenVoice = Bass;
        else if (value == VoiceWord(Soprano))
            exercise.givenVoice = Soprano;
        else
            Fail(given->second.number,
                 "a voz dada é “baixo” ou “soprano”, não " + Quoted(given->second.value) + ".");
    }

    const Line& degreesLine = required(DegreesField);
    const std::vector<std::string_view> degrees = Tokens(degreesLine.value);
    if (degrees.size() < 2 || degrees.size() > MaxChords)
        Fail(degreesLine.number,
             "um exercício tem de 2 a " + std::to_string(MaxChords) + " acordes.");
    for (std::string_view degree : degrees) {
        // The same degree means different tones in different keys, so the key must be settled by
        // now.
        std::optional<DegreeChord> chord = ChordOfDegree(exercise.keyIndex, degree);
        if (!chord)
            Fail(degreesLine.number,
                 Quoted(degree) + " não é um grau dos exercícios (I, ii, iii, IV, V, vi, V7, "
                                  "e V/ii, V/IV, V/V, V/vi, com ou sem sétima: V7/V).");
        exercise.chords.push_back(std::move(*chord));
    }

    // One blank entry a chord, made before any voice is read. A voice with no line in the file
    // stays blank throughout.
    work.notes.assign(exercise.chords.size(), {});
    const std::string givenName(VoiceWord(exercise.givenVoice));
    // Called for its failure alone: the loop below skips absent voices, and would otherwise let
    // the given one be missing.
    required(givenName);
    for (int voice = 0; voice < VoiceCount; ++voice) {
        const auto found = fields.find(std::string(VoiceWord(voice)));
        if (found == fields.end())
            continue;
        const Line& line = found->second;
        const std::vector<std::string_view> tokens = Tokens(line.value);
        // One token a chord, dashes included. For the given voice, which may hold no dash, this
        // also makes exercise.given as long as exercise.chords.
        if (tokens.size() != exercise.chords.size())
            Fail(line.number, VoiceTitle(voice) + " tem " + std::to_string(tokens.size()) +
                                  (tokens.size() == 1 ? " nota" : " notas") + " para " +
                                  std::to_string(exercise.chords.size()) + " graus.");
        const bool given = voice == exercise.givenVoice;
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const std::string where = " (acorde " + std::to_string(i + 1) + ")";
            if (tokens[i] == "-") {
                if (given)
                    Fail(line.number, VoiceTitle(voice) +
                                          " é a voz dada: nenhuma nota dele "
                                          "fica em branco" +
                                          where + ".");
                continue;
            }
            const std::optional<Note> note = ParseNote(tokens[i]);
            // These bounds hold for all voices: with the middle Dó on MIDI key 60 as Dó 4, 12 is
            // Dó 0 and 108 is Dó 8.
            if (!note || note->key < 12 || note->key > 108)
                Fail(line.number, Quoted(tokens[i]) + where +
                                      " não é uma nota: escreva o nome, os acidentes e a "
                                      "oitava, como Ré3, Fá#2 ou Sib2 (o Dó central é Dó4), "
                                      "ou - para uma nota ainda não escrita.");
            // The given voice alone is held to its chord and its range. The other voices are
            // stored with whatever notes they have, so a student's work with mistakes can still be
            // loaded.
            if (given) {
                const DegreeChord& chord = exercise.chords[i];
                // The octave is taken out, so Dó 3 on key 48 and Dó 4 on key 60 both give 0. The
                // comparison is by sound; the note's spelling is not checked.
                const int pitchClass = note->key % 12;
                // A given bass must be the root, which is the first tone; a given soprano may be
                // any of the chord's tones, which the loop below tries in turn.
                bool fits = voice == Bass ? harmony::PitchClassOf(chord.tones.front()) == pitchClass
                                          : false;
                if (voice != Bass)
                    for (int tone : chord.tones)
                        fits = fits || harmony::PitchClassOf(tone) == pitchClass;
                if (!fits)
                    Fail(line.number,
                         Quoted(tokens[i]) + where +
                             (voice == Bass ? " não é a fundamental de " : " não é nota de ") +
                             chord.degree + ".");
                const harmony::VoiceRange range = harmony::FourVoiceRange(voice);
                if (note->key < range.lowest || note->key > range.highest)
                    Fail(line.number, Quoted(tokens[i]) + where + " está fora da extensão d" +
                                          VoiceTitle(voice) + ".");
                // The given notes are kept twice, here and in work.notes below, and the two must
                // agree, as they do after StartWork.
                exercise.given.push_back(*note);
            }
            work.notes[i][static_cast<std::size_t>(voice)] = note;
        }
    }
    return work;
}

// Writes the version line and then the fields ReadExercise knows, leaving out an empty title and a
// level below 0, which are the defaults a missing field gives back.
std::string WriteExercise(const Work& work)
{
    const Exercise& exercise = work.exercise;
    std::string text = "# Exercício a quatro vozes do Tonivel\n";
    text += std::string(FileMagic) + " " + std::to_string(FileVersion) + "\n";
    if (!exercise.title.empty()) {
        // A title is one line.
        std::string title = exercise.title;
        // A line break left in would end the field, and the rest of the title would be read as a
        // line of its own.
        for (char& c : title)
            if (c == '\n' || c == '\r')
                c = ' ';
        text += "titulo: " + title + "\n";
    }
    text += "tonalidade: " + harmony::KeyName(exercise.keyIndex) + "\n";
    if (exercise.level >= 0)
        text += "nivel: " + std::to_string(exercise.level + 1) + "\n";
    text += "dado: " + std::string(VoiceWord(exercise.givenVoice)) + "\n";
    text += "graus:";
    for (const DegreeChord& chord : exercise.chords) {
        std::string degree = chord.degree;
        // Degrees are separated by spaces in the file, so “V7 / V” must become “V7/V” or it would
        // be read as three degrees.
        std::erase(degree, ' ');
        text += " " + degree;
    }
    text += "\n";
    // The test comes before the decrement, so voice runs 3, 2, 1, 0: the soprano's line first and
    // the bass's last, as in a score.
    for (int voice = VoiceCount; voice-- > 0;) {
        text += std::string(VoiceWord(voice)) + ":";
        for (const ChordNotes& notes : work.notes) {
            const std::optional<Note>& note = notes[static_cast<std::size_t>(voice)];
            // A dash holds the place of an unwritten note, so the later notes stay under their own
            // chords.
            text += " " + (note ? NoteToken(*note) : std::string("-"));
        }
        text += "\n";
    }
    return text;
}

Work ReadExerciseFile(const std::filesystem::path& path)
{
    // u8string() gives char8_t text, which the cast lets std::string copy as plain bytes. The
    // temporary lives until the copy is made.
    const std::string shown =
        "“" + std::string(reinterpret_cast<const char*>(path.filename().u8string().c_str())) + "”";
    // Passing an error code makes the filesystem calls report failure through it, so it can become
    // an ExerciseFileError and not a filesystem_error.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || !std::filesystem::exists(status))
        Fail(0, "O arquivo " + shown + " não existe.");
    // A folder or a device has no ordinary size to check, and reading from a pipe could wait
    // without end.
    if (!std::filesystem::is_regular_file(status))
        Fail(0, shown + " não é um arquivo comum: não é um exercício.");
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error)
        Fail(0, "Não foi possível ler o arquivo " + shown + ".");
    if (size > MaxFileBytes)
        Fail(0, "O arquivo " + shown + " tem mais de 64 KB: não é um exercício.");
    // Binary mode keeps the bytes as they are on the disk; ReadExercise removes the carriage
    // returns itself.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        Fail(0, "Não foi possível abrir o arquivo " + shown + " (sem permissão de leitura?).");
    // One byte more than the limit: if the file has grown since its size was taken, the extra byte
    // is read and ReadExercise refuses the text as too large.
    std::string text(MaxFileBytes + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets the end and fail bits, which is the usual case here, so
    // bad() alone is tested.
    if (file.bad())
        Fail(0, "Não foi possível ler o arquivo " + shown + ".");
    // Cuts the buffer to the bytes read; the zeros left over would be refused as control
    // characters.
    text.resize(static_cast<std::size_t>(file.gcount()));
    return ReadExercise(text);
}

} // namespace exercises

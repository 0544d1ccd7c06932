#include "midi/midi_file.h"

#include "midi/midi_format.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string_view>
#include <system_error>
#include <unordered_map>
#include <utility>

#include <sys/stat.h>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace midi {

namespace {

// Places in messages are byte offsets from the start of the file, counted from 0,
// as a hex viewer shows them; tracks and channels are counted from 1, as musicians do.
std::string At(std::size_t offset)
{
    return "(byte " + std::to_string(offset) + ")";
}

[[noreturn]] void Damaged(const std::string& what)
{
    throw MidiFileError(MidiFault::Damaged, "arquivo danificado: " + what);
}

[[noreturn]] void Unsupported(const std::string& what)
{
    throw MidiFileError(MidiFault::Damaged, "arquivo MIDI não suportado: " + what);
}

std::uint32_t Be32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(bytes[at]) << 24 |
           static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
}

std::uint16_t Be16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

bool ChunkIdIs(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view id)
{
    return std::equal(id.begin(), id.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

using namespace smf;

struct OpenNote
{
    std::size_t note;   // index in the gathered notes
    std::size_t offset; // where its note-on starts
};

// Everything gathered while the tracks are read.
struct Gathered
{
    std::vector<MidiNote> notes;
    std::vector<MidiProgramChange> programs;
    std::vector<MidiChannelMessage> others;
    std::vector<MidiTempoChange> tempos;
    std::vector<MidiMarker> markers; // seconds filled in once the tempo map is known
    std::uint32_t lengthTicks = 0;
    // The notes sounding in the track being read, by channel and key, earliest first
    // from head on. Shared by all tracks: a track whose notes all end leaves it empty.
    struct Sounding
    {
        std::vector<OpenNote> notes;
        std::size_t head = 0;
    };
    std::unordered_map<std::size_t, Sounding> open;
};

// Reads the events of one MTrk chunk, bytes [begin, end) of the file. Every read is
// checked against end, which the caller has checked against the file's size.
class TrackReader
{
public:
    TrackReader(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end, int track,
                Gathered& out)
        : bytes_(bytes), pos_(begin), end_(end), track_(track), out_(out)
    {
    }

    void Read()
    {
        bool ended = false;
        while (pos_ < end_) {
            if (ended)
                Damaged("há dados depois do fim da trilha " + Track() + " " + At(pos_));
            eventStart_ = pos_;
            const std::uint32_t delta = ReadVarLen();
            tick_ += delta;
            if (tick_ > MaxMidiTick)
                Damaged("a trilha " + Track() + " é longa demais " + At(eventStart_));
            ended = ReadEvent();
        }
        if (!ended)
            Damaged("a trilha " + Track() + " não termina com o evento de fim de trilha " +
                    At(end_));
        out_.lengthTicks = std::max(out_.lengthTicks, Tick());
        if (openCount_ > 0)
            ReportUnendedNote();
    }

private:
    std::string Track() const { return std::to_string(track_); }
    std::uint32_t Tick() const { return static_cast<std::uint32_t>(tick_); }

    [[noreturn]] void Truncated() const
    {
        Damaged("a trilha " + Track() + " termina no meio de um evento " + At(eventStart_));
    }

    std::uint8_t Next()
    {
        if (pos_ >= end_)
            Truncated();
        return bytes_[pos_++];
    }

    // A variable-length quantity: seven bits a byte, at most four bytes.
    std::uint32_t ReadVarLen()
    {
        const std::size_t start = pos_;
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t byte = Next();
            value = value << 7 | (byte & VarLenBits);
            if ((byte & VarLenMore) == 0)
                return value;
        }
        Damaged("número de tamanho variável com mais de 4 bytes na trilha " + Track() + " " +
                At(start));
    }

    std::uint8_t DataByte()
    {
        const std::size_t at = pos_;
        const std::uint8_t byte = Next();
        if (byte & StatusBit)
            Damaged("byte de dados inválido na trilha " + Track() + " " + At(at));
        return byte;
    }

    // Skips a length-prefixed body (meta event or system exclusive) and returns where it starts.
    std::size_t SkipBody(std::uint32_t length, std::string_view what)
    {
        const std::size_t start = pos_;
        if (length > end_ - pos_)
            Damaged(std::string(what) + " passa do fim da trilha " + Track() + " " +
                    At(eventStart_));
        pos_ += length;
        return start;
    }

    // Returns true for End of Track.
    bool ReadEvent()
    {
        std::uint8_t status;
        std::uint8_t first;
        if (pos_ < end_ && (bytes_[pos_] & StatusBit) == 0) {
            if (runningStatus_ == 0)
                Damaged("evento sem byte de status na trilha " + Track() + " " + At(pos_));
            status = runningStatus_;
            first = Next();
        } else {
            status = Next();
            first = 0;
            if (status < FirstSystemStatus) {
                runningStatus_ = status;
                first = DataByte();
            }
        }

        if (status < FirstSystemStatus) {
            ChannelMessage(status, first);
            return false;
        }

        // System exclusive and meta events cancel running status.
        runningStatus_ = 0;
        if (status == SysEx || status == SysExEscape) {
            SkipBody(ReadVarLen(), "uma mensagem exclusiva de sistema");
            return false;
        }
        if (status != MetaEvent)
            Damaged("evento desconhecido " + Hex(status) + " na trilha " + Track() + " " +
                    At(eventStart_));

        const std::size_t typeAt = pos_;
        const std::uint8_t type = Next();
        if (type & StatusBit)
            Damaged("meta-evento inválido na trilha " + Track() + " " + At(typeAt));
        const std::uint32_t length = ReadVarLen();
        const std::size_t body = SkipBody(length, "um meta-evento");
        if (type == MetaEndOfTrack) {
            if (length != 0)
                Damaged("fim de trilha malformado na trilha " + Track() + " " + At(eventStart_));
            return true;
        }
        if (type == MetaTempo) {
            const std::uint32_t tempo =
                length == 3 ? static_cast<std::uint32_t>(bytes_[body] << 16 |
                                                         bytes_[body + 1] << 8 | bytes_[body + 2])
                            : 0;
            if (tempo == 0)
                Damaged("mudança de andamento inválida na trilha " + Track() + " " +
                        At(eventStart_));
            out_.tempos.push_back({Tick(), tempo});
        }
        if (type == MetaMarker)
            out_.markers.push_back(
                {Tick(), 0.0,
                 std::string(bytes_.begin() + static_cast<std::ptrdiff_t>(body),
                             bytes_.begin() + static_cast<std::ptrdiff_t>(body + length))});
        return false;
    }

    static std::string Hex(std::uint8_t byte)
    {
        static constexpr char digits[] = "0123456789ABCDEF";
        return std::string("0x") + digits[byte >> 4] + digits[byte & 0x0F];
    }

    void ChannelMessage(std::uint8_t status, std::uint8_t first)
    {
        const std::uint8_t kind = status & KindBits;
        const std::uint8_t channel = status & ChannelBits;
        if (kind == smf::ProgramChange || kind == ChannelPressure) {
            if (kind == smf::ProgramChange)
                out_.programs.push_back({Tick(), channel, first});
            else
                out_.others.push_back({Tick(), status, first, 0});
            return;
        }
        const std::uint8_t second = DataByte();
        if (kind == smf::NoteOn && second > 0)
            NoteOn(channel, first, second);
        else if (kind == smf::NoteOff || kind == smf::NoteOn)
            NoteOff(channel, first);
        else
            out_.others.push_back({Tick(), status, first, second});
    }

    static std::size_t Slot(std::uint8_t channel, std::uint8_t key)
    {
        return static_cast<std::size_t>(channel) * (MaxDataByte + 1) + key;
    }

    void NoteOn(std::uint8_t channel, std::uint8_t key, std::uint8_t velocity)
    {
        out_.open[Slot(channel, key)].notes.push_back({out_.notes.size(), eventStart_});
        out_.notes.push_back({Tick(), Tick(), channel, key, velocity});
        ++openCount_;
    }

    // Ends the earliest sounding note of that channel and key; a note-off with
    // nothing to end is harmless and ignored.
    void NoteOff(std::uint8_t channel, std::uint8_t key)
    {
        const auto found = out_.open.find(Slot(channel, key));
        if (found == out_.open.end() || found->second.head == found->second.notes.size())
            return;
        auto& open = found->second;
        out_.notes[open.notes[open.head++].note].endTick = Tick();
        if (open.head == open.notes.size()) {
            open.notes.clear();
            open.head = 0;
        }
        --openCount_;
    }

    void ReportUnendedNote() const
    {
        const OpenNote* first = nullptr;
        for (const auto& [slot, open] : out_.open)
            if (open.head < open.notes.size())
                if (first == nullptr || open.notes[open.head].note < first->note)
                    first = &open.notes[open.head];
        const MidiNote& note = out_.notes[first->note];
        Damaged("a nota " + std::to_string(note.key) + " do canal " +
                std::to_string(note.channel + 1) + " nunca termina (trilha " + Track() + ", byte " +
                std::to_string(first->offset) + ")");
    }

    std::span<const std::uint8_t> bytes_;
    std::size_t pos_;
    std::size_t end_;
    int track_;
    Gathered& out_;
    std::size_t eventStart_ = 0;
    std::uint64_t tick_ = 0;
    std::uint8_t runningStatus_ = 0;
    std::size_t openCount_ = 0;
};

// The time of a tick through a tempo map ordered by tick.
double SecondsAt(std::uint32_t at, int division, const std::vector<MidiTempoChange>& tempos)
{
    double microseconds = 0.0;
    std::uint32_t tick = 0;
    std::uint32_t tempo = DefaultTempo;
    for (const MidiTempoChange& change : tempos) {
        if (change.tick >= at)
            break;
        microseconds += static_cast<double>(change.tick - tick) * tempo;
        tick = change.tick;
        tempo = change.microsecondsPerQuarter;
    }
    microseconds += static_cast<double>(at - tick) * tempo;
    return microseconds / 1e6 / division;
}

} // namespace

namespace {

// Checks the header chunk into the summary's format, track count and division; returns
// where the chunk after it starts.
std::size_t ReadHeader(std::span<const std::uint8_t> bytes, MidiSummary& summary)
{
    const std::size_t size = bytes.size();
    if (size == 0)
        throw MidiFileError(MidiFault::NotMidi, "o arquivo está vazio");
    if (!ChunkIdIs(bytes, 0, std::string_view("MThd").substr(0, std::min<std::size_t>(size, 4))))
        throw MidiFileError(MidiFault::NotMidi, "não é um arquivo MIDI (falta o cabeçalho MThd)");
    if (size < 8)
        Damaged("o cabeçalho MThd está incompleto " + At(size));
    const std::uint32_t headerLength = Be32(bytes, 4);
    if (headerLength < 6)
        Damaged("o cabeçalho MThd é curto demais " + At(4));
    if (headerLength > size - 8)
        Damaged("o cabeçalho MThd passa do fim do arquivo " + At(4));

    summary.format = Be16(bytes, 8);
    summary.trackCount = Be16(bytes, 10);
    const std::uint16_t division = Be16(bytes, 12);
    if (summary.format > 1)
        Unsupported("formato " + std::to_string(summary.format) + " " + At(8));
    if (summary.trackCount == 0)
        Damaged("o cabeçalho não anuncia nenhuma trilha " + At(10));
    if (summary.trackCount > MaxMidiTracks)
        Unsupported(std::to_string(summary.trackCount) + " trilhas; o limite é " +
                    std::to_string(MaxMidiTracks) + " " + At(10));
    if (summary.format == 0 && summary.trackCount != 1)
        Damaged("formato 0 com " + std::to_string(summary.trackCount) + " trilhas " + At(10));
    if (division & SmpteDivision)
        Unsupported("divisão de tempo em quadros SMPTE " + At(12));
    if (division == 0)
        Damaged("divisão de tempo zero " + At(12));
    summary.division = division;
    return 8 + static_cast<std::size_t>(headerLength);
}

// Reads the announced tracks from pos on, skipping chunks of other kinds, as the format
// allows. Bytes after the last announced track are never read by anyone; they are
// ignored.
Gathered ReadTracks(std::span<const std::uint8_t> bytes, std::size_t pos, int trackCount)
{
    const std::size_t size = bytes.size();
    Gathered gathered;
    int track = 0;
    while (track < trackCount) {
        if (size - pos < 8)
            Damaged("falta a trilha " + std::to_string(track + 1) + " de " +
                    std::to_string(trackCount) + " " + At(size));
        const bool isTrack = ChunkIdIs(bytes, pos, "MTrk");
        const std::uint32_t length = Be32(bytes, pos + 4);
        if (length > size - pos - 8) {
            if (isTrack)
                Damaged("a trilha " + std::to_string(track + 1) + " passa do fim do arquivo " +
                        At(pos));
            Damaged("um bloco desconhecido passa do fim do arquivo " + At(pos));
        }
        const std::size_t begin = pos + 8;
        pos = begin + length;
        if (!isTrack)
            continue;
        ++track;
        TrackReader(bytes, begin, pos, track, gathered).Read();
    }
    if (gathered.notes.empty())
        throw MidiFileError(MidiFault::Damaged, "o arquivo MIDI não tem nenhuma nota");
    if (gathered.lengthTicks == 0)
        throw MidiFileError(MidiFault::Damaged, "o arquivo MIDI tem duração zero");
    return gathered;
}

// Ordered by the tick a member gives, keeping the file's order within a tick.
template <class Event, class Tick> std::vector<Event> ByTick(std::vector<Event> events, Tick tick)
{
    std::stable_sort(events.begin(), events.end(),
                     [tick](const Event& a, const Event& b) { return a.*tick < b.*tick; });
    return events;
}

// The events of all tracks, each list ordered by tick, and the times of the end and of
// the markers through the tempo map.
void Summarise(Gathered gathered, MidiSummary& summary)
{
    summary.tempoChanges = ByTick(std::move(gathered.tempos), &MidiTempoChange::tick);
    summary.lengthTicks = gathered.lengthTicks;
    summary.lengthSeconds = SecondsAt(gathered.lengthTicks, summary.division, summary.tempoChanges);
    summary.notes = ByTick(std::move(gathered.notes), &MidiNote::startTick);
    summary.programChanges = ByTick(std::move(gathered.programs), &MidiProgramChange::tick);
    summary.otherMessages = ByTick(std::move(gathered.others), &MidiChannelMessage::tick);
    summary.markers = ByTick(std::move(gathered.markers), &MidiMarker::tick);
    for (MidiMarker& marker : summary.markers)
        marker.seconds = SecondsAt(marker.tick, summary.division, summary.tempoChanges);
}

} // namespace

MidiSummary CheckMidi(std::span<const std::uint8_t> bytes)
{
    MidiSummary summary;
    const std::size_t tracksStart = ReadHeader(bytes, summary);
    Summarise(ReadTracks(bytes, tracksStart, summary.trackCount), summary);
    return summary;
}

namespace {

std::string Megabytes(std::uintmax_t size)
{
    // Rounded up to a tenth, so that a file just over the limit never reads as the limit.
    constexpr std::uintmax_t mebibyte = 1024 * 1024;
    const std::uintmax_t tenths =
        (size / mebibyte) * 10 + ((size % mebibyte) * 10 + mebibyte - 1) / mebibyte;
    return std::to_string(tenths / 10) + "," + std::to_string(tenths % 10);
}

[[noreturn]] void TooLarge(std::uintmax_t size)
{
    throw MidiFileError(MidiFault::TooLarge,
                        "o arquivo é grande demais (" + Megabytes(size) + " MB; o limite é " +
                            std::to_string(MaxMidiFileSize / (1024 * 1024)) + " MB)");
}

// The system's error, said in words; the number only for errors no user should meet.
[[noreturn]] void CannotRead(int error)
{
    switch (error) {
    case ENOENT:
        throw MidiFileError(MidiFault::Missing, "o arquivo não existe");
    case EACCES:
    case EPERM:
        throw MidiFileError(MidiFault::Unreadable, "sem permissão de leitura");
    case ELOOP:
        throw MidiFileError(MidiFault::Unreadable,
                            "o atalho (link simbólico) aponta para si mesmo, num ciclo");
    case ENAMETOOLONG:
        throw MidiFileError(MidiFault::Unreadable, "o nome do arquivo é longo demais");
    case EIO:
        throw MidiFileError(MidiFault::Unreadable,
                            "erro de leitura no disco ou no dispositivo onde o arquivo está");
    default:
        throw MidiFileError(MidiFault::Unreadable,
                            "não foi possível ler o arquivo (erro " + std::to_string(error) + ")");
    }
}

struct FileCloser
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

namespace {

// Refuses a path that names nothing, or something other than a regular file.
void RequireRegularFile(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (status.type() == fs::file_type::not_found)
        throw MidiFileError(MidiFault::Missing, "o arquivo não existe");
    if (error)
        CannotRead(error.value());
    if (status.type() == fs::file_type::directory)
        throw MidiFileError(MidiFault::NotRegularFile, "não é um arquivo comum (é uma pasta)");
    if (status.type() != fs::file_type::regular)
        throw MidiFileError(MidiFault::NotRegularFile, "não é um arquivo comum");
}

// A file open for reading, with the size it had once open.
struct OpenFile
{
    std::unique_ptr<std::FILE, FileCloser> file;
    std::uintmax_t size = 0;
};

// Opens the file, and refuses it if it is no longer a regular file once open.
OpenFile OpenRegularFile(const std::filesystem::path& path)
{
#ifdef _WIN32
    // Paths are wide on Windows, where a narrow name in the system's code page misses a
    // folder with accents; a path names no pipe there.
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(_wfopen(path.c_str(), L"rb"));
    if (!file)
        CannotRead(errno);
    struct _stat64 opened
    {
    };
    if (_fstat64(_fileno(file.get()), &opened) != 0)
        CannotRead(errno);
    if ((opened.st_mode & _S_IFMT) != _S_IFREG)
        throw MidiFileError(MidiFault::NotRegularFile, "não é um arquivo comum");
#else
    // Opened without waiting, and looked at again once open: a pipe put in the file's
    // place since would otherwise hold the open, or the read, until someone writes to it.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        CannotRead(errno);
    std::unique_ptr<std::FILE, FileCloser> file(::fdopen(descriptor, "rb"));
    if (!file) {
        const int failed = errno;
        ::close(descriptor);
        CannotRead(failed);
    }
    struct stat opened
    {
    };
    if (::fstat(descriptor, &opened) != 0)
        CannotRead(errno);
    if (!S_ISREG(opened.st_mode))
        throw MidiFileError(MidiFault::NotRegularFile, "não é um arquivo comum");
#endif
    return {std::move(file), static_cast<std::uintmax_t>(opened.st_size)};
}

// Reads the file to its end. The size seen when it was opened may be stale: at most one
// byte past the limit is read, whatever the file has become since.
std::vector<std::uint8_t> ReadWithinLimit(std::FILE* file, std::uintmax_t size)
{
    std::vector<std::uint8_t> bytes(std::min<std::uintmax_t>(size, MaxMidiFileSize) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > MaxMidiFileSize)
                TooLarge(filled);
            bytes.resize(std::min(filled * 2, MaxMidiFileSize + 1));
        }
        const std::size_t got = std::fread(bytes.data() + filled, 1, bytes.size() - filled, file);
        filled += got;
        if (got == 0)
            break;
    }
    if (std::ferror(file))
        CannotRead(errno);
    if (filled > MaxMidiFileSize)
        TooLarge(filled);
    bytes.resize(filled);
    return bytes;
}

// The bytes of a regular file of at most MaxMidiFileSize bytes.
std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path)
{
    RequireRegularFile(path);
    const OpenFile opened = OpenRegularFile(path);
    if (opened.size > MaxMidiFileSize)
        TooLarge(opened.size);
    return ReadWithinLimit(opened.file.get(), opened.size);
}

} // namespace

CheckedMidiSummary LoadMidiFile(const std::filesystem::path& path)
{
    CheckedMidiSummary result;
    result.summary = CheckMidi(ReadFileBytes(path));
    return result;
}

MidiFileBytes ReadMidiFile(const std::filesystem::path& path)
{
    MidiFileBytes result;
    result.bytes = ReadFileBytes(path);
    result.summary = CheckMidi(result.bytes);
    return result;
}

} // namespace midi

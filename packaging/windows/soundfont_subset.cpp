// A build tool: writes a SoundFont 2 file holding only the named presets of another,
// with the instruments and samples they use. The Windows package ships the piano of
// Debian's General MIDI soundfont this way, at a small part of the whole file's size.
//
//   soundfont_subset IN.sf2 OUT.sf2 BANK:PROGRAM...

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Assembles the value byte by byte, lowest first, so the result depends neither on the host's byte
// order nor on the pointer's alignment: 01 02 00 00 gives 1 + 2 * 256 = 513. The top byte is
// widened before its shift because 128 or more shifted by 24 does not fit a signed 32-bit int. The
// caller must know that four bytes are there.
std::uint32_t U32(const std::uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint16_t U16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
void PutU32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
void PutU16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Being noreturn, it lets Find end in a call to it without returning a reference. What it throws
// is caught in main, which prints the text and exits with 1.
[[noreturn]] void Fail(const std::string& why)
{
    throw std::runtime_error(why);
}

// A view into the file's bytes, not a copy: the byte vector must stay alive and unresized while a
// Chunk, or a Table or Soundfont made from one, is in use. The size leaves out the eight header
// bytes and any padding byte.
struct Chunk
{
    std::string id;
    const std::uint8_t* data;
    std::uint32_t size;
};

// The sub-chunks of a LIST body (after its four-letter type).
std::vector<Chunk> SubChunks(const std::uint8_t* data, std::uint32_t size)
{
    std::vector<Chunk> chunks;
    std::uint32_t at = 0;
    while (at + 8 <= size) {
        const std::uint32_t length = U32(data + at + 4);
        // Written as a subtraction because at + 8 + length could wrap round in 32 bits and pass
        // for a small number.
        if (length > size - at - 8)
            Fail("chunk past the end of its list");
        chunks.push_back(
            {std::string(reinterpret_cast<const char*>(data + at), 4), data + at + 8, length});
        // A body of odd length is followed by a padding byte that its length does not count. From
        // offset 0, a length of 5 puts the next header at 8 + 5 + 1 = 14, and so does a length of
        // 6.
        at += 8 + length + (length & 1);
    }
    return chunks;
}

// Returns the first match as a reference into the caller's vector, which must outlive it. A
// missing chunk throws, so callers need no test of their own.
const Chunk& Find(const std::vector<Chunk>& chunks, const std::string& id)
{
    for (const Chunk& chunk : chunks)
        if (chunk.id == id)
            return chunk;
    Fail("no " + id + " chunk");
}

// A table of fixed-size records; its last record is the terminal one.
struct Table
{
    const std::uint8_t* data;
    std::size_t record;
    // Counts the terminal record too, so loops over real entries stop one short of it. That leaves
    // entry i free to read where its range ends from entry i + 1.
    std::size_t count;
    const std::uint8_t* operator[](std::size_t i) const { return data + i * record; }
};

Table TableOf(const std::vector<Chunk>& pdta, const std::string& id, std::size_t record)
{
    const Chunk& chunk = Find(pdta, id);
    // An empty chunk would pass the remainder test, as 0 % record is 0; the second test is what
    // insists on a terminal record.
    if (chunk.size % record != 0 || chunk.size < record)
        Fail(id + " has a size that is not a whole number of records");
    return {chunk.data, record, chunk.size / record};
}

void Append(Bytes& out, const std::uint8_t* data, std::size_t size)
{
    out.insert(out.end(), data, data + size);
}

// The size field gives the body's length without the padding byte, which is how SubChunks expects
// to read it. The id must have at least four characters.
void AppendChunk(Bytes& out, const char* id, const Bytes& body)
{
    Append(out, reinterpret_cast<const std::uint8_t*>(id), 4);
    std::uint8_t size[4];
    PutU32(size, static_cast<std::uint32_t>(body.size()));
    Append(out, size, 4);
    Append(out, body.data(), body.size());
    if (body.size() & 1)
        out.push_back(0);
}

// Only puts the four-letter type in front of the body; the LIST header itself is added by
// AppendChunk afterwards.
Bytes List(const char* type, const Bytes& body)
{
    Bytes list(type, type + 4);
    Append(list, body.data(), body.size());
    return list;
}

// The two generators whose value is an index into another table: an instrument in a preset's zone,
// a sample in an instrument's zone. CopyZone must renumber these, while other generators are
// copied as they are.
constexpr std::uint16_t InstrumentGenerator = 41;
constexpr std::uint16_t SampleGenerator = 53;
// Samples are followed by at least 46 zero points, as the format asks.
constexpr std::uint32_t SamplePadding = 46;

// The parts of a SoundFont 2 file that a subset is made of.
struct Soundfont
{
    // Its data still begins with the four letters of the list's type.
    Chunk info;                 // the INFO list, copied whole
    const std::uint8_t* points; // the 16-bit sample points
    std::uint32_t pointCount;
    Table phdr, pbag, pmod, pgen; // the presets, their zones and the zones' contents
    Table inst, ibag, imod, igen; // the instruments, likewise
    Table shdr;                   // the sample headers
};

// Checks the outer form, finds the three lists by their type in whatever order they stand, and
// lays tables over the pdta chunks. The result points into the file's bytes, which must outlive
// it.
Soundfont ReadSoundfont(const Bytes& file)
{
    if (file.size() < 12 || std::memcmp(file.data(), "RIFF", 4) != 0 ||
        std::memcmp(file.data() + 8, "sfbk", 4) != 0)
        Fail("not a SoundFont 2 file");
    // The RIFF size counts from byte 8, so four more come off for the form type at bytes 8 to 11.
    // Taking the smaller size ignores bytes after the RIFF chunk: a 1000-byte file whose size
    // field says 992 leaves 988 bytes from offset 12.
    const std::vector<Chunk> top = SubChunks(
        file.data() + 12, std::min<std::uint32_t>(U32(file.data() + 4), file.size() - 8) - 4);
    const Chunk* info = nullptr;
    const Chunk* sdta = nullptr;
    const Chunk* pdtaList = nullptr;
    for (const Chunk& chunk : top) {
        // The type is read from the first four bytes, so a shorter list is passed over. This also
        // keeps the size - 4 of the later calls from wrapping below zero.
        if (chunk.id != "LIST" || chunk.size < 4)
            continue;
        const std::string type(reinterpret_cast<const char*>(chunk.data), 4);
        if (type == "INFO")
            info = &chunk;
        else if (type == "sdta")
            sdta = &chunk;
        else if (type == "pdta")
            pdtaList = &chunk;
    }
    if (!info || !sdta || !pdtaList)
        Fail("a SoundFont 2 file has INFO, sdta and pdta lists");
    const std::vector<Chunk> sampleChunks = SubChunks(sdta->data + 4, sdta->size - 4);
    // Refused outright, because only the smpl chunk is written out and the extra precision would
    // otherwise be dropped without notice.
    for (const Chunk& chunk : sampleChunks)
        if (chunk.id == "sm24")
            Fail("24-bit samples are not kept by this tool");
    const Chunk& smpl = Find(sampleChunks, "smpl");
    const std::vector<Chunk> pdta = SubChunks(pdtaList->data + 4, pdtaList->size - 4);
    return {*info,
            smpl.data,
            smpl.size / 2,
            TableOf(pdta, "phdr", 38),
            TableOf(pdta, "pbag", 4),
            TableOf(pdta, "pmod", 10),
            TableOf(pdta, "pgen", 4),
            TableOf(pdta, "inst", 22),
            TableOf(pdta, "ibag", 4),
            TableOf(pdta, "imod", 10),
            TableOf(pdta, "igen", 4),
            TableOf(pdta, "shdr", 46)};
}

// The instruments or samples kept: each old index with its new one, in the order first
// met.
struct Renumbering
{
    std::map<std::uint16_t, std::uint16_t> newIndex;
    std::vector<std::uint16_t> order;

    // The map's size before insertion serves as the next free number, and an index already known
    // keeps its own: Of(7) gives 0, Of(3) gives 1, Of(7) gives 0 again. The order vector is the
    // way back, from new index to old.
    std::uint16_t Of(std::uint16_t old)
    {
        auto [it, added] = newIndex.emplace(old, static_cast<std::uint16_t>(newIndex.size()));
        if (added)
            order.push_back(old);
        return it->second;
    }
};

// The zones of the presets or of the instruments kept, as they are written out.
struct Zones
{
    // Raw records of 4, 4 and 10 bytes; the number written so far is the size divided by the
    // record length.
    Bytes bag, gen, mod;
};

// Copies zone `bag` with its generators and modulators; the generator that names an
// instrument (or a sample) gets its new index.
void CopyZone(const Table& bags, const Table& gens, const Table& mods, std::size_t bag,
              std::uint16_t renumberedGenerator, Renumbering& renumbering, Zones& out)
{
    // A zone ends where the next bag record starts, so the terminal bag can close a zone but not
    // be one.
    if (bag + 1 >= bags.count)
        Fail("a bag index past its table");
    std::uint8_t record[4];
    // Taken before anything is copied, so the record names where this zone's contents are about to
    // start. With 12 bytes of generators already written, it starts at generator 3.
    PutU16(record, static_cast<std::uint16_t>(out.gen.size() / 4));
    PutU16(record + 2, static_cast<std::uint16_t>(out.mod.size() / 10));
    Append(out.bag, record, 4);
    const std::uint16_t genFrom = U16(bags[bag]), genTo = U16(bags[bag + 1]);
    const std::uint16_t modFrom = U16(bags[bag] + 2), modTo = U16(bags[bag + 1] + 2);
    // The upper bounds may equal the terminal record's index but not pass it, so terminal records
    // are never copied as contents.
    if (genFrom > genTo || genTo >= gens.count || modFrom > modTo || modTo >= mods.count)
        Fail("a bag's generators or modulators out of order");
    for (std::uint16_t g = genFrom; g < genTo; ++g) {
        std::uint8_t gen[4];
        std::memcpy(gen, gens[g], 4);
        // The first use of an instrument or sample gives it its number here, so the order of the
        // zones copied decides the order of the tables written later.
        if (U16(gen) == renumberedGenerator)
            PutU16(gen + 2, renumbering.Of(U16(gen + 2)));
        Append(out.gen, gen, 4);
    }
    for (std::uint16_t m = modFrom; m < modTo; ++m)
        Append(out.mod, mods[m], 10);
}

// The subset, built in the order of the format's hierarchy: the presets asked for, the
// instruments they use, the samples those use, then the sample data.
class SubsetBuilder
{
public:
    explicit SubsetBuilder(const Soundfont& from) : from_(from) {}

    void KeepPresets(const std::vector<std::pair<int, int>>& wanted)
    {
        const Table& phdr = from_.phdr;
        // Presets are kept in the order of the file, not in that of the request. The terminal
        // header is left out because it only closes the last preset's range.
        for (std::size_t p = 0; p + 1 < phdr.count; ++p) {
            const int program = U16(phdr[p] + 20), bank = U16(phdr[p] + 22);
            bool keep = false;
            for (const auto& [b, prog] : wanted)
                keep = keep || (b == bank && prog == program);
            if (!keep)
                continue;
            std::uint8_t header[38];
            std::memcpy(header, phdr[p], 38);
            // The copied header still holds the old bag index; it is replaced by the number of
            // preset zones written so far, before this preset's own are added.
            PutU16(header + 24, static_cast<std::uint16_t>(presetZones_.bag.size() / 4));
            Append(phdr_, header, 38);
            // The range ends at the next header of the source file, whether or not that preset is
            // kept too.
            for (std::size_t bag = U16(phdr[p] + 24); bag < U16(phdr[p + 1] + 24); ++bag)
                CopyZone(from_.pbag, from_.pgen, from_.pmod, bag, InstrumentGenerator, instruments_,
                         presetZones_);
        }
        // A pair given twice adds two to the number wanted but keeps its preset only once, so
        // where each pair has one preset in the file a repeated request ends here as well.
        if (phdr_.size() / 38 != wanted.size())
            Fail("a preset asked for is not in the soundfont");
    }

    void KeepInstruments()
    {
        const Table& inst = from_.inst;
        // The position in the order vector is the instrument's new index, so writing the headers
        // in this order makes them match the numbers already put into the preset zones. The zones
        // copied here add to the samples, not to the list being walked.
        for (std::size_t i = 0; i < instruments_.order.size(); ++i) {
            const std::uint16_t old = instruments_.order[i];
            if (old + 1u >= inst.count)
                Fail("an instrument index past its table");
            std::uint8_t header[22];
            std::memcpy(header, inst[old], 22);
            PutU16(header + 20, static_cast<std::uint16_t>(instrumentZones_.bag.size() / 4));
            Append(inst_, header, 22);
            for (std::size_t bag = U16(inst[old] + 20); bag < U16(inst[old + 1] + 20); ++bag)
                CopyZone(from_.ibag, from_.igen, from_.imod, bag, SampleGenerator, samples_,
                         instrumentZones_);
        }
    }

    // A stereo sample names its other side: that one comes along.
    void KeepStereoPartners()
    {
        const Table& shdr = from_.shdr;
        // Walks by index because Of may append to the vector during the loop, which could
        // invalidate iterators. Partners added on the way are checked in their turn, and the loop
        // ends because no sample is added twice.
        for (std::size_t i = 0; i < samples_.order.size(); ++i) {
            const std::uint16_t old = samples_.order[i];
            if (old + 1u >= shdr.count)
                Fail("a sample index past its table");
            const std::uint16_t type = U16(shdr[old] + 44);
            if (type & 0x8000)
                Fail("ROM samples are not kept by this tool");
            // These types carry a link to another sample. If sample 5 is the only one kept and
            // links to 6, then 6 gets new index 1 and is visited next.
            if (type == 2 || type == 4 || type == 8)
                samples_.Of(U16(shdr[old] + 42));
        }
    }

    // Each sample's points, followed by the padding, with its header pointing at them.
    void CopySamples()
    {
        for (const std::uint16_t old : samples_.order) {
            std::uint8_t header[46];
            std::memcpy(header, from_.shdr[old], 46);
            const std::uint32_t start = U32(header + 20), end = U32(header + 24);
            const std::uint32_t loopStart = U32(header + 28), loopEnd = U32(header + 32);
            if (start > end || end > from_.pointCount)
                Fail("a sample past the sample data");
            // Positions are counted in points of two bytes, while the buffer's size is in bytes.
            const std::uint32_t at = static_cast<std::uint32_t>(smpl_.size() / 2);
            Append(smpl_, from_.points + 2 * std::size_t(start), 2 * std::size_t(end - start));
            smpl_.resize(smpl_.size() + 2 * SamplePadding, 0);
            // The header's positions are absolute in the sample data, so each keeps its distance
            // from the start. A sample from 1000 to 1500 with its loop from 1100 to 1400, placed
            // at 546, gets 546, 1046, 646 and 946; the next sample starts at 1046 + 46 = 1092.
            PutU32(header + 20, at);
            PutU32(header + 24, at + (end - start));
            PutU32(header + 28, at + (loopStart - start));
            PutU32(header + 32, at + (loopEnd - start));
            const std::uint16_t type = U16(header + 44);
            // The link must be renumbered like any other sample index. The lookup counts on
            // KeepStereoPartners having given the partner a number, and throws std::out_of_range
            // if there is none.
            PutU16(header + 42, type == 1 ? 0 : samples_.newIndex.at(U16(header + 42)));
            Append(shdr_, header, 46);
        }
    }

    // The terminal records: each names the end of the table its records index.
    void EndTables()
    {
        std::uint8_t eop[38] = {};
        std::memcpy(eop, "EOP", 3);
        // Must be read before EndZones adds the terminal bag: the preset range has to end at that
        // bag, not after it. The instruments below follow the same order.
        PutU16(eop + 24, static_cast<std::uint16_t>(presetZones_.bag.size() / 4));
        Append(phdr_, eop, 38);
        EndZones(presetZones_);
        std::uint8_t eoi[22] = {};
        std::memcpy(eoi, "EOI", 3);
        PutU16(eoi + 20, static_cast<std::uint16_t>(instrumentZones_.bag.size() / 4));
        Append(inst_, eoi, 22);
        EndZones(instrumentZones_);
        std::uint8_t eos[46] = {};
        std::memcpy(eos, "EOS", 3);
        Append(shdr_, eos, 46);
    }

    // The whole file: the original's INFO list, then the sample data and the tables.
    Bytes Assemble() const
    {
        Bytes sdtaBody;
        AppendChunk(sdtaBody, "smpl", smpl_);
        Bytes pdtaBody;
        AppendChunk(pdtaBody, "phdr", phdr_);
        AppendChunk(pdtaBody, "pbag", presetZones_.bag);
        AppendChunk(pdtaBody, "pmod", presetZones_.mod);
        AppendChunk(pdtaBody, "pgen", presetZones_.gen);
        AppendChunk(pdtaBody, "inst", inst_);
        AppendChunk(pdtaBody, "ibag", instrumentZones_.bag);
        AppendChunk(pdtaBody, "imod", instrumentZones_.mod);
        AppendChunk(pdtaBody, "igen", instrumentZones_.gen);
        AppendChunk(pdtaBody, "shdr", shdr_);

        Bytes body{'s', 'f', 'b', 'k'};
        const Chunk& info = from_.info;
        // Needs no call to List, as the copied body already starts with its type.
        AppendChunk(body, "LIST", Bytes(info.data, info.data + info.size));
        AppendChunk(body, "LIST", List("sdta", sdtaBody));
        AppendChunk(body, "LIST", List("pdta", pdtaBody));
        Bytes out;
        AppendChunk(out, "RIFF", body);
        return out;
    }

private:
    // The terminal zone, and an empty terminal generator and modulator.
    static void EndZones(Zones& zones)
    {
        std::uint8_t bagEnd[4];
        // Both counts are taken before the empty records are appended, so the terminal bag points
        // at them and closes the last real zone just in front.
        PutU16(bagEnd, static_cast<std::uint16_t>(zones.gen.size() / 4));
        PutU16(bagEnd + 2, static_cast<std::uint16_t>(zones.mod.size() / 10));
        Append(zones.bag, bagEnd, 4);
        zones.mod.resize(zones.mod.size() + 10, 0);
        zones.gen.resize(zones.gen.size() + 4, 0);
    }

    // Kept by reference, so the Soundfont and the file bytes behind it must outlive the builder;
    // Subset holds both until Assemble has returned.
    const Soundfont& from_;
    Bytes phdr_, inst_, shdr_, smpl_;
    Zones presetZones_, instrumentZones_;
    // The instruments are filled while preset zones are copied, the samples while instrument zones
    // are copied and then by KeepStereoPartners.
    Renumbering instruments_, samples_;
};

// The order of the calls matters: each step reads the numbering that the steps before it have
// filled, and EndTables closes the tables, so nothing may be added after it.
Bytes Subset(const Bytes& file, const std::vector<std::pair<int, int>>& wanted)
{
    const Soundfont soundfont = ReadSoundfont(file);
    SubsetBuilder subset(soundfont);
    subset.KeepPresets(wanted);
    subset.KeepInstruments();
    subset.KeepStereoPartners();
    subset.CopySamples();
    subset.EndTables();
    return subset.Assemble();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::cerr << "usage: soundfont_subset IN.sf2 OUT.sf2 BANK:PROGRAM...\n";
        return 2;
    }
    try {
        std::vector<std::pair<int, int>> wanted;
        // The arguments are parsed before the input is opened, so a malformed one stops the run
        // before any file is touched.
        for (int i = 3; i < argc; ++i) {
            int bank = 0, program = 0;
            if (std::sscanf(argv[i], "%d:%d", &bank, &program) != 2)
                Fail(std::string("not BANK:PROGRAM: ") + argv[i]);
            wanted.emplace_back(bank, program);
        }
        std::ifstream in(argv[1], std::ios::binary);
        if (!in)
            Fail(std::string("cannot read ") + argv[1]);
        in.seekg(0, std::ios::end);
        Bytes file(static_cast<std::size_t>(in.tellg()));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()));
        // The subset is complete in memory before the output is opened, so an input that is turned
        // down leaves an existing output file as it was.
        const Bytes out = Subset(file, wanted);
        std::ofstream(argv[2], std::ios::binary)
            .write(reinterpret_cast<const char*>(out.data()),
                   static_cast<std::streamsize>(out.size()));
        std::cout << argv[2] << ": " << out.size() << " bytes\n";
    } catch (const std::exception& error) {
        std::cerr << "soundfont_subset: " << error.what() << "\n";
        return 1;
    }
    return 0;
}

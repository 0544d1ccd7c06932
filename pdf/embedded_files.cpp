/*
 * Adds files to a PDF by parsing just enough of it to append new objects, leaving the existing
 * bytes as they are. AttachFiles reads from the end: the last startxref leads to a cross-reference
 * section and its trailer, and the trailer's /Root leads to the catalog through the /Prev chain.
 * Reader does this parsing and hands out views into the document, so those bytes must stay alive
 * until the result is built. IncrementalUpdate then writes the files, the new catalog and the
 * cross-reference section, in that order, because each step uses numbers or offsets set by the one
 * before. Input that cannot be handled raises PdfError, and no partial result is returned.
 */
#include "pdf/embedded_files.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>

namespace pdf {

namespace {

// The null byte counts as white space in PDF syntax, along with the usual blanks.
bool IsWhite(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}

// White space is included, so this one test tells where a number, name or keyword ends.
bool IsDelimiter(char c)
{
    return IsWhite(c) || c == '/' || c == '<' || c == '>' || c == '[' || c == ']' || c == '(' ||
           c == ')' || c == '{' || c == '}' || c == '%';
}

// Reads the PDF syntax the cross-reference table, the trailer and the catalog use.
class Reader
{
public:
    // Only a view is kept: the text must outlive the reader and the views that ObjectText and
    // Dictionary return.
    Reader(std::string_view text, std::size_t at) : text_(text), at_(at) {}

    std::size_t At() const { return at_; }

    // Comments count as white space. A comment runs to the end of its line, and the line break
    // itself is taken by the next turn of the loop.
    void SkipWhite()
    {
        while (at_ < text_.size()) {
            if (text_[at_] == '%') {
                while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r')
                    ++at_;
            } else if (IsWhite(text_[at_])) {
                ++at_;
            } else {
                break;
            }
        }
    }

    // Moves past the word only if it stands there as a whole token: "R" does not match the start
    // of "Root". On a mismatch only white space has been skipped, so the caller can try another
    // word or an Integer at the same token.
    bool Keyword(std::string_view word)
    {
        SkipWhite();
        if (text_.substr(at_, word.size()) != word)
            return false;
        const std::size_t end = at_ + word.size();
        if (end < text_.size() && !IsDelimiter(text_[end]))
            return false;
        at_ = end;
        return true;
    }

    // Like Keyword, leaves the token unread when it fails. A minus sign is accepted, so callers
    // check the range themselves; "12.5" gives nothing, because the digits are followed by a
    // character that is not a delimiter.
    std::optional<long long> Integer()
    {
        SkipWhite();
        long long value = 0;
        const char* begin = text_.data() + at_;
        const auto [end, error] = std::from_chars(begin, text_.data() + text_.size(), value);
        if (error != std::errc() || end == begin ||
            (end < text_.data() + text_.size() && !IsDelimiter(*end)))
            return std::nullopt;
        at_ += static_cast<std::size_t>(end - begin);
        return value;
    }

    // A whole object (dictionary, array, string, name, number, reference or keyword) as
    // its text, without interpreting it.
    std::string_view ObjectText()
    {
        SkipWhite();
        // Taken after the white space, so the returned text begins with the object's first
        // character.
        const std::size_t start = at_;
        if (at_ >= text_.size())
            throw PdfError("the document ends inside an object");
        const char c = text_[at_];
        // "<<" has to be tested before the single "<", or a dictionary would be taken for a
        // hexadecimal string.
        if (c == '<' && Peek(1) == '<')
            SkipDictionary();
        else if (c == '[')
            SkipArray();
        else if (c == '(')
            SkipLiteralString();
        else if (c == '<')
            SkipHexString();
        else if (c == '/')
            SkipName();
        else if (c == ']' || c == '>' || c == ')')
            throw PdfError("unexpected delimiter in an object");
        else
            SkipNumberReferenceOrKeyword();
        return text_.substr(start, at_ - start);
    }

    // The entries of a dictionary, each key (without its slash) with its value's text.
    std::vector<std::pair<std::string, std::string_view>> Dictionary()
    {
        SkipWhite();
        if (text_.substr(at_, 2) != "<<")
            throw PdfError("a dictionary was expected");
        at_ += 2;
        std::vector<std::pair<std::string, std::string_view>> entries;
        while (true) {
            SkipWhite();
            if (text_.substr(at_, 2) == ">>") {
                at_ += 2;
                return entries;
            }
            // The key is read in a statement of its own, before its value, since both calls move
            // the same position.
            const std::string_view key = ObjectText();
            if (key.empty() || key[0] != '/')
                throw PdfError("a dictionary key is not a name");
            entries.emplace_back(std::string(key.substr(1)), ObjectText());
        }
    }

private:
    // "<< ... >>", from its opening brackets: its keys and values as whole objects.
    void SkipDictionary()
    {
        // Nested dictionaries are consumed whole by ObjectText, which calls back here, so the
        // first ">>" this loop sees closes its own dictionary.
        at_ += 2;
        while (true) {
            SkipWhite();
            if (text_.substr(at_, 2) == ">>") {
                at_ += 2;
                return;
            }
            ObjectText();
        }
    }

    // "[ ... ]", from its opening bracket.
    void SkipArray()
    {
        ++at_;
        while (true) {
            SkipWhite();
            // At the end of the text this test fails and ObjectText throws, which ends the loop
            // for an array that is never closed.
            if (at_ < text_.size() && text_[at_] == ']') {
                ++at_;
                return;
            }
            ObjectText();
        }
    }

    // "( ... )" with its nested parentheses and escapes.
    void SkipLiteralString()
    {
        // Counts the open parentheses: for "(a(b)c)" the depth goes 1, 2, 1, 0, and the loop stops
        // on the last one, which is still to be stepped over.
        int depth = 0;
        for (; at_ < text_.size(); ++at_) {
            // Steps over the escaped character together with the loop's own increment, so an
            // escaped parenthesis does not change the depth.
            if (text_[at_] == '\\')
                ++at_;
            else if (text_[at_] == '(')
                ++depth;
            else if (text_[at_] == ')' && --depth == 0)
                break;
        }
        if (at_ >= text_.size())
            throw PdfError("a string is not closed");
        ++at_;
    }

    // "< ... >".
    void SkipHexString()
    {
        const std::size_t end = text_.find('>', at_);
        if (end == std::string_view::npos)
            throw PdfError("a hexadecimal string is not closed");
        at_ = end + 1;
    }

    // "/Name".
    void SkipName()
    {
        // The slash is itself a delimiter, so it must be passed before the loop looks for the end
        // of the name.
        ++at_;
        while (at_ < text_.size() && !IsDelimiter(text_[at_]))
            ++at_;
    }

    // A number or keyword; a reference "12 0 R" counts as one object.
    void SkipNumberReferenceOrKeyword()
    {
        while (at_ < text_.size() && !IsDelimiter(text_[at_]))
            ++at_;
        const std::size_t afterNumber = at_;
        // A second reader looks ahead, so a failed guess costs nothing: in "[12 0 R]" it finds 0
        // and R and the three tokens become one object, while in "[12 0 5]" it finds no R and the
        // object is just "12".
        Reader ahead(text_, at_);
        if (ahead.Integer() && ahead.Keyword("R"))
            at_ = ahead.At();
        else
            at_ = afterNumber;
    }

    // Gives a null character past the end, so callers can compare without a bounds check.
    char Peek(std::size_t ahead) const
    {
        return at_ + ahead < text_.size() ? text_[at_ + ahead] : '\0';
    }

    std::string_view text_;
    std::size_t at_;
};

// The first entry wins if a key occurs twice. The result is a view into the document's text, not
// into the vector.
std::optional<std::string_view>
Find(const std::vector<std::pair<std::string, std::string_view>>& entries, std::string_view key)
{
    for (const auto& [name, value] : entries)
        if (name == key)
            return value;
    return std::nullopt;
}

// "12 0 R" as its object number and generation.
std::pair<long long, long long> Reference(std::string_view text)
{
    Reader reader(text, 0);
    const auto number = reader.Integer();
    const auto generation = reader.Integer();
    if (!number || !generation || !reader.Keyword("R"))
        throw PdfError("a reference was expected, found \"" + std::string(text) + "\"");
    return {*number, *generation};
}

// One cross-reference section with its own trailer; older sections are reached through the
// trailer's /Prev. The trailer's values are views into the document.
struct XrefSection
{
    std::map<long long, std::size_t> offsets; // object number to offset, objects in use
    std::vector<std::pair<std::string, std::string_view>> trailer;
};

XrefSection ReadXref(std::string_view document, std::size_t offset)
{
    Reader reader(document, offset);
    if (!reader.Keyword("xref"))
        throw PdfError("no classic cross-reference table where startxref points (a "
                       "cross-reference stream is not supported)");
    XrefSection section;
    // A failed match leaves the token in place, so the same position is then read as the next
    // subsection's header.
    while (!reader.Keyword("trailer")) {
        // The header "10 3" announces entries for objects 10, 11 and 12, in that order.
        const auto first = reader.Integer();
        const auto count = reader.Integer();
        if (!first || !count || *count < 0)
            throw PdfError("a cross-reference subsection has no valid header");
        for (long long i = 0; i < *count; ++i) {
            const auto entryOffset = reader.Integer();
            const auto generation = reader.Integer();
            // Free entries ("f") are checked for form but not recorded, so a lookup treats a free
            // object like one the section does not list.
            const bool inUse = reader.Keyword("n");
            if (!entryOffset || !generation || (!inUse && !reader.Keyword("f")))
                throw PdfError("a cross-reference entry is malformed");
            // The offset is stored without a range check; ReadCatalog tests the one it uses
            // against the document's size, where a negative number, converted to unsigned, is also
            // too large.
            if (inUse)
                section.offsets.emplace(*first + i, static_cast<std::size_t>(*entryOffset));
        }
    }
    section.trailer = reader.Dictionary();
    return section;
}

// A text as a PDF literal string, with the characters that need it escaped; bytes
// outside printable ASCII become '_' (file names here are ASCII).
std::string Literal(std::string_view text)
{
    // For example, a(1).mid becomes (a\(1\).mid). Replacement works byte by byte, so an accented
    // letter of two UTF-8 bytes becomes two underscores.
    std::string out = "(";
    for (const char c : text) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out +=
            static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e ? '_' : c;
    }
    return out + ")";
}

// A UTF-8 text as a PDF text string: UTF-16BE with its byte order mark, in hexadecimal.
std::string TextString(std::string_view utf8)
{
    std::string out = "<FEFF";
    // Four hexadecimal digits and the terminating null; the units passed in fit in 16 bits.
    char buffer[5];
    const auto unit = [&](unsigned value) {
        std::snprintf(buffer, sizeof buffer, "%04X", value);
        out += buffer;
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        unsigned code = byte;
        std::size_t length = 1;
        // The lead byte tells the sequence's length and holds the top bits; each following byte
        // adds six more. For C3 A9 the code starts as 3 and becomes (3 << 6) | 0x29 = E9, written
        // as 00E9.
        if (byte >= 0xF0)
            code = byte & 0x07u, length = 4;
        else if (byte >= 0xE0)
            code = byte & 0x0Fu, length = 3;
        else if (byte >= 0xC0)
            code = byte & 0x1Fu, length = 2;
        else if (byte >= 0x80)
            throw PdfError("a text is not valid UTF-8");
        // Checked before the following bytes are read, so a sequence cut off at the end of the
        // text raises an error instead of reading past it.
        if (i + length > utf8.size())
            throw PdfError("a text is not valid UTF-8");
        for (std::size_t k = 1; k < length; ++k)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3Fu);
        // Codes above FFFF need a surrogate pair: 1D11E less 10000 is D11E, whose upper bits, 34,
        // give D834 and whose lower ten bits, 11E, give DD1E.
        if (code >= 0x10000) {
            code -= 0x10000;
            unit(0xD800 + (code >> 10));
            unit(0xDC00 + (code & 0x3FF));
        } else {
            unit(code);
        }
        i += length;
    }
    return out + ">";
}

// A MIME type as a PDF name: "audio/midi" is /audio#2Fmidi.
std::string MimeName(std::string_view type)
{
    std::string out = "/";
    char buffer[4];
    for (const char c : type) {
        const auto byte = static_cast<unsigned char>(c);
        // "#" is escaped too, since it introduces an escape in a name and would otherwise change
        // how the characters after it are read.
        if (byte < 0x21 || byte > 0x7e || IsDelimiter(c) || c == '#') {
            std::snprintf(buffer, sizeof buffer, "#%02X", byte);
            out += buffer;
        } else {
            out += c;
        }
    }
    return out;
}

using Dictionary = std::vector<std::pair<std::string, std::string_view>>;

// The newest cross-reference section, that startxref points to, and where it is.
struct DocumentEnd
{
    // Becomes the /Prev of the new trailer.
    std::size_t xrefOffset;
    XrefSection last;
};

DocumentEnd ReadDocumentEnd(std::string_view document)
{
    if (document.substr(0, 5) != "%PDF-")
        throw PdfError("not a PDF document");
    // Searched from the end, because each incremental update appends its own startxref and the
    // last one is in force.
    const std::size_t startxref = document.rfind("startxref");
    if (startxref == std::string_view::npos)
        throw PdfError("no startxref at the end of the document");
    Reader tail(document, startxref + 9);
    const auto xrefOffset = tail.Integer();
    // The section must lie before the startxref that names it; this also keeps the offset within
    // the document for ReadXref.
    if (!xrefOffset || *xrefOffset < 0 || static_cast<std::size_t>(*xrefOffset) >= startxref)
        throw PdfError("startxref does not point into the document");
    const auto offset = static_cast<std::size_t>(*xrefOffset);
    return {offset, ReadXref(document, offset)};
}

// The first object number the document leaves free: the trailer's /Size.
long long FirstFreeNumber(std::string_view size)
{
    Reader reader(size, 0);
    const auto value = reader.Integer();
    if (!value || *value <= 0)
        throw PdfError("the trailer's /Size is not a count");
    return *value;
}

// The catalog's entries, from the newest section that lists it.
Dictionary ReadCatalog(std::string_view document, const XrefSection& last, long long number,
                       long long generation)
{
    std::optional<std::size_t> catalogOffset;
    XrefSection section = last;
    // The limit ends the search when the /Prev links form a circle.
    for (int hops = 0; hops < 64; ++hops) {
        const auto found = section.offsets.find(number);
        if (found != section.offsets.end()) {
            catalogOffset = found->second;
            break;
        }
        const auto previous = Find(section.trailer, "Prev");
        if (!previous)
            break;
        Reader reader(*previous, 0);
        const auto offset = reader.Integer();
        if (!offset || *offset < 0 || static_cast<std::size_t>(*offset) >= document.size())
            throw PdfError("a trailer's /Prev does not point into the document");
        section = ReadXref(document, static_cast<std::size_t>(*offset));
    }
    if (!catalogOffset || *catalogOffset >= document.size())
        throw PdfError("the catalog is not in the cross-reference table");
    Reader reader(document, *catalogOffset);
    const auto foundNumber = reader.Integer();
    const auto foundGeneration = reader.Integer();
    // An integer that could not be read compares unequal to the number wanted, so this also
    // catches an offset that points at something else entirely.
    if (foundNumber != number || foundGeneration != generation || !reader.Keyword("obj"))
        throw PdfError("the catalog's offset does not hold the catalog");
    Dictionary catalog = reader.Dictionary();
    // AddCatalog writes a /Names entry of its own, and a second one would make the key ambiguous.
    if (Find(catalog, "Names"))
        throw PdfError("the catalog already has a name dictionary");
    return catalog;
}

// The objects appended to a document, each noted at its offset in the whole file, and
// the cross-reference section and trailer that list them.
class IncrementalUpdate
{
public:
    // Requires a document that is not empty, which ReadDocumentEnd has ensured by checking the
    // header. The added line break is part of text_, so it is counted in the offsets that follow.
    IncrementalUpdate(std::string_view document, long long firstNew)
        : document_(document), next_(firstNew)
    {
        if (document.back() != '\n' && document.back() != '\r')
            text_ += '\n';
    }

    // Each file: its stream, then the /Filespec dictionary that names it; then the name
    // tree of them all. Returns the name dictionary's number.
    long long AddFiles(const std::vector<EmbeddedFile>& files)
    {
        std::vector<std::pair<std::string, long long>> names;
        for (const EmbeddedFile& file : files) {
            // Two numbers per file, then one for the name dictionary: with 20 as the first free
            // number, two files take 20 to 23 and the dictionary 24.
            const long long stream = next_++;
            const long long filespec = next_++;
            const std::string length = std::to_string(file.bytes.size());
            Begin(stream, 0);
            text_ += "<< /Type /EmbeddedFile /Subtype " + MimeName(file.mimeType) + " /Length " +
                     length + " /Params << /Size " + length + " >> >>\nstream\n";
            text_.append(file.bytes.begin(), file.bytes.end());
            // The line break before endstream is not part of the data, so /Length does not count
            // it.
            text_ += "\nendstream\nendobj\n";
            Begin(filespec, 0);
            text_ += "<< /Type /Filespec /F " + Literal(file.name) + " /UF " +
                     TextString(file.name) + " /Desc " + TextString(file.description) +
                     " /EF << /F " + std::to_string(stream) + " 0 R /UF " + std::to_string(stream) +
                     " 0 R >> >>\nendobj\n";
            names.emplace_back(Literal(file.name), filespec);
        }
        // A name tree's keys are in byte order.
        std::sort(names.begin(), names.end());
        const long long nameDictionary = next_++;
        Begin(nameDictionary, 0);
        text_ += "<< /EmbeddedFiles << /Names [";
        for (const auto& [key, filespec] : names)
            text_ += " " + key + " " + std::to_string(filespec) + " 0 R";
        text_ += " ] >> >>\nendobj\n";
        return nameDictionary;
    }

    // The catalog again under its own number, with the name dictionary, opening on the
    // attachments.
    void AddCatalog(long long number, long long generation, const Dictionary& catalog,
                    long long nameDictionary)
    {
        catalogNumber_ = number;
        catalogGeneration_ = generation;
        offsets_[number] = document_.size() + text_.size();
        text_ += std::to_string(number) + " " + std::to_string(generation) + " obj\n<<";
        for (const auto& [key, value] : catalog)
            if (key != "PageMode")
                text_ += " /" + key + " " + std::string(value);
        text_ += " /Names " + std::to_string(nameDictionary) +
                 " 0 R /PageMode /UseAttachments >>\nendobj\n";
    }

    // Cross-reference subsections of consecutive object numbers, then the trailer, which
    // keeps the previous one's /Root, /Info and /ID and points back to its section.
    void AddXrefAndTrailer(const DocumentEnd& end, std::string_view root)
    {
        // Taken before the word xref is appended, since startxref must give the offset of that
        // word.
        const std::size_t xref = document_.size() + text_.size();
        text_ += "xref\n";
        char entry[24];
        for (auto it = offsets_.begin(); it != offsets_.end();) {
            auto run = it;
            long long count = 0;
            // Finds the end of a run without gaps: objects 1, 20, 21 and 22 give the subsections
            // "1 1" and "20 3".
            while (run != offsets_.end() && run->first == it->first + count)
                ++run, ++count;
            text_ += std::to_string(it->first) + " " + std::to_string(count) + "\n";
            for (; it != run; ++it) {
                // The catalog keeps its old generation; the other objects here are new and have
                // generation 0.
                const long long generation = it->first == catalogNumber_ ? catalogGeneration_ : 0;
                // A classic entry has a fixed width of 20 bytes, line end included: ten digits, a
                // space, five digits, a space, the letter and two end characters.
                std::snprintf(entry, sizeof entry, "%010zu %05lld n\r\n", it->second, generation);
                text_ += entry;
            }
        }
        // After the last object is numbered, next_ is one above the highest new number, which is
        // what /Size has to state.
        text_ += "trailer\n<< /Size " + std::to_string(next_) + " /Root " + std::string(root);
        for (const char* key : {"Info", "ID"})
            if (const auto value = Find(end.last.trailer, key))
                text_ += " /" + std::string(key) + " " + std::string(*value);
        text_ += " /Prev " + std::to_string(end.xrefOffset) + " >>\nstartxref\n" +
                 std::to_string(xref) + "\n%%EOF\n";
    }

    const std::string& Text() const { return text_; }

private:
    // Call it before appending anything of the object, since the offset must be that of the object
    // number's first digit.
    void Begin(long long object, long long generation)
    {
        offsets_[object] = document_.size() + text_.size();
        text_ += std::to_string(object) + " " + std::to_string(generation) + " obj\n";
    }

    std::string_view document_;
    long long next_;
    std::string text_;
    // Kept in order of object number, which the search for consecutive runs relies on.
    std::map<long long, std::size_t> offsets_;
    // No object has this number, so before AddCatalog runs no entry is given the catalog's
    // generation.
    long long catalogNumber_ = -1;
    long long catalogGeneration_ = 0;
};

} // namespace

std::string AttachFiles(std::string_view document, const std::vector<EmbeddedFile>& files)
{
    const DocumentEnd end = ReadDocumentEnd(document);
    const auto size = Find(end.last.trailer, "Size");
    const auto root = Find(end.last.trailer, "Root");
    if (!size || !root)
        throw PdfError("the trailer has no /Size or no /Root");
    const long long firstNew = FirstFreeNumber(*size);
    const auto [catalogNumber, catalogGeneration] = Reference(*root);
    // The document is parsed and checked in full before the first new object is written.
    const Dictionary catalog = ReadCatalog(document, end.last, catalogNumber, catalogGeneration);

    IncrementalUpdate update(document, firstNew);
    const long long nameDictionary = update.AddFiles(files);
    update.AddCatalog(catalogNumber, catalogGeneration, catalog, nameDictionary);
    update.AddXrefAndTrailer(end, *root);

    std::string result(document);
    // Must follow the document directly: the offsets in the update were counted from the
    // document's length.
    result += update.Text();
    return result;
}

} // namespace pdf

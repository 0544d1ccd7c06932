#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

// Raised for a PDF that cannot be added to; what() says why, in English, for the
// caller to put into its own message.
class PdfError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A file to carry inside a PDF.
struct EmbeddedFile
{
    std::string name;        // the name a reader saves it under: "re maior.MID"
    std::string description; // UTF-8: "Gravação do campo harmônico de Ré Maior"
    std::string mimeType;    // "audio/midi"
    std::vector<std::uint8_t> bytes;
};

// The document with the files attached, as an incremental update appended to it: the
// original bytes unchanged, then a stream and a /Filespec dictionary for each file, a
// name tree of them, a catalog that points to that tree and opens the attachments
// panel, a cross-reference section for these objects and a trailer that points back to
// the previous one. The document must end in a classic cross-reference table (as
// written by Qt), and its catalog must not have a name dictionary yet; else PdfError.
std::string AttachFiles(std::string_view document, const std::vector<EmbeddedFile>& files);

} // namespace pdf

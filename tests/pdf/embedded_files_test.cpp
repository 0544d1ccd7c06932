// Files attached to a small hand-made PDF, read back by Debian's PDF tools.

#include "pdf/embedded_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A one-page PDF with a classic cross-reference table; extra goes into the catalog.
std::string SmallPdf(const std::string& extra = "")
{
    // Objects are numbered in the order they are added, and the references in their bodies (2 0 R,
    // 3 0 R) are written by hand, so the calls below must keep their order.
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    const auto object = [&](const std::string& body) {
        // Taken before the body is appended, so it is the byte where the object starts: 9 for the
        // first, just after the header line. The size after the push is the object's number.
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R" + extra + " >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] >>");
    // The PDF gets \( and \), which stand for plain parentheses in a PDF string; pdfinfo must show
    // the title as "Folha (teste)".
    object("<< /Title (Folha \\(teste\\)) >>");
    const std::size_t xref = pdf.size();
    // Five entries: the free entry 0, then the four objects. The trailer's /Size has to agree.
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    char entry[32];
    for (std::size_t offset : offsets) {
        // A classic table's entries are exactly 20 bytes, counting the space before the line feed,
        // since readers find an entry by multiplying. The first object gives "0000000009 00000 n
        // ".
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R >>\nstartxref\n" + std::to_string(xref) +
           "\n%%EOF\n";
    return pdf;
}

struct CommandRun
{
    // What pclose returns, or -1 when the command could not be started. On Linux this is a wait
    // status, not the exit code (exit 1 gives 256), so compare it with zero only.
    int status;
    std::string out;
};

#ifdef _WIN32
// The PDF readers are Debian's: a Windows build of the tests runs without them.
constexpr bool ReadersHere = false;
#define popen _popen
#define pclose _pclose
#else
constexpr bool ReadersHere = true;
#endif

// Runs a command, its error output folded into its output.
CommandRun Command(const std::string& command)
{
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return {-1, {}};
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    return {pclose(pipe), out};
}

class EmbeddedFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The test's name keeps the folders of this fixture's tests apart even when they run with
        // the same seed.
        folder =
            fs::temp_directory_path() /
            ("tonivel-pdf-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    static void RequireReaders()
    {
        // Skipping, like a failed ASSERT, returns from this function only: the calling test must
        // look at IsSkipped() and HasFatalFailure() and return by itself.
        if (!ReadersHere)
            GTEST_SKIP() << "no PDF readers on this system";
        ASSERT_EQ(Command("command -v pdfdetach pdfinfo").status, 0)
            << "poppler-utils is missing (scripts/common.sh installs it)";
    }

    fs::path Write(const std::string& name, const std::string& bytes)
    {
        const fs::path path = folder / name;
        // Binary, because newline conversion would shift the offsets in the cross-reference table.
        // The temporary stream closes at the end of the statement, so a reader started next finds
        // the whole file.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    fs::path folder;
};

// Has zero bytes, one byte above 127 and a newline at the end, so handling it as text or as a C
// string would show in the comparison.
const std::vector<std::uint8_t> Midi{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 1, 0xE0, 0, '\n'};

} // namespace

TEST_F(EmbeddedFilesTest, ReadersListAndExtractTheAttachedFiles)
{
    RequireReaders();
    if (IsSkipped() || HasFatalFailure())
        return;
    const std::string original = SmallPdf();
    std::vector<std::uint8_t> second(300);
    // Wraps at 256 (i = 37 gives 259, stored as 3). As 7 is odd, the first 256 bytes take every
    // value once.
    for (std::size_t i = 0; i < second.size(); ++i)
        second[i] = static_cast<std::uint8_t>(i * 7);
    const std::string attached = pdf::AttachFiles(
        original,
        {{"re maior.MID", "Gravação de Ré Maior: campo harmônico", "audio/midi", Midi},
         {"re dom.MID", "Gravação de Ré Maior: dominantes secundárias", "audio/midi", second}});
    // An incremental update: the document as it was, then the additions.
    ASSERT_EQ(attached.substr(0, original.size()), original);
    const fs::path path = Write("folha.pdf", attached);

    const CommandRun info = Command("pdfinfo '" + path.string() + "'");
    EXPECT_EQ(info.status, 0) << info.out;
    EXPECT_NE(info.out.find("Pages:           1"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Title:           Folha (teste)"), std::string::npos) << info.out;
    // Command folds error output into out, so a complaint is caught even when pdfinfo exits with
    // zero.
    EXPECT_EQ(info.out.find("Error"), std::string::npos) << info.out;

    const CommandRun list = Command("pdfdetach -list '" + path.string() + "'");
    EXPECT_EQ(list.status, 0);
    // Sorted by name, not in the order attached: the keys of a PDF name tree must be in order, and
    // "re dom" comes before "re maior".
    EXPECT_EQ(list.out, "2 embedded files\n1: re dom.MID\n2: re maior.MID\n");

    const fs::path out = folder / "out";
    fs::create_directories(out);
    ASSERT_EQ(
        Command("pdfdetach -saveall -o '" + out.string() + "' '" + path.string() + "'").status, 0);
    // A file that is missing reads as empty, so the comparison fails instead of throwing.
    const auto read = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(read(out / "re maior.MID"), Midi);
    EXPECT_EQ(read(out / "re dom.MID"), second);
}

TEST_F(EmbeddedFilesTest, RefusesDocumentsItCannotExtend)
{
    // Each document fails for its own reason. In the cross-reference stream case, 9 is where
    // object 1 starts, so startxref leads to an object and not to a table; in the last, 999 lies
    // beyond a document of 29 bytes.
    const std::pair<const char*, std::string> cases[] = {
        {"not a PDF", "hello"},
        {"no startxref", "%PDF-1.4\n1 0 obj\n<< >>\nendobj\n"},
        {"a cross-reference stream",
         "%PDF-1.5\n1 0 obj\n<< /Type /XRef /Size 1 >>\nstream\n\nendstream\nendobj\n"
         "startxref\n9\n%%EOF\n"},
        {"a catalog with names already", SmallPdf(" /Names << >>")},
        {"startxref past the end", "%PDF-1.4\nstartxref\n999\n%%EOF\n"},
    };
    for (const auto& [what, document] : cases)
        EXPECT_THROW(pdf::AttachFiles(document, {{"a.MID", "", "audio/midi", Midi}}), pdf::PdfError)
            << what;
    // Attaching twice would need the name trees merged.
    const std::string once = pdf::AttachFiles(SmallPdf(), {{"a.MID", "", "audio/midi", Midi}});
    // The second file has another name, so the refusal does not depend on a duplicate.
    EXPECT_THROW(pdf::AttachFiles(once, {{"b.MID", "", "audio/midi", Midi}}), pdf::PdfError);
}

#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace files {

enum class FileFault
{
    DiskFull,       // no space left, or the user's quota is used up
    ReadOnly,       // the folder is on a file system mounted read-only
    NoPermission,   // the folder or the file may not be written
    NotRegularFile, // the name is taken by a folder, a device, a pipe or a socket
    MissingFolder,  // the folder does not exist
    NameTooLong,
    Other,
};

// Why a file could not be written. what() is the whole Portuguese message, naming the
// file and the cause in words of our own ("disco cheio", "pasta somente para leitura",
// "sem permissão", "não é um arquivo comum"), with the system's own text, in whatever
// language the process runs in, only as a short detail; when a file was there, that it
// is still as it was.
class FileError : public std::runtime_error
{
public:
    FileError(FileFault fault, const std::string& message)
        : std::runtime_error(message), fault_(fault)
    {
    }
    FileFault Fault() const { return fault_; }

private:
    FileFault fault_;
};

// A system error's fault, and the short cause in Portuguese: "disco cheio". The error
// is the system's own number: errno, or on Windows GetLastError()'s code.
FileFault FaultOf(int error);
std::string CauseOf(int error);

// Writes bytes to path as a whole: into a new file in the same folder, flushed to the
// disk, then renamed over path. On any failure the new file is removed, whatever was at
// path stays as it was, and FileError says why; what names the document in the
// message, "o PDF". A path that exists and is not a regular file (a folder, a device
// node, a pipe, a socket) is refused before anything is written; a symbolic link is
// followed, and the file it points to is replaced. A file replaced keeps its
// permissions; a new one gets the usual ones (the process's umask). On Windows the new
// file takes the folder's permissions, and a device name (NUL, CON...) is refused.
void SaveWhole(const std::filesystem::path& path, std::string_view bytes, std::string_view what);

// The message of a failure to save what to path because of the system error error.
std::string SaveFailure(std::string_view what, const std::filesystem::path& path, int error);

} // namespace files

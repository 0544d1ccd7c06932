#pragma once

#include "files/file_save.h"

// The one place that differs by system: its error numbers and file calls. The rest of
// the layer speaks only of the causes below.
namespace files::platform {

// What went wrong, as the messages name it.
enum class Cause
{
    DiskFull,
    QuotaUsedUp,
    ReadOnly,
    NoPermission,
    IsFolder,
    MissingFolder,
    NotAFolder,
    NameTooLong,
    LinkLoop,
    DeviceError,
    TooBig,
    OtherDisk,
    InUse,
    Unknown,
};

// The cause of the system's error number error (errno, or Windows' GetLastError()).
Cause CauseOf(int error);

// The system's own words for error, in the process's language, without a final full
// stop.
std::string SystemText(int error);

// Writes bytes over path as a whole (see files::SaveWhole), with the system's calls.
void SaveWhole(const std::filesystem::path& path, std::string_view bytes, std::string_view what);

} // namespace files::platform

namespace files::detail {

// The path as the messages show it, in UTF-8 and between quotes.
std::string Quoted(const std::filesystem::path& path);

// Throws the FileError of failing to save what to path because of error; replacing
// adds that the file that was there is still as it was.
[[noreturn]] void Fail(std::string_view what, const std::filesystem::path& path, int error,
                       bool replacing = false);

// Throws the FileError of a target that is something else than a regular file; kind is
// empty or says what it is, " (é uma pasta)".
[[noreturn]] void RefuseNotRegular(std::string_view what, const std::filesystem::path& path,
                                   std::string_view kind);

} // namespace files::detail

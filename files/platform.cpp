#include "files/platform.h"

#include <algorithm>
#include <random>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace files::platform {

using detail::Fail;

namespace {

// A short name of its own for the new file beside the target, so that it fits beside a
// target whose name is as long as a name may be.
std::filesystem::path NameBeside(const std::filesystem::path& folder, std::mt19937& random)
{
    return folder / (".tonivel-" + std::to_string(random() % 1000000000u) + ".tmp");
}

std::filesystem::path FolderOf(const std::filesystem::path& target)
{
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

} // namespace

#ifdef _WIN32

Cause CauseOf(int error)
{
    switch (static_cast<DWORD>(error)) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return Cause::DiskFull;
    case ERROR_WRITE_PROTECT:
        return Cause::ReadOnly;
    case ERROR_ACCESS_DENIED:
        return Cause::NoPermission;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_FILE_NOT_FOUND:
        return Cause::MissingFolder;
    case ERROR_DIRECTORY:
        return Cause::NotAFolder;
    case ERROR_FILENAME_EXCED_RANGE:
        return Cause::NameTooLong;
    case ERROR_CANT_RESOLVE_FILENAME:
        return Cause::LinkLoop;
    case ERROR_WRITE_FAULT:
    case ERROR_CRC:
    case ERROR_IO_DEVICE:
        return Cause::DeviceError;
    case ERROR_FILE_TOO_LARGE:
        return Cause::TooBig;
    case ERROR_NOT_SAME_DEVICE:
        return Cause::OtherDisk;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
        return Cause::InUse;
    default:
        return Cause::Unknown;
    }
}

std::string SystemText(int error)
{
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring wide = length ? std::wstring(text, length) : std::wstring();
    if (text)
        LocalFree(text);
    while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n' || wide.back() == L' ' ||
                             wide.back() == L'.'))
        wide.pop_back();
    if (wide.empty())
        return "código " + std::to_string(error);
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                        nullptr, nullptr);
    return utf8;
}

namespace {

[[noreturn]] void FailLast(std::string_view what, const std::filesystem::path& path,
                           bool replacing = false)
{
    Fail(what, path, static_cast<int>(GetLastError()), replacing);
}

// Closes the new file's handle and removes it, unless kept.
class NewFile
{
public:
    NewFile(HANDLE handle, std::filesystem::path path) : handle_(handle), path_(std::move(path)) {}
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
        if (!kept_)
            DeleteFileW(path_.c_str());
    }
    HANDLE Handle() const { return handle_; }
    const std::filesystem::path& Path() const { return path_; }
    // Closes the handle; the system's error code when that fails, else 0.
    int Close()
    {
        const BOOL closed = CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return closed ? 0 : static_cast<int>(GetLastError());
    }
    void Keep() { kept_ = true; }

private:
    HANDLE handle_;
    std::filesystem::path path_;
    bool kept_ = false;
};

// The whole path, so that the new file is made in the target's own folder. A reserved
// device name (NUL, CON, COM1...) is refused.
std::filesystem::path FullPath(const std::filesystem::path& path, std::string_view what)
{
    const std::wstring given = path.wstring();
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            FailLast(what, path);
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length);
    }
    // Reserved device names come back as \\.\NAME.
    if (full.rfind(L"\\\\.\\", 0) == 0)
        detail::RefuseNotRegular(what, path, " (é um dispositivo)");
    return full;
}

// Whether a file is there to be replaced; a folder is refused.
bool Replacing(const std::filesystem::path& target, const std::filesystem::path& path,
               std::string_view what)
{
    const DWORD attributes = GetFileAttributesW(target.c_str());
    const bool replacing = attributes != INVALID_FILE_ATTRIBUTES;
    if (!replacing && GetLastError() != ERROR_FILE_NOT_FOUND)
        FailLast(what, path);
    if (replacing && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        detail::RefuseNotRegular(what, path, " (é uma pasta)");
    return replacing;
}

// A new file in folder, opened for writing.
NewFile CreateBeside(const std::filesystem::path& folder, std::string_view what,
                     const std::filesystem::path& path, bool replacing)
{
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path name = NameBeside(folder, random);
        const HANDLE handle = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE)
            return NewFile(handle, std::move(name));
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            FailLast(what, path, replacing);
    }
    Fail(what, path, ERROR_FILE_EXISTS, replacing);
}

// Writes the bytes and flushes them to the disk.
void WriteAll(NewFile& file, std::string_view bytes, std::string_view what,
              const std::filesystem::path& path, bool replacing)
{
    for (std::size_t written = 0; written < bytes.size();) {
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - written, 1u << 30));
        DWORD count = 0;
        if (!WriteFile(file.Handle(), bytes.data() + written, chunk, &count, nullptr))
            FailLast(what, path, replacing);
        written += count;
    }
    if (!FlushFileBuffers(file.Handle()))
        FailLast(what, path, replacing);
}

} // namespace

void SaveWhole(const std::filesystem::path& path, std::string_view bytes, std::string_view what)
{
    const std::filesystem::path target = FullPath(path, what);
    const bool replacing = Replacing(target, path, what);
    NewFile file = CreateBeside(FolderOf(target), what, path, replacing);
    WriteAll(file, bytes, what, path, replacing);
    if (const int error = file.Close())
        Fail(what, path, error, replacing);
    // Replaced in one step, written through to the disk before the call returns.
    if (!MoveFileExW(file.Path().c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        FailLast(what, path, replacing);
    file.Keep();
}

#else

Cause CauseOf(int error)
{
    switch (error) {
    case ENOSPC:
        return Cause::DiskFull;
    case EDQUOT:
        return Cause::QuotaUsedUp;
    case EROFS:
        return Cause::ReadOnly;
    case EACCES:
    case EPERM:
        return Cause::NoPermission;
    case EISDIR:
        return Cause::IsFolder;
    case ENOENT:
        return Cause::MissingFolder;
    case ENOTDIR:
        return Cause::NotAFolder;
    case ENAMETOOLONG:
        return Cause::NameTooLong;
    case ELOOP:
        return Cause::LinkLoop;
    case EIO:
        return Cause::DeviceError;
    case EFBIG:
        return Cause::TooBig;
    case EXDEV:
        return Cause::OtherDisk;
    default:
        return Cause::Unknown;
    }
}

std::string SystemText(int error)
{
    char buffer[256];
    // The GNU strerror_r returns its text, which may not be in buffer.
    return ::strerror_r(error, buffer, sizeof buffer);
}

namespace {

// Closes a descriptor and removes the file it was opened on, unless kept.
class NewFile
{
public:
    NewFile(int descriptor, std::filesystem::path path)
        : descriptor_(descriptor), path_(std::move(path))
    {
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        if (!kept_)
            ::unlink(path_.c_str());
    }

    int Descriptor() const { return descriptor_; }
    const std::filesystem::path& Path() const { return path_; }

    // Closes the descriptor; the system error number when that fails, else 0.
    int Close()
    {
        const int result = ::close(descriptor_);
        descriptor_ = -1;
        return result == 0 ? 0 : errno;
    }
    void Keep() { kept_ = true; }

private:
    int descriptor_;
    std::filesystem::path path_;
    bool kept_ = false;
};

// A new file in folder, opened for writing.
NewFile CreateBeside(const std::filesystem::path& folder, std::string_view what,
                     const std::filesystem::path& target, bool replacing)
{
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path name = NameBeside(folder, random);
        const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0)
            return NewFile(descriptor, name);
        if (errno != EEXIST)
            Fail(what, target, errno, replacing);
    }
    Fail(what, target, EEXIST, replacing);
}

// A link is followed to the file it names, which is the one replaced; a link to nothing
// yet is itself replaced by the file.
std::filesystem::path FollowLink(const std::filesystem::path& path, std::string_view what)
{
    struct stat status
    {
    };
    if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
        return path;
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (!resolved) {
        if (errno != ENOENT)
            Fail(what, path, errno);
        return path;
    }
    std::filesystem::path target = resolved;
    std::free(resolved);
    return target;
}

// Whether a file is there to be replaced, with its status; anything but a regular file is
// refused, saying what it is.
bool Replacing(const std::filesystem::path& target, const std::filesystem::path& path,
               std::string_view what, struct stat& status)
{
    const bool replacing = ::stat(target.c_str(), &status) == 0;
    if (!replacing && errno != ENOENT)
        Fail(what, path, errno);
    if (replacing && !S_ISREG(status.st_mode)) {
        const char* kind = S_ISDIR(status.st_mode)    ? " (é uma pasta)"
                           : S_ISCHR(status.st_mode)  ? " (é um dispositivo)"
                           : S_ISBLK(status.st_mode)  ? " (é um dispositivo)"
                           : S_ISFIFO(status.st_mode) ? " (é um canal, FIFO)"
                           : S_ISSOCK(status.st_mode) ? " (é um soquete)"
                                                      : "";
        detail::RefuseNotRegular(what, path, kind);
    }
    return replacing;
}

// Writes the bytes and has them reach the disk: space that a file system gives out only
// when its blocks reach the disk fails here.
void WriteAll(const NewFile& file, std::string_view bytes, std::string_view what,
              const std::filesystem::path& path, bool replacing)
{
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t count =
            ::write(file.Descriptor(), bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            Fail(what, path, errno, replacing);
        }
        written += static_cast<std::size_t>(count);
    }
    if (::fsync(file.Descriptor()) != 0)
        Fail(what, path, errno, replacing);
}

// A rename reaches the disk with the folder's entry.
void SyncFolder(const std::filesystem::path& folder)
{
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        (void)::fsync(directory);
        ::close(directory);
    }
}

} // namespace

void SaveWhole(const std::filesystem::path& path, std::string_view bytes, std::string_view what)
{
    const std::filesystem::path target = FollowLink(path, what);
    struct stat status
    {
    };
    const bool replacing = Replacing(target, path, what, status);
    const std::filesystem::path folder = FolderOf(target);
    NewFile file = CreateBeside(folder, what, path, replacing);
    if (replacing) {
        // Best effort: the replacement keeps the old file's permissions and owner.
        (void)::fchmod(file.Descriptor(), status.st_mode & 07777);
        (void)::fchown(file.Descriptor(), status.st_uid, status.st_gid);
    }
    WriteAll(file, bytes, what, path, replacing);
    if (const int error = file.Close())
        Fail(what, path, error, replacing);
    if (::rename(file.Path().c_str(), target.c_str()) != 0)
        Fail(what, path, errno, replacing);
    file.Keep();
    SyncFolder(folder);
}

#endif

} // namespace files::platform

#include "files/file_save.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

std::string Quoted(const std::filesystem::path& path)
{
    return "“" + path.string() + "”";
}

// The system's own words for error, in the process's language.
std::string SystemText(int error)
{
    char buffer[256];
    // The GNU strerror_r returns its text, which may not be in buffer.
    return ::strerror_r(error, buffer, sizeof buffer);
}

[[noreturn]] void Fail(std::string_view what, const std::filesystem::path& path, int error,
                       bool replacing = false)
{
    throw FileError(FaultOf(error),
                    SaveFailure(what, path, error) +
                        (replacing ? " O arquivo que já estava ali continua como era." : ""));
}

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

// A new file of a name of its own in folder, opened for writing: short, so that it
// fits beside a target whose name is as long as a name may be.
NewFile CreateBeside(const std::filesystem::path& folder, std::string_view what,
                     const std::filesystem::path& target, bool replacing)
{
    std::random_device seed;
    std::mt19937 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path name =
            folder / (".tonivel-" + std::to_string(random() % 1000000000u) + ".tmp");
        const int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0)
            return NewFile(descriptor, name);
        if (errno != EEXIST)
            Fail(what, target, errno, replacing);
    }
    Fail(what, target, EEXIST, replacing);
}

} // namespace

FileFault FaultOf(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return FileFault::DiskFull;
    case EROFS:
        return FileFault::ReadOnly;
    case EACCES:
    case EPERM:
        return FileFault::NoPermission;
    case EISDIR:
        return FileFault::NotRegularFile;
    case ENOENT:
    case ENOTDIR:
        return FileFault::MissingFolder;
    case ENAMETOOLONG:
        return FileFault::NameTooLong;
    default:
        return FileFault::Other;
    }
}

std::string CauseOf(int error)
{
    switch (error) {
    case ENOSPC:
        return "disco cheio";
    case EDQUOT:
        return "disco cheio (a cota do usuário acabou)";
    case EROFS:
        return "pasta somente para leitura";
    case EACCES:
    case EPERM:
        return "sem permissão para gravar ali";
    case EISDIR:
        return "não é um arquivo comum (é uma pasta)";
    case ENOENT:
        return "a pasta não existe";
    case ENOTDIR:
        return "uma parte do caminho não é uma pasta";
    case ENAMETOOLONG:
        return "o nome é longo demais";
    case ELOOP:
        return "o atalho (link simbólico) aponta para si mesmo, num ciclo";
    case EIO:
        return "erro de gravação no dispositivo";
    case EFBIG:
        return "o arquivo é grande demais para esse disco";
    case EXDEV:
        return "o arquivo não pôde ser posto no lugar, em outro disco";
    default:
        return "erro do sistema número " + std::to_string(error);
    }
}

std::string SaveFailure(std::string_view what, const std::filesystem::path& path, int error)
{
    return "Não foi possível salvar " + std::string(what) + " em " + Quoted(path) + ": " +
           CauseOf(error) + ". (Detalhe do sistema: " + SystemText(error) + ".)";
}

void SaveWhole(const std::filesystem::path& path, std::string_view bytes, std::string_view what)
{
    // A link is followed to the file it names, which is the one replaced.
    std::filesystem::path target = path;
    struct stat status
    {
    };
    if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved) {
            target = resolved;
            std::free(resolved);
        } else if (errno != ENOENT) {
            Fail(what, path, errno);
        }
        // A link to nothing yet: the link itself is replaced by the file.
    }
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
        throw FileError(FileFault::NotRegularFile, "Não foi possível salvar " + std::string(what) +
                                                       " em " + Quoted(path) +
                                                       ": já existe ali algo que não é um "
                                                       "arquivo comum" +
                                                       kind + ", e isso não é substituído.");
    }

    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    NewFile file = CreateBeside(folder, what, path, replacing);
    if (replacing) {
        // Best effort: the replacement keeps the old file's permissions and owner.
        (void)::fchmod(file.Descriptor(), status.st_mode & 07777);
        (void)::fchown(file.Descriptor(), status.st_uid, status.st_gid);
    }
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
    // Space a file system gives out only when its blocks reach the disk fails here.
    if (::fsync(file.Descriptor()) != 0)
        Fail(what, path, errno, replacing);
    if (const int error = file.Close())
        Fail(what, path, error, replacing);
    if (::rename(file.Path().c_str(), target.c_str()) != 0)
        Fail(what, path, errno, replacing);
    file.Keep();
    // The rename itself reaches the disk with the folder's entry.
    const int directory = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory >= 0) {
        (void)::fsync(directory);
        ::close(directory);
    }
}

} // namespace files

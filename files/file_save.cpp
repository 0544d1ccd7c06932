/*
 * Turns the system's error numbers into what the rest of the program handles: a FileFault to act
 * on and a sentence in Portuguese to show. Both come from the platform's own sorting of the number
 * into a Cause, so the code here knows no system's numbers. The helpers in detail join the two in
 * a FileError and throw it. The saving itself is handed on to the platform.
 */
#include "files/file_save.h"

#include "files/platform.h"

namespace files {

using platform::Cause;

namespace detail {

std::string Quoted(const std::filesystem::path& path)
{
    // UTF-8 on every system: a Windows path's narrow form would be the ANSI code page's.
    const std::u8string text = path.u8string();
    // A u8string doesn't convert to std::string, so its bytes are copied one by one and stay
    // UTF-8.
    return "“" + std::string(text.begin(), text.end()) + "”";
}

// Never returns. The sentence about the old file is added only when replacing is true, so the
// caller must know that the file there is untouched.
void Fail(std::string_view what, const std::filesystem::path& path, int error, bool replacing)
{
    throw FileError(FaultOf(error),
                    SaveFailure(what, path, error) +
                        (replacing ? " O arquivo que já estava ali continua como era." : ""));
}

// Takes no error number, as the fault is always NotRegularFile. The kind is joined straight after
// "comum", so it has to bring its own space or punctuation; an empty one leaves the sentence
// whole.
void RefuseNotRegular(std::string_view what, const std::filesystem::path& path,
                      std::string_view kind)
{
    throw FileError(FileFault::NotRegularFile,
                    "Não foi possível salvar " + std::string(what) + " em " + Quoted(path) +
                        ": já existe ali algo que não é um arquivo comum" + std::string(kind) +
                        ", e isso não é substituído.");
}

} // namespace detail

FileFault FaultOf(int error)
{
    switch (platform::CauseOf(error)) {
    // A full disk and a used-up quota are one fault to the program; only the text from CauseOf
    // tells them apart.
    case Cause::DiskFull:
    case Cause::QuotaUsedUp:
        return FileFault::DiskFull;
    case Cause::ReadOnly:
        return FileFault::ReadOnly;
    case Cause::NoPermission:
        return FileFault::NoPermission;
    case Cause::IsFolder:
        return FileFault::NotRegularFile;
    case Cause::MissingFolder:
    case Cause::NotAFolder:
        return FileFault::MissingFolder;
    case Cause::NameTooLong:
        return FileFault::NameTooLong;
    // Causes with a text of their own but no fault of their own, such as InUse, LinkLoop and
    // TooBig, end here together with Unknown.
    default:
        return FileFault::Other;
    }
}

std::string CauseOf(int error)
{
    // The platform's function of the same name, which takes the same number; without the qualifier
    // this would call itself.
    switch (platform::CauseOf(error)) {
    case Cause::DiskFull:
        return "disco cheio";
    case Cause::QuotaUsedUp:
        return "disco cheio (a cota do usuário acabou)";
    case Cause::ReadOnly:
        return "pasta somente para leitura";
    case Cause::NoPermission:
        return "sem permissão para gravar ali";
    case Cause::IsFolder:
        return "não é um arquivo comum (é uma pasta)";
    case Cause::MissingFolder:
        return "a pasta não existe";
    case Cause::NotAFolder:
        return "uma parte do caminho não é uma pasta";
    case Cause::NameTooLong:
        return "o nome é longo demais";
    case Cause::LinkLoop:
        return "o atalho (link simbólico) aponta para si mesmo, num ciclo";
    case Cause::DeviceError:
        return "erro de gravação no dispositivo";
    case Cause::TooBig:
        return "o arquivo é grande demais para esse disco";
    case Cause::OtherDisk:
        return "o arquivo não pôde ser posto no lugar, em outro disco";
    case Cause::InUse:
        return "o arquivo está aberto em outro programa";
    // Leaves the switch for the sentence with the bare number, so that even an unrecognised error
    // can be looked up.
    case Cause::Unknown:
        break;
    }
    return "erro do sistema número " + std::to_string(error);
}

// Gives the cause in the program's words first and the system's own text after it, so a cause
// worded broadly still keeps its detail.
std::string SaveFailure(std::string_view what, const std::filesystem::path& path, int error)
{
    return "Não foi possível salvar " + std::string(what) + " em " + detail::Quoted(path) + ": " +
           CauseOf(error) + ". (Detalhe do sistema: " + platform::SystemText(error) + ".)";
}

void SaveWhole(const std::filesystem::path& path, std::string_view bytes, std::string_view what)
{
    platform::SaveWhole(path, bytes, what);
}

} // namespace files

#include "printing/print_service.h"

#ifndef _WIN32
#include <cups/cups.h>
#endif

#include <string>

namespace printing::service {

#ifdef _WIN32

// The printers are the local spooler's, which answers at once: Qt lists them itself and
// its print dialog talks to the spooler as it is, so the lookup has nothing to wait for.
Printers Ask()
{
    return {};
}

void Silence(bool) {}

bool TakesJobs()
{
    return false;
}

JobAnswer Submit(const Job&)
{
    return {0, "Não foi possível imprimir: este sistema não recebe trabalhos por aqui.", false};
}

#else

Printers Ask()
{
    cups_dest_t* dests = nullptr;
    const int count = cupsGetDests(&dests);
    Printers printers;
    for (int i = 0; i < count; ++i) {
        if (dests[i].instance)
            continue;
        printers.names.emplace_back(dests[i].name);
        if (dests[i].is_default)
            printers.defaultName = dests[i].name;
    }
    cupsFreeDests(count, dests);
    return printers;
}

void Silence(bool off)
{
    // A local socket that is not there makes every request fail at once, as with no
    // service installed; none brings back the one the environment or configuration names.
    cupsSetServer(off ? "/nonexistent/tonivel-no-print-service" : nullptr);
}

bool TakesJobs()
{
    return true;
}

namespace {

const char* NoPassword(const char*, http_t*, const char*, const char*, void*)
{
    return nullptr;
}

// Why the service did not take the job, in our words.
const char* Cause(ipp_status_t status)
{
    switch (status) {
    case IPP_STATUS_ERROR_SERVICE_UNAVAILABLE:
        return "o serviço de impressão não está disponível";
    case IPP_STATUS_ERROR_NOT_FOUND:
        return "a impressora não existe no serviço de impressão";
    case IPP_STATUS_ERROR_NOT_ACCEPTING_JOBS:
        return "a impressora não está aceitando trabalhos";
    case IPP_STATUS_ERROR_FORBIDDEN:
        return "o serviço de impressão não permite que este usuário imprima nela";
    case IPP_STATUS_ERROR_NOT_AUTHENTICATED:
    case IPP_STATUS_ERROR_NOT_AUTHORIZED:
    case IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED:
        return "o serviço de impressão pede uma senha";
    case IPP_STATUS_ERROR_DOCUMENT_FORMAT_NOT_SUPPORTED:
        return "a impressora não aceita documentos PDF";
    default:
        return "o serviço de impressão recusou o trabalho";
    }
}

JobAnswer Refused(const Job& job, const char* cause)
{
    const ipp_status_t status = cupsLastError();
    const char* detail = cupsLastErrorString();
    // The service's words, whose own full stop the detail's closing one replaces.
    std::string said = detail && *detail ? detail : ippErrorString(status);
    while (!said.empty() && said.back() == '.')
        said.pop_back();
    JobAnswer answer;
    answer.failure = "Não foi possível imprimir em “" + job.printer +
                     "”: " + (cause ? cause : Cause(status)) + ". (Detalhe: " + said + ".)";
    answer.needsPassword = !cause && (status == IPP_STATUS_ERROR_NOT_AUTHENTICATED ||
                                      status == IPP_STATUS_ERROR_NOT_AUTHORIZED ||
                                      status == IPP_STATUS_ERROR_CUPS_AUTHENTICATION_CANCELED);
    return answer;
}

} // namespace

JobAnswer Submit(const Job& job)
{
    // A password is asked for by the print dialog's own means on the window's thread;
    // here nothing may wait on a terminal that nobody reads.
    cupsSetPasswordCB2(NoPassword, nullptr);
    cups_option_t* options = nullptr;
    int count = 0;
    for (const auto& [name, value] : job.options)
        count = cupsAddOption(name.c_str(), value.c_str(), count, &options);
    const int id =
        cupsCreateJob(CUPS_HTTP_DEFAULT, job.printer.c_str(), job.title.c_str(), count, options);
    cupsFreeOptions(count, options);
    if (id <= 0)
        return Refused(job, nullptr);
    if (cupsStartDocument(CUPS_HTTP_DEFAULT, job.printer.c_str(), id, job.title.c_str(),
                          CUPS_FORMAT_PDF, 1) != HTTP_STATUS_CONTINUE) {
        JobAnswer answer = Refused(job, nullptr);
        cupsCancelJob2(CUPS_HTTP_DEFAULT, job.printer.c_str(), id, 0);
        return answer;
    }
    const bool written = cupsWriteRequestData(CUPS_HTTP_DEFAULT, job.pdf.data(), job.pdf.size()) ==
                         HTTP_STATUS_CONTINUE;
    const ipp_status_t finished = cupsFinishDocument(CUPS_HTTP_DEFAULT, job.printer.c_str());
    if (!written || finished > IPP_STATUS_OK_EVENTS_COMPLETE) {
        JobAnswer answer = Refused(
            job, written ? nullptr : "a conexão com o serviço de impressão caiu durante o envio");
        cupsCancelJob2(CUPS_HTTP_DEFAULT, job.printer.c_str(), id, 0);
        return answer;
    }
    return {id, std::string(), false};
}

#endif

} // namespace printing::service

#pragma once

// Debian's CUPS daemon started privately for a test: its configuration, spool and local
// socket in a folder of its own, and one raw printer that prints into /dev/null, so
// that a job sent to it is accepted and completed. Stopped when this ends. Asked for a
// job's attributes through the CUPS library (Debian's libcups2).

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>

#include <map>
#include <string>

namespace testsupport {

class PrivatePrintService
{
public:
    static constexpr const char* Printer = "Tonivel-Teste";
    static constexpr const char* Daemon = "/usr/sbin/cupsd";

    PrivatePrintService()
    {
        if (!QFile::exists(QString::fromUtf8(Daemon)) || !folder_.isValid())
            return;
        const QString root = folder_.path();
        for (const char* sub : {"spool", "cache", "state", "log"})
            QDir(root).mkdir(QString::fromUtf8(sub));
        QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                        QFile::ExeOther);
        socket_ = root + QStringLiteral("/cups.sock");
        Write(QStringLiteral("cupsd.conf"),
              QStringLiteral("Listen %1\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                             "DefaultAuthType None\n<Location />\n  Order allow,deny\n"
                             "  Allow all\n</Location>\n<Policy default>\n  <Limit All>\n"
                             "    Order deny,allow\n  </Limit>\n</Policy>\n")
                  .arg(socket_));
        Write(QStringLiteral("cups-files.conf"),
              QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\n"
                             "StateDir %1/state\nAccessLog %1/log/access_log\n"
                             "ErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
                             "FileDevice Yes\nUser lp\nGroup lp\nSystemGroup root\n")
                  .arg(root));
        daemon_.start(QString::fromUtf8(Daemon),
                      {QStringLiteral("-f"), QStringLiteral("-c"), root + "/cupsd.conf",
                       QStringLiteral("-s"), root + "/cups-files.conf"});
        if (!daemon_.waitForStarted())
            return;
        for (int i = 0; i < 100 && !QFile::exists(socket_); ++i)
            QThread::msleep(50);
        ready_ =
            QFile::exists(socket_) &&
            Client(QStringLiteral("lpadmin"),
                   {QStringLiteral("-p"), QString::fromUtf8(Printer), QStringLiteral("-E"),
                    QStringLiteral("-v"), QStringLiteral("file:///dev/null"), QStringLiteral("-m"),
                    QStringLiteral("raw")}) &&
            Client(QStringLiteral("lpadmin"), {QStringLiteral("-d"), QString::fromUtf8(Printer)});
    }

    ~PrivatePrintService()
    {
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            if (!daemon_.waitForFinished(5000))
                daemon_.kill();
            daemon_.waitForFinished(5000);
        }
    }

    PrivatePrintService(const PrivatePrintService&) = delete;
    PrivatePrintService& operator=(const PrivatePrintService&) = delete;

    // Whether the daemon runs with its printer; false where Debian's cups is absent.
    bool Ready() const { return ready_; }
    // The address for CUPS_SERVER.
    const QString& Address() const { return socket_; }
    // What the service says of its jobs completed ("lpstat -W completed -o").
    QString CompletedJobs() const
    {
        QString output;
        Client(QStringLiteral("lpstat"),
               {QStringLiteral("-W"), QStringLiteral("completed"), QStringLiteral("-o")}, &output);
        return output;
    }

    // Makes the printer refuse new jobs, or take them again.
    bool Accepting(bool accepting) const
    {
        return Client(accepting ? QStringLiteral("cupsaccept") : QStringLiteral("cupsreject"),
                      {QString::fromUtf8(Printer)});
    }

    // The attributes the service keeps of a job, each as text by its name ("copies": "2");
    // empty when it does not answer.
    std::map<std::string, std::string> JobAttributes(int id) const
    {
        std::map<std::string, std::string> attributes;
        http_t* http = httpConnect2(socket_.toUtf8().constData(), 0, nullptr, AF_UNSPEC,
                                    HTTP_ENCRYPTION_NEVER, 1, 20000, nullptr);
        if (!http)
            return attributes;
        ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
        const std::string uri = "ipp://localhost/jobs/" + std::to_string(id);
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
        ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr,
                     cupsUser());
        ipp_t* response = cupsDoRequest(http, request, "/");
        for (ipp_attribute_t* attribute = ippFirstAttribute(response); attribute;
             attribute = ippNextAttribute(response)) {
            if (!ippGetName(attribute))
                continue;
            char value[2048];
            ippAttributeString(attribute, value, sizeof value);
            attributes[ippGetName(attribute)] = value;
        }
        ippDelete(response);
        httpClose(http);
        return attributes;
    }

    // Where the service keeps a job's document in its spool (for a day after it prints).
    QString SpoolFile(int id) const
    {
        return folder_.filePath(QStringLiteral("spool/d%1-001").arg(id, 5, 10, QChar(u'0')));
    }

private:
    void Write(const QString& name, const QString& text) const
    {
        QFile file(folder_.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(text.toUtf8());
    }

    bool Client(const QString& program, const QStringList& arguments,
                QString* output = nullptr) const
    {
        QProcess client;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CUPS_SERVER"), socket_);
        client.setProcessEnvironment(environment);
        client.start(program, arguments);
        if (!client.waitForFinished(20000))
            return false;
        if (output)
            *output = QString::fromUtf8(client.readAllStandardOutput());
        return client.exitStatus() == QProcess::NormalExit && client.exitCode() == 0;
    }

    QTemporaryDir folder_{QStringLiteral("/tmp/tonivel-cupsd-XXXXXX")};
    QString socket_;
    QProcess daemon_;
    bool ready_ = false;
};

} // namespace testsupport

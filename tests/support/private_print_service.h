#pragma once

// Debian's CUPS daemon started privately for a test: its configuration, spool and local
// socket in a folder of its own, and one raw printer that prints into /dev/null, so
// that a job sent to it is accepted and completed. Stopped when this ends.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>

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

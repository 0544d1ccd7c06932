#include "ui/staff_window.h"

#include "controls/application.h"
#include "controls/text.h"
#include "files/file_save.h"
#include "harmony/chord_names.h"
#include "printing/print_job.h"
#include "printing/printer_lookup.h"
#include "ui/handout_page.h"
#include "ui/main_view.h"
#include "ui/staff_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintEngine>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// Screen readers meet the window as a window, as they meet the main one.
QAccessibleInterface* StaffWindowAccessible(const QString& /*className*/, QObject* object)
{
    if (auto* window = dynamic_cast<StaffWindow*>(object))
        return new QAccessibleWidget(window, QAccessible::Window);
    return nullptr;
}

QString DocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).exists() ? documents : QDir::homePath();
}

// A file name from a dialog, taken as UTF-8 on every system: a narrow string would be
// read in Windows' ANSI code page, losing every letter outside it.
std::filesystem::path FilePath(const QString& name)
{
    const QByteArray utf8 = name.toUtf8();
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.constData()),
                                               static_cast<std::size_t>(utf8.size())));
}

// The job's options named as Qt's own printing through the print service names them (its
// print engine hands these with the page), so that a job sent here carries every choice
// the dialog made: the paper, the copies and their order, the sides, the orientation,
// and what its further options and the printer's properties set.
std::vector<std::pair<std::string, std::string>> JobOptions(QPrinter& printer)
{
    std::vector<std::pair<std::string, std::string>> options;
    const QPageLayout layout = printer.pageLayout();
    options.emplace_back("media", layout.pageSize().key().toStdString());
    if (printer.copyCount() > 1) {
        options.emplace_back("copies", std::to_string(printer.copyCount()));
        if (printer.collateCopies())
            options.emplace_back("Collate", "True");
    }
    const bool landscape = layout.orientation() == QPageLayout::Landscape;
    switch (printer.duplex()) {
    case QPrinter::DuplexNone:
        options.emplace_back("sides", "one-sided");
        break;
    case QPrinter::DuplexAuto:
        options.emplace_back("sides", landscape ? "two-sided-short-edge" : "two-sided-long-edge");
        break;
    case QPrinter::DuplexLongSide:
        options.emplace_back("sides", "two-sided-long-edge");
        break;
    case QPrinter::DuplexShortSide:
        options.emplace_back("sides", "two-sided-short-edge");
        break;
    }
    if (landscape)
        options.emplace_back("landscape", "");
    // The dialog leaves its further options (page ranges, banners, priority, the printer's
    // own properties) on the printer's engine as name, value, name, value, under the key
    // Qt's print service support keeps them by.
    constexpr auto ServiceOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);
    const QStringList more = printer.printEngine()->property(ServiceOptions).toStringList();
    for (qsizetype i = 0; i + 1 < more.size(); i += 2)
        options.emplace_back(more[i].toStdString(), more[i + 1].toStdString());
    return options;
}

// Paints the handout on the printer through Qt's own print engine, which hands the page
// to the printer as the painter ends, on this thread.
void PaintOn(QPrinter& printer, const notation::Handout& handout)
{
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("Não foi possível imprimir: a impressora não aceitou a página.");
    ui::PaintHandout(painter, printer.paperRect(QPrinter::DevicePixel), printer.resolution() / 25.4,
                     handout);
    if (!painter.end())
        throw std::runtime_error("Não foi possível imprimir: a página não chegou à impressora.");
}

} // namespace

// A page on its way to a printer: the job handed to the print service, and what Qt's
// own printing needs should the service want a password.
struct StaffWindow::PendingJob
{
    std::shared_ptr<printing::PrintJob> job;
    std::unique_ptr<QPrinter> printer;
    notation::Handout handout;
};

StaffWindow::StaffWindow(const ui::PublishedView& shown)
    : QWidget(nullptr, Qt::Window), shown_(shown)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(StaffWindowAccessible);
        return true;
    }();
    (void)factoryInstalled;
    setWindowTitle(QStringLiteral("Partitura"));
    Staff = new TStaffView(this);
    ExportButton = new QPushButton(QStringLiteral("&Exportar PDF…"), this);
    ExportButton->setToolTip(
        QStringLiteral("Salvar uma página A4 com o campo harmônico da tonalidade e as suas "
                       "gravações anexadas (Alt+E)"));
    PrintButton = new QPushButton(QStringLiteral("&Imprimir…"), this);
    PrintButton->setToolTip(QStringLiteral("Imprimir a mesma página (Alt+I)"));
    PrintStatus = new QLabel(this);
    auto* close = new QPushButton(QStringLiteral("&Fechar"), this);
    printWait_ = new QTimer(this);
    printWait_->setInterval(50);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ExportButton);
    buttons->addWidget(PrintButton);
    buttons->addWidget(PrintStatus);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Staff, 1);
    layout->addLayout(buttons);

    connect(ExportButton, &QPushButton::clicked, this,
            [this] { Application->Dispatch([this] { ExportPdf(); }); });
    connect(PrintButton, &QPushButton::clicked, this,
            [this] { Application->Dispatch([this] { Print(); }); });
    connect(printWait_, &QTimer::timeout, this,
            [this] { Application->Dispatch([this] { CheckPrintService(); }); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    KeepWithinScreens(*this);
    connect(&shown_, &ui::PublishedView::Changed, this,
            [this] { Application->Dispatch([this] { Refresh(); }); });
    Refresh();
}

StaffWindow::~StaffWindow() = default;

void StaffWindow::Refresh()
{
    const ui::MainView& view = shown_.Value();
    Staff->SetStaff(StaffShown(view));
    setWindowTitle(view.KeyChosen() ? QStringLiteral("Partitura - ") + ToQString(view.keyName)
                                    : QStringLiteral("Partitura"));
    ExportButton->setEnabled(view.KeyChosen());
    PrintButton->setEnabled(view.KeyChosen() && !lookup_ && !job_);
}

notation::StaffInput StaffWindow::StaffShown(const ui::MainView& view)
{
    notation::StaffInput input{view.keyIndex, {}};
    for (const ui::MainView::FieldChord& chord : view.chords) {
        notation::ChordInput shown;
        shown.positions = chord.positions;
        shown.degree = chord.degree;
        shown.name = chord.name;
        shown.current = chord.current;
        shown.sounding = chord.marked;
        shown.answer = chord.answer;
        shown.fieldColumn = chord.column;
        input.chords.push_back(std::move(shown));
    }
    if (!view.seventh) {
        seventh_.reset();
        changeMarked_ = false;
        return input;
    }
    const SeventhShown now{view.keyIndex, view.seventh->item, view.seventh->altered};
    // Marked from the click that changes the form until another chord is shown.
    if (seventh_ && seventh_->key == now.key && seventh_->item == now.item)
        changeMarked_ = changeMarked_ || seventh_->altered != now.altered;
    else
        changeMarked_ = false;
    seventh_ = now;
    notation::ChordInput shown;
    shown.positions = view.seventh->positions;
    shown.degree = view.seventh->name;
    shown.name = harmony::NameWithCifra({view.seventh->name, view.seventh->positions});
    shown.sectionStart = true;
    shown.changedTone = changeMarked_ ? view.seventh->changedTone : -1;
    input.chords.push_back(std::move(shown));
    return input;
}

void StaffWindow::ExportPdf()
{
    if (!shown_.Value().KeyChosen())
        return;
    const notation::Handout handout = notation::KeyHandout(shown_.Value().keyIndex);
    QFileDialog dialog(this, QStringLiteral("Exportar PDF"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Documentos PDF (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setDirectory(DocumentsFolder());
    dialog.selectFile(ToQString(notation::HandoutFileName(handout)));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString leftOut = WritePdf(dialog.selectedFiles().front());
    if (!leftOut.isEmpty()) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Exportar PDF"), leftOut,
                        QMessageBox::Ok, this);
        box.exec();
    }
}

QString StaffWindow::WritePdf(const QString& path)
{
    const notation::Handout handout = notation::KeyHandout(shown_.Value().keyIndex);
    const ui::KeyRecordings recordings = ui::KeyRecordingAttachments(handout);
    const QByteArray bytes = ui::HandoutPdf(handout, recordings);
    const QString shown = QDir::toNativeSeparators(path);
    files::SaveWhole(FilePath(shown),
                     std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                     "o PDF");
    if (recordings.leftOut.empty())
        return QString();
    QStringList reasons;
    for (const ui::KeyRecordings::LeftOut& file : recordings.leftOut)
        reasons << QStringLiteral("“%1”: %2").arg(ToQString(file.name), ToQString(file.reason));
    return QStringLiteral("O PDF foi salvo em “%1” sem %2 (%3). A última linha da folha diz o "
                          "mesmo.")
        .arg(shown,
             recordings.leftOut.size() == 1 ? QStringLiteral("uma das gravações")
                                            : QStringLiteral("as gravações"),
             reasons.join(QStringLiteral("; ")));
}

void StaffWindow::Print()
{
    if (!shown_.Value().KeyChosen() || lookup_ || job_)
        return;
    lookup_ = printing::PrinterLookup::Start();
    PrintButton->setEnabled(false);
    PrintStatus->setText(QStringLiteral("Procurando impressoras…"));
    printWait_->start();
}

void StaffWindow::CheckPrintService()
{
    if (job_) {
        CheckPrintJob();
        return;
    }
    if (!lookup_)
        return;
    const bool answered = lookup_->Answer().has_value();
    if (!answered && printing::PrinterLookup::Clock::now() - lookup_->Started() < PrintServiceWait)
        return;
    printWait_->stop();
    lookup_.reset();
    PrintStatus->clear();
    PrintButton->setEnabled(shown_.Value().KeyChosen());
    // A window closed while the service was asked wants no dialog any more.
    if (shown_.Value().KeyChosen() && isVisible())
        OpenPrintDialog(answered);
}

void StaffWindow::OpenPrintDialog(bool serviceAnswered)
{
    // Without an answer, nothing on this thread may ask the service again: the dialog
    // and the printer find no service at once, and offer printing to a file.
    std::optional<printing::WithoutPrintService> without;
    if (!serviceAnswered) {
        without.emplace();
        QMessageBox box(
            QMessageBox::Warning, QStringLiteral("Imprimir"),
            QStringLiteral("O serviço de impressão não respondeu em %1 segundos.")
                .arg(std::chrono::duration_cast<std::chrono::seconds>(PrintServiceWait).count()),
            QMessageBox::Ok, this);
        box.setInformativeText(
            QStringLiteral("A folha pode ser impressa para um arquivo PDF, que se imprime depois. "
                           "As impressoras voltam a aparecer num próximo “Imprimir…”, quando o "
                           "serviço responder."));
        box.exec();
    }
    const notation::Handout handout = notation::KeyHandout(shown_.Value().keyIndex);
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));
    printer->setPageOrientation(QPageLayout::Portrait);
    printer->setFullPage(true);
    printer->setDocName(ToQString(handout.title));
    QPrintDialog dialog(printer.get(), this);
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
        // Written as the export writes, not by the printer into the file itself: a full
        // disk or a device in the file's place then leaves the earlier file whole.
        const QByteArray bytes = ui::PrintedHandoutPdf(handout, printer->pageLayout());
        files::SaveWhole(
            FilePath(QDir::toNativeSeparators(printer->outputFileName())),
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), "o PDF");
        return;
    }
    if (!printing::SendsJobs()) {
        PaintOn(*printer, handout);
        return;
    }
    // The same page as printed to a file, handed to the print service off this thread:
    // a service that stops answering now holds the job, not the window.
    const QByteArray bytes = ui::PrintedHandoutPdf(handout, printer->pageLayout());
    const QString name = printer->printerName().section(u'/', 0, 0); // without an instance
    auto job = std::make_unique<PendingJob>();
    job->job = printing::PrintJob::Send(
        {name.toStdString(), handout.title,
         std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())),
         JobOptions(*printer)});
    job->printer = std::move(printer);
    job->handout = handout;
    job_ = std::move(job);
    PrintButton->setEnabled(false);
    PrintStatus->setText(QStringLiteral("Enviando a folha para “%1”…").arg(name));
    printWait_->start();
}

void StaffWindow::CheckPrintJob()
{
    const std::optional<printing::JobAnswer> answer = job_->job->Answer();
    if (!answer)
        return;
    printWait_->stop();
    const std::unique_ptr<PendingJob> job = std::move(job_);
    PrintStatus->clear();
    PrintButton->setEnabled(shown_.Value().KeyChosen());
    if (answer->needsPassword) {
        // Qt's own printing asks for it in a dialog of its own, on this thread; the page
        // then goes as Qt sends it, which waits here on the service.
        PaintOn(*job->printer, job->handout);
        return;
    }
    if (answer->id == 0)
        throw std::runtime_error(answer->failure);
}

void StaffWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

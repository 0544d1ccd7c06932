#include "ui/staff_window.h"

#include "controls/application.h"
#include "controls/text.h"
#include "files/file_save.h"
#include "harmony/chord_names.h"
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
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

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

} // namespace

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
    PrintButton->setEnabled(view.KeyChosen() && !lookup_);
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
    if (!shown_.Value().KeyChosen() || lookup_)
        return;
    lookup_ = printing::PrinterLookup::Start();
    PrintButton->setEnabled(false);
    PrintStatus->setText(QStringLiteral("Procurando impressoras…"));
    printWait_->start();
}

void StaffWindow::CheckPrintService()
{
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
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true);
    printer.setDocName(ToQString(handout.title));
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(QStringLiteral("Imprimir"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
        // Written as the export writes, not by the printer into the file itself: a full
        // disk or a device in the file's place then leaves the earlier file whole.
        const QByteArray bytes = ui::PrintedHandoutPdf(handout, printer.pageLayout());
        files::SaveWhole(
            FilePath(QDir::toNativeSeparators(printer.outputFileName())),
            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), "o PDF");
        return;
    }
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("Não foi possível imprimir: a impressora não aceitou a página.");
    ui::PaintHandout(painter, printer.paperRect(QPrinter::DevicePixel), printer.resolution() / 25.4,
                     handout);
    if (!painter.end())
        throw std::runtime_error("Não foi possível imprimir: a página não chegou à impressora.");
}

void StaffWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

#include "ui/staff_window.h"

#include "controls/application.h"
#include "controls/text.h"
#include "ui/handout_page.h"
#include "ui/main_view.h"
#include "ui/staff_view.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace {

// Between the main window's frame and this one's.
constexpr int WindowGap = 8;

QString DocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).exists() ? documents : QDir::homePath();
}

} // namespace

StaffWindow::StaffWindow(const ui::PublishedView& shown)
    : QWidget(nullptr, Qt::Window), shown_(shown)
{
    setWindowTitle(QStringLiteral("Partitura"));
    Staff = new TStaffView(this);
    ExportButton = new QPushButton(QStringLiteral("&Exportar PDF…"), this);
    ExportButton->setToolTip(
        QStringLiteral("Salvar uma página A4 com o campo harmônico da tonalidade e as suas "
                       "gravações anexadas (Alt+E)"));
    PrintButton = new QPushButton(QStringLiteral("&Imprimir…"), this);
    PrintButton->setToolTip(QStringLiteral("Imprimir a mesma página (Alt+I)"));
    auto* close = new QPushButton(QStringLiteral("&Fechar"), this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ExportButton);
    buttons->addWidget(PrintButton);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Staff, 1);
    layout->addLayout(buttons);

    connect(ExportButton, &QPushButton::clicked, this,
            [this] { Application->Dispatch([this] { ExportPdf(); }); });
    connect(PrintButton, &QPushButton::clicked, this,
            [this] { Application->Dispatch([this] { Print(); }); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);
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
    PrintButton->setEnabled(view.KeyChosen());
}

notation::StaffInput StaffWindow::StaffShown(const ui::MainView& view)
{
    notation::StaffInput input{view.keyIndex, {}};
    for (const ui::FieldChordShown& chord : view.chords) {
        notation::ChordInput shown;
        shown.positions = chord.positions;
        shown.degree = chord.degree;
        shown.name = chord.name;
        shown.current = chord.current;
        shown.sounding = chord.marked;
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
    WritePdf(dialog.selectedFiles().front());
}

void StaffWindow::WritePdf(const QString& path)
{
    const notation::Handout handout = notation::KeyHandout(shown_.Value().keyIndex);
    const QByteArray bytes = ui::HandoutPdf(handout, ui::KeyRecordingAttachments(handout));
    // Written beside the target and renamed over it: a failure leaves no half file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("Não foi possível salvar o PDF em “" +
                                 QDir::toNativeSeparators(path).toStdString() +
                                 "”: " + file.errorString().toStdString() + ".");
}

void StaffWindow::Print()
{
    if (!shown_.Value().KeyChosen())
        return;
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
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error("Não foi possível imprimir: a impressora não aceitou a página.");
    ui::PaintHandout(painter, printer.paperRect(QPrinter::DevicePixel), printer.resolution() / 25.4,
                     handout);
}

void StaffWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StaffWindow::PlaceBeside(const QWidget& main)
{
    const QRect frame = main.frameGeometry();
    const QRect screen = main.screen() ? main.screen()->availableGeometry() : frame;
    // The title bar, as the main window's frame shows it.
    const int titleBar = main.geometry().top() - frame.top();
    const int wanted = sizeHint().height();
    const int least = minimumSizeHint().height();
    // Below the main window, as high as the room there allows; else above it; on a
    // screen too small for either, below, over the main window's lower part.
    const int belowTop = frame.bottom() + 1 + WindowGap;
    const int roomBelow = screen.bottom() + 1 - belowTop - titleBar;
    const int roomAbove = frame.top() - WindowGap - screen.top() - titleBar;
    int top = 0;
    int height = 0;
    if (roomBelow >= least || roomBelow >= roomAbove) {
        height = std::clamp(roomBelow, least, wanted);
        top = std::min(belowTop, screen.bottom() + 1 - titleBar - height);
    } else {
        height = std::clamp(roomAbove, least, wanted);
        top = frame.top() - WindowGap - titleBar - height;
    }
    resize(std::min(std::max(main.width(), sizeHint().width()), screen.width()), height);
    top = std::max(top, screen.top());
    const int left = std::clamp(frame.left(), screen.left(),
                                std::max(screen.left(), screen.right() + 1 - width()));
    move(left, top);
}

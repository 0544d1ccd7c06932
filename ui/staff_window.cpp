#include "ui/staff_window.h"

#include "controls/application.h"
#include "controls/text.h"
#include "harmony/chord_tones.h"
#include "harmony/harmonic_field.h"
#include "harmony/notes.h"
#include "harmony/transformations.h"
#include "ui/handout_page.h"
#include "ui/main_form.h"
#include "ui/staff_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Screen readers meet the window as a window, as they meet the main one.
QAccessibleInterface* StaffWindowAccessible(const QString& /*className*/, QObject* object)
{
    if (auto* window = dynamic_cast<TStaffWindow*>(object))
        return new QAccessibleWidget(window, QAccessible::Window);
    return nullptr;
}

QString DocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).exists() ? documents : QDir::homePath();
}

} // namespace

TStaffWindow::TStaffWindow(TForm1& form) : QWidget(nullptr, Qt::Window), form_(form)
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
    Refresh();
}

TStaffWindow::~TStaffWindow() = default;

void TStaffWindow::Refresh()
{
    notation::StaffInput input{harmony::KeyIndex, {}};
    const bool keyChosen = harmony::KeyChosen();
    TStringGrid& grid = *form_.StringGrid1;
    if (keyChosen) {
        for (const harmony::HarmonicColumn& column : harmony::HarmonicColumns) {
            const auto chord = harmony::HarmonicChordShown(grid, column.column);
            if (!chord || grid.GetCell(column.column, harmony::ChordRow).empty())
                continue;
            notation::ChordInput shown;
            shown.positions = chord->positions;
            shown.degree = grid.GetCell(column.column, harmony::HeaderRow);
            shown.name = grid.GetCell(column.column, harmony::ChordRow);
            shown.current = grid.Row() == harmony::ChordRow && grid.Col() == column.column;
            shown.sounding = grid.CellMarked(column.column, harmony::ChordRow);
            shown.answer = form_.MarkedAsAnswer(column.column);
            input.chords.push_back(std::move(shown));
        }
    }

    const int item = form_.RadioGroup1->ItemIndex();
    const auto seventh = harmony::SeventhChordShowing(*form_.StringGrid2, item);
    if (seventh) {
        const SeventhShown now{
            harmony::KeyIndex, item,
            seventh->chord.name !=
                harmony::Transformations[static_cast<std::size_t>(item)].diatonicLabel};
        // Marked from the click that changes the form until another chord is shown.
        if (seventh_ && seventh_->key == now.key && seventh_->item == now.item)
            changeMarked_ = changeMarked_ || seventh_->altered != now.altered;
        else
            changeMarked_ = false;
        seventh_ = now;
        notation::ChordInput shown;
        shown.positions = seventh->chord.positions;
        shown.degree = seventh->chord.name;
        shown.sectionStart = true;
        shown.changedTone = changeMarked_ ? seventh->changedTone : -1;
        input.chords.push_back(std::move(shown));
    } else {
        seventh_.reset();
        changeMarked_ = false;
    }

    Staff->SetStaff(std::move(input));
    const QString key =
        keyChosen ? ToQString(harmony::NoteAt(0)) + QStringLiteral(" Maior") : QString();
    setWindowTitle(key.isEmpty() ? QStringLiteral("Partitura")
                                 : QStringLiteral("Partitura - ") + key);
    ExportButton->setEnabled(keyChosen);
    PrintButton->setEnabled(keyChosen);
}

void TStaffWindow::ExportPdf()
{
    if (!harmony::KeyChosen())
        return;
    const notation::Handout handout = notation::CurrentKeyHandout();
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

void TStaffWindow::WritePdf(const QString& path)
{
    const notation::Handout handout = notation::CurrentKeyHandout();
    const QByteArray bytes = ui::HandoutPdf(handout, ui::KeyRecordingAttachments(handout));
    // Written beside the target and renamed over it: a failure leaves no half file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw std::runtime_error("Não foi possível salvar o PDF em “" +
                                 QDir::toNativeSeparators(path).toStdString() +
                                 "”: " + file.errorString().toStdString() + ".");
}

void TStaffWindow::Print()
{
    if (!harmony::KeyChosen())
        return;
    const notation::Handout handout = notation::CurrentKeyHandout();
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

void TStaffWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

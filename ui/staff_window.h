#pragma once

#include "notation/handout.h"

#include <QString>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QTimer;
class TStaffView;

namespace printing {
class PrinterLookup;
}

namespace ui {
class PublishedView;
struct MainView;
} // namespace ui

// The staff window: the key showing in the main window on a grand staff, following its
// published view at once, with the handout of the key to export as PDF or print.
// Resizable, titled "Partitura - <key>".
class StaffWindow : public QWidget
{
public:
    explicit StaffWindow(const ui::PublishedView& shown);
    ~StaffWindow() override;

    TStaffView* Staff;
    QPushButton* ExportButton;
    QPushButton* PrintButton;
    // Beside the buttons: "Procurando impressoras…" while the print service is asked,
    // "Enviando a folha para “<printer>”…" while it is handed the page.
    QLabel* PrintStatus;

    // How long "Imprimir…" waits for the print service's list of printers before it
    // opens the print dialog without them, able to print to a PDF file.
    static constexpr std::chrono::milliseconds PrintServiceWait{3000};

    // Draws what the main window shows: the eight chords of the chord grid in the view
    // showing (the current cell's chord and the one sounding highlighted), and after a
    // double bar line the seventh chord showing, with the tone that changed marked once
    // its form has changed.
    void Refresh();

    // Asks for a file name, proposing "Campo harmônico - <key>.pdf" in the documents
    // folder, and writes the handout there.
    void ExportPdf();
    // Writes the handout of the current key, with the recordings that pass the player's
    // checks attached, to path, replacing a file there only once the new one is whole.
    // Returns what to tell of the recordings left out (empty when none is). Throws
    // std::runtime_error with a Portuguese message when it cannot write.
    QString WritePdf(const QString& path);
    // Prints the handout through the system's print dialog. The printers are asked for
    // off this thread: the dialog opens once the print service answers, or after
    // PrintServiceWait without it, saying so, able to print to a file alone. A file is
    // written whole, as the export writes. A page for a printer of the service goes to it
    // off this thread too, with the options the dialog chose, while PrintStatus says
    // "Enviando a folha para “<printer>”…"; a job the service does not take is told in a
    // box that names the cause.
    void Print();

protected:
    // Escape closes the window, as it closes a tool window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    notation::StaffInput StaffShown(const ui::MainView& view);
    // Opens the print dialog once the lookup has answered or its time is up, and tells
    // what the service said of a job handed to it.
    void CheckPrintService();
    void OpenPrintDialog(bool serviceAnswered);
    void CheckPrintJob();

    const ui::PublishedView& shown_;
    std::shared_ptr<printing::PrinterLookup> lookup_;
    struct PendingJob;
    std::unique_ptr<PendingJob> job_;
    QTimer* printWait_;
    // The seventh chord drawn last, and whether the tone its form change changed is marked.
    struct SeventhShown
    {
        std::int32_t key;
        int item;
        bool altered;
    };
    std::optional<SeventhShown> seventh_;
    bool changeMarked_ = false;
};

#pragma once

#include "notation/handout.h"

#include <QWidget>

#include <cstdint>
#include <optional>

class QPushButton;
class TStaffView;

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

    // Draws what the main window shows: the eight chords of the chord grid in the view
    // showing (the current cell's chord and the one sounding highlighted), and after a
    // double bar line the seventh chord showing, with the tone that changed marked once
    // its form has changed.
    void Refresh();

    // Asks for a file name, proposing "Campo harmônico - <key>.pdf" in the documents
    // folder, and writes the handout there.
    void ExportPdf();
    // Writes the handout of the current key, with its recordings attached, to path.
    // Throws std::runtime_error with a Portuguese message when it cannot.
    void WritePdf(const QString& path);
    // Prints the handout through the system's print dialog.
    void Print();

    // Puts the window below the main window, as high as the room there allows (above it
    // when there is more room there), inside the screen.
    void PlaceBeside(const QWidget& main);

protected:
    // Escape closes the window, as it closes a tool window.
    void keyPressEvent(QKeyEvent* event) override;

private:
    notation::StaffInput StaffShown(const ui::MainView& view);

    const ui::PublishedView& shown_;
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

// The staff window through real events: it opens from the main window, follows a key
// choice, a flip, a click on the seventh-chord grid and the chord a recording sounds,
// draws its highlights, and writes the handout (read back with Debian's PDF tools);
// prints without waiting on a print service that never answers, hands a page to a working
// one off the window's thread, writes a printed file whole, and exports with odd files in
// place of the key's recordings; and a close while the print service hangs ends the
// program.

#include "support/held_print_service.h"
#include "support/hung_print_service.h"
#include "support/main_form_driver.h"
#include "support/pdf_reading.h"
#include "support/private_print_service.h"

#include "support/chord_symbols.h"

#include "notation/smufl.h"
#include "printing/printer_lookup.h"
#include "ui/handout_page.h"
#include "ui/staff_painter.h"
#include "ui/staff_view.h"
#include "ui/staff_window.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QScreen>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

using namespace testsupport;

namespace {

// Answers the next modal dialog of type D as a user would, once it is on screen.
template <class D> void AnswerDialog(std::function<void(D*)> answer)
{
    auto* timer = new QTimer(qApp);
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<D*>(widget); dialog && dialog->isVisible()) {
                timer->stop();
                timer->deleteLater();
                answer(dialog);
                return;
            }
    });
    timer->start();
}

// Every item of every list in a dialog: the print dialog's printers among them.
QStringList ListItems(QWidget* dialog)
{
    QStringList items;
    for (const QComboBox* list : dialog->findChildren<QComboBox*>())
        for (int i = 0; i < list->count(); ++i)
            items << list->itemText(i);
    return items;
}

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The text of a PDF's pages with its line breaks as spaces.
QString PageText(const QString& path)
{
    QString text = RunPdfTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    return text.simplified();
}

std::vector<std::string> Names(const notation::StaffInput& input)
{
    std::vector<std::string> names;
    for (const notation::ChordInput& chord : input.chords)
        names.push_back(chord.name.empty() ? chord.degree : chord.name);
    return names;
}

std::vector<std::string> RowNames(const KeySpelling& key, bool dominants)
{
    std::vector<std::string> names;
    const Row row = ChordRow(key, dominants);
    for (int column : UsedColumns)
        names.push_back(row[static_cast<std::size_t>(column)]);
    return names;
}

// While it lives, the longest time the event loop went without running a timer due every
// 10 ms: how long the windows could not answer.
class EventLoopGaps
{
public:
    EventLoopGaps()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { Tick(); });
        clock_.start();
        timer_.start();
    }

    // Ends the watch; Longest() stays as it is then.
    void Stop()
    {
        if (timer_.isActive())
            Tick();
        timer_.stop();
    }
    qint64 Longest() const { return longest_; }

private:
    void Tick()
    {
        const qint64 now = clock_.elapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// The program's own start and end, as its main runs them, in a process of its own
// started by aCloseEndsTheProgramWhileThePrintServiceHangs: a user opens the staff,
// chooses Ré, clicks "Imprimir…" and closes the main window while the print service is
// being asked. Just before the close it says "closed" and the time on the system's
// steady clock, in nanoseconds.
int CloseWhilePrinting()
{
    if (!QDir::setCurrent(QStringLiteral(TONIVEL_PROGRAM_DIR)))
        return 2;
    Application->Initialize();
    ui::CreateProgramWindows();
    bool passed = true;
    const auto expect = [&passed](bool condition, const char* what) {
        if (!condition) {
            std::fprintf(stderr, "FAIL: %s\n", what);
            passed = false;
        }
    };
    QTimer::singleShot(0, [&] {
        expect(QTest::qWaitForWindowActive(Form1), "the main window becomes active");
        QTest::mouseClick(Form1->StaffButton, Qt::LeftButton);
        StaffWindow* window = ui::ToolWindowsOf(*Form1)->Staff();
        expect(window && QTest::qWaitForWindowExposed(window), "the staff window opens");
        Form1->activateWindow();
        expect(QTest::qWaitForWindowActive(Form1), "the main window is active again");
        TypeKey(QStringLiteral("Ré"));
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        if (window) {
            expect(window->PrintButton->isEnabled(), "Imprimir… can be clicked");
            QTest::mouseClick(window->PrintButton, Qt::LeftButton);
        }
        QTest::qWait(500);
        expect(printing::PrinterLookup::Pending(), "the print service is being asked");
        const auto now = std::chrono::steady_clock::now().time_since_epoch();
        std::printf("closed %lld\n",
                    static_cast<long long>(
                        std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
        std::fflush(stdout);
        Form1->close();
    });
    const int exitCode = Application->Run();
    return passed ? exitCode : 1;
}

} // namespace

class StaffWindowTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<ErrorBoxAnswerer> errors_;
    std::size_t expectedErrors_ = 0;

    StaffWindow* OpenStaff()
    {
        QTest::mouseClick(form_->StaffButton, Qt::LeftButton);
        StaffWindow* window = ui::ToolWindowsOf(*form_)->Staff();
        if (window)
            (void)QTest::qWaitForWindowExposed(window);
        return window;
    }

    // Types into the key list of the main window, made active first as a user's click
    // makes it, and leaves no completion list open.
    void ChooseKey(const QString& text)
    {
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        TypeKey(text);
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    }

    // Exports the handout to path through the save dialog, as a user names the file.
    void ExportTo(StaffWindow* window, const QString& path)
    {
        bool accepted = false;
        AnswerDialog<QFileDialog>([&](QFileDialog* dialog) {
            dialog->selectFile(path);
            accepted = true;
            static_cast<QDialog*>(dialog)->accept();
        });
        QTest::mouseClick(window->ExportButton, Qt::LeftButton);
        QTRY_VERIFY(accepted);
    }

    const notation::StaffInput& Shown() const
    {
        return ui::ToolWindowsOf(*form_)->Staff()->Staff->Input();
    }

    std::vector<bool> Current() const
    {
        std::vector<bool> current;
        for (const auto& chord : Shown().chords)
            current.push_back(chord.current);
        return current;
    }

private slots:
    void initTestCase() { TONIVEL_SKIP_WITHOUT_SOUND_SERVER(); }

    void init()
    {
        QVERIFY(QDir::setCurrent(QStringLiteral(TONIVEL_PROGRAM_DIR)));
        expectedErrors_ = 0;
        errors_ = std::make_unique<ErrorBoxAnswerer>();
        QVERIFY(ShowMainWindow(form_));
    }

    void cleanup()
    {
        for (const ShownBox& box : errors_->Boxes())
            qWarning("error box: %s", qPrintable(box.text));
        form_.reset();
        QCOMPARE(errors_->Boxes().size(), expectedErrors_);
        errors_.reset();
    }

    // First, so that nothing has drawn a staff yet.
    void opensFromItsButtonAndLoadsTheFontWhenDrawn()
    {
        ChooseKey(QStringLiteral("Ré"));
        QVERIFY(!ui::ToolWindowsOf(*form_)->Staff());
        QVERIFY(!ui::MusicFontLoaded());
        QCOMPARE(form_->StaffButton->toolTip(), QStringLiteral("Abrir a partitura (Ctrl+P)"));

        QCOMPARE(form_->StaffButton->shortcut(), QKeySequence(QStringLiteral("Ctrl+P")));
        // Reached by Tab after the practice's button, pressed with the space bar.
        form_->PracticeButton->setFocus();
        QTest::keyClick(form_->PracticeButton, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form_->StaffButton);
        QTest::keyClick(form_->StaffButton, Qt::Key_Space);
        StaffWindow* window = ui::ToolWindowsOf(*form_)->Staff();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(ui::MusicFontLoaded());
        QCOMPARE(window->windowTitle(), QStringLiteral("Partitura - Ré Maior"));
        QVERIFY(window->minimumSize() != window->maximumSize()); // resizable
        QCOMPARE(form_->size(), QSize(981, 277));
        QVERIFY(!window->frameGeometry().intersects(form_->frameGeometry()));
        QCOMPARE(window->Staff->accessibleName(), QStringLiteral("Pauta"));
        QVERIFY(window->Staff->Description().startsWith(QStringLiteral(
            "Ré Maior: armadura com Fá # e Dó #. I, Ré Maior: baixo Ré; Ré, Fá # e Lá; sem "
            "acidentes (selecionado).")));

        // Escape closes it; a second press brings the same window back; closing the main
        // window closes it.
        QTest::keyClick(window->Staff, Qt::Key_Escape);
        QVERIFY(!window->isVisible());
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QTest::keyClick(form_->StaffButton, Qt::Key_Space);
        QCOMPARE(ui::ToolWindowsOf(*form_)->Staff(), window);
        QVERIFY(window->isVisible());
        form_->close();
        QVERIFY(!window->isVisible());
    }

    // Sized far beyond its screen by another client, as a display without a window
    // manager allows, the window takes a size within the screen again, and so does its
    // picture: neither is kept at the size asked for.
    void staysWithinItsScreen()
    {
        StaffWindow* window = OpenStaff();
        ChooseKey(QStringLiteral("Dó #"));
        const QSize screen = window->screen()->availableVirtualSize();
        QCOMPARE(window->maximumSize(), screen);
        window->windowHandle()->resize(16000, 12000);
        QTRY_VERIFY(window->width() <= screen.width() && window->height() <= screen.height());
        QTRY_VERIFY(window->windowHandle()->width() <= screen.width() &&
                    window->windowHandle()->height() <= screen.height());
        QVERIFY(window->Staff->width() <= screen.width());
        window->resize(400, 300); // smaller sizes are the user's to choose
        QTRY_COMPARE(window->size(), QSize(400, 300));
    }

    void showsTheEmptyStaffWithNoKey()
    {
        StaffWindow* window = OpenStaff();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Partitura"));
        QVERIFY(Shown().chords.empty());
        QCOMPARE(window->Staff->Description(),
                 QStringLiteral("Pauta vazia: nenhuma tonalidade escolhida."));
        QVERIFY(!window->ExportButton->isEnabled());
        QVERIFY(!window->PrintButton->isEnabled());
    }

    void followsKeyFlipAndSeventhChord()
    {
        StaffWindow* window = OpenStaff();
        const KeySpelling& re = Key("Ré Maior - 2 Sustenidos");
        ChooseKey(QStringLiteral("Ré"));
        QCOMPARE(Names(Shown()), RowNames(re, false));
        QCOMPARE(Shown().chords[1].degree, std::string("ii"));
        QCOMPARE(Current(),
                 (std::vector<bool>{true, false, false, false, false, false, false, false}));
        QVERIFY(window->ExportButton->isEnabled());

        ClickCell(form_->StringGrid1, 4, 1); // flips, and moves the current cell to iii's column
        QCOMPARE(Names(Shown()), RowNames(re, true));
        QCOMPARE(Shown().chords[2].degree, std::string("V / vi"));
        QCOMPARE(Current(),
                 (std::vector<bool>{false, false, true, false, false, false, false, false}));

        ClickTransformation(1);
        QCOMPARE(Shown().chords.size(), std::size_t(9));
        QCOMPARE(Shown().chords.back().degree, std::string("ii7"));
        QCOMPARE(Shown().chords.back().name, std::string("Mi Menor com sétima (Em7)"));
        QVERIFY(Shown().chords.back().sectionStart);
        QCOMPARE(Shown().chords.back().changedTone, -1);

        ClickCell(form_->StringGrid2, 2, 0);
        QCOMPARE(Shown().chords.back().degree, std::string("V7 / V"));
        QCOMPARE(Shown().chords.back().name, std::string("Mi Maior com sétima (E7)"));
        QCOMPARE(Shown().chords.back().changedTone, 1);
        const notation::GrandStaff& staff = window->Staff->Layout();
        int marked = 0;
        for (const notation::PlacedNote& note : staff.chords.back().notes)
            if (note.marked) {
                ++marked;
                QCOMPARE(harmony::NoteNames[static_cast<std::size_t>(note.notePosition)],
                         std::string(re.sharpFourth));
            }
        QCOMPARE(marked, 1);
        QVERIFY(window->Staff->Description().endsWith(QStringLiteral(
            "V7 / V, Mi Maior com sétima (E7): baixo Mi; Mi, Sol #, Si e Ré; acidente: "
            "sustenido em Sol #; "
            "nota que mudou: Sol #.")));
        ClickCell(form_->StringGrid2, 2, 0); // and back: the tone that changed back is marked
        QCOMPARE(Shown().chords.back().degree, std::string("ii7"));
        QCOMPARE(Shown().chords.back().changedTone, 1);

        ChooseKey(QStringLiteral("Lá"));
        QCOMPARE(window->windowTitle(), QStringLiteral("Partitura - Lá Maior"));
        QCOMPARE(Shown().chords.back().degree, std::string("ii7"));
        QCOMPARE(Shown().chords.back().changedTone, -1);
        QCOMPARE(Names(Shown()).front(), std::string("Lá Maior"));
    }

    void marksTheChordTheRecordingSounds()
    {
        OpenStaff();
        ChooseKey(QStringLiteral("Ré"));
        form_->activateWindow();
        QTest::mouseClick(form_->MediaPlayer1->PlayButton(), Qt::LeftButton);
        // The recording starts on the tonic, in the first and last columns.
        QTRY_VERIFY_WITH_TIMEOUT(!Shown().chords.empty() && Shown().chords[0].sounding, 10000);
        QVERIFY(Shown().chords[7].sounding);
        QVERIFY(ui::ToolWindowsOf(*form_)->Staff()->Staff->Description().contains(
            QStringLiteral("(tocando)")));
        // Then the second chord, and only it.
        QTRY_VERIFY_WITH_TIMEOUT(Shown().chords[1].sounding, 10000);
        for (std::size_t i = 0; i < Shown().chords.size(); ++i)
            QCOMPARE(Shown().chords[i].sounding, form_->StringGrid1->CellMarked(UsedColumns[i], 1));
        ChooseKey(QStringLiteral("Ré")); // stops the recording
        for (const auto& chord : Shown().chords)
            QVERIFY(!chord.sounding);
    }

    // The current chord's band shows in the picture and follows the current cell; in a
    // high-contrast palette the staff is drawn in its colours.
    void drawsTheHighlight()
    {
        StaffWindow* window = OpenStaff();
        ChooseKey(QStringLiteral("Mi b"));
        TStaffView* view = window->Staff;
        const auto inBand = [view](int chord) {
            const QRectF rect = view->ChordRect(chord);
            const QImage image = view->grab().toImage();
            return image.pixelColor(QPoint(static_cast<int>(rect.center().x()),
                                           static_cast<int>(rect.top() + view->Space() * 0.5)));
        };
        const QColor paper = view->palette().color(QPalette::Active, QPalette::Base);
        QVERIFY(inBand(0) != paper);
        QCOMPARE(inBand(3), paper);
        form_->StringGrid1->SetCurrentCell(5, 1); // IV
        QCOMPARE(Current()[3], true);
        QVERIFY(inBand(3) != paper);
        QCOMPARE(inBand(0), paper);

        QPalette contrast;
        contrast.setColor(QPalette::Base, Qt::black);
        contrast.setColor(QPalette::Text, Qt::white);
        contrast.setColor(QPalette::Highlight, Qt::yellow);
        view->setPalette(contrast);
        const QImage image = view->grab().toImage();
        // The top line, just right of the line that opens the system.
        const QPointF line =
            view->ToPixels(view->Layout().staffLeft + 0.5, view->Layout().trebleTop);
        int brightest = 0;
        for (int dy = -1; dy <= 1; ++dy)
            brightest = std::max(brightest, qGray(image.pixel(line.toPoint() + QPoint(0, dy))));
        QCOMPARE(brightest, 255);
        QCOMPARE(image.pixelColor(1, 1), QColor(Qt::black));
    }

    void exportsTheHandoutThroughTheSaveDialog()
    {
        StaffWindow* window = OpenStaff();
        ChooseKey(QStringLiteral("Ré"));
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("folha.pdf"));
        QString proposed;
        QStringList chosen;
        // The user goes to the folder, then names the file there.
        AnswerDialog<QFileDialog>([&](QFileDialog* dialog) {
            proposed = dialog->selectedFiles().value(0);
            dialog->setDirectory(folder.path());
            dialog->selectFile(QStringLiteral("folha.pdf"));
            // The dialog takes the folder and the name in through its file system
            // model, which may still hold the proposed name a moment after.
            (void)QTest::qWaitFor([&] { return dialog->selectedFiles() == QStringList{path}; },
                                  10000);
            chosen = dialog->selectedFiles();
            static_cast<QDialog*>(dialog)->accept();
        });
        QTest::mouseClick(window->ExportButton, Qt::LeftButton);
        QCOMPARE(chosen, QStringList{path});
        const QString documents =
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QCOMPARE(proposed, QDir(QDir(documents).exists() ? documents : QDir::homePath())
                               .filePath(QStringLiteral("Campo harmônico - Ré Maior.pdf")));
        QVERIFY(QFile::exists(path));

        const QString info = RunPdfTool(QStringLiteral("pdfinfo"), {path});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))),
                 qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
        const QString fonts = RunPdfTool(QStringLiteral("pdffonts"), {path});
        const QStringList rows = fonts.split('\n', Qt::SkipEmptyParts).mid(2);
        QVERIFY2(!rows.isEmpty(), qPrintable(fonts));
        for (const QString& row : rows) // name type encoding emb sub uni object ID
            QVERIFY2(row.contains(QStringLiteral(" yes ")), qPrintable(fonts));

        const QString text = RunPdfTool(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        QVERIFY2(text.contains(QStringLiteral("Campo harmônico de Ré Maior - 2 Sustenidos")),
                 qPrintable(text));
        // The staves' texts as printed, with signs for the accidentals, each line read back
        // (the reader may put spaces where the font changes for a sign).
        QString printed = text;
        printed.remove(QRegularExpression(QStringLiteral("\\s")));
        const auto shows = [&](const std::string& line) {
            QString expected = QString::fromStdString(WithSigns(line));
            expected.remove(QRegularExpression(QStringLiteral("\\s")));
            return printed.contains(expected);
        };
        // A name's chord and its symbol, each on a line of its own when the measure is narrow.
        const auto showsName = [&](const std::string& name) {
            const std::size_t quality = std::min(name.find(" com "), name.find(" ("));
            return shows(name.substr(0, quality)) && shows(name.substr(name.find(" (") + 1));
        };
        const KeySpelling& re = Key("Ré Maior - 2 Sustenidos");
        for (bool dominants : {false, true})
            for (int column : UsedColumns) {
                const std::string name = ChordRow(re, dominants)[static_cast<std::size_t>(column)];
                QVERIFY2(showsName(TriadWithSymbol(name)), name.c_str());
                for (const std::string& tone : ChordRowTones(re, dominants, column))
                    QVERIFY2(shows(tone), tone.c_str());
            }
        for (int item = 0; item < 4; ++item)
            for (bool altered : {false, true}) {
                for (const std::string& part : SeventhChord(re, item, altered))
                    QVERIFY2(shows(part), part.c_str());
                QVERIFY(showsName(SeventhChordNameOf(re, item, altered)));
            }
        QVERIFY2(!printed.contains(QLatin1Char('#')), qPrintable(text)); // no letters for signs

        // No text smaller than 9 points, by the reader's box round each word.
        const std::vector<PdfWord> words = PdfWords(path);
        for (const PdfWord& word : words)
            QVERIFY2(word.yMax - word.yMin >= 9 * 1.1, qPrintable(word.text));
        QVERIFY2(words.size() > 100, qPrintable(text));

        QVERIFY2(text.simplified().contains(QStringLiteral(
                     "As gravações de Ré Maior vão anexadas a este PDF: “re maior.MID” e “re "
                     "dom.MID”.")),
                 qPrintable(text));
        QCOMPARE(RunPdfTool(QStringLiteral("pdfdetach"), {QStringLiteral("-list"), path}),
                 QStringLiteral("2 embedded files\n1: re dom.MID\n2: re maior.MID\n"));
        QVERIFY(RunPdfTool(QStringLiteral("pdfdetach"),
                           {QStringLiteral("-saveall"), QStringLiteral("-o"), folder.path(), path})
                    .isEmpty());
        for (const char* name : {"re maior.MID", "re dom.MID"}) {
            QFile attached(folder.filePath(QString::fromUtf8(name)));
            QFile recording(QString::fromUtf8(name));
            QVERIFY(attached.open(QIODevice::ReadOnly) && recording.open(QIODevice::ReadOnly));
            QCOMPARE(attached.readAll(), recording.readAll());
        }
    }

    // In place of a recording: a pipe (which no one ever writes to), a file of 300 MB
    // and 5 KB that are not MIDI. Each is left out, saying why, and the rest is
    // exported; with both recordings missing, the handout goes without attachments.
    void exportsWithOddFilesInPlaceOfTheRecordings()
    {
        StaffWindow* window = OpenStaff();
        ChooseKey(QStringLiteral("Ré"));
        QTemporaryDir folder;
        QVERIFY(QFile::copy(QStringLiteral("re maior.MID"), folder.filePath("re maior.MID")));
        QVERIFY(QDir::setCurrent(folder.path()));
        const QString odd = folder.filePath(QStringLiteral("re dom.MID"));
        struct Case
        {
            const char* name;
            std::function<bool()> make;
            QString reason;
        };
        const std::vector<Case> cases{
            {"a pipe", [&] { return ::mkfifo(QFile::encodeName(odd).constData(), 0600) == 0; },
             QStringLiteral("não é um arquivo comum")},
            {"300 MB",
             [&] {
                 QFile file(odd);
                 return file.open(QIODevice::WriteOnly) && file.resize(300 * 1024 * 1024);
             },
             QStringLiteral("o arquivo é grande demais (300,0 MB; o limite é 1 MB)")},
            {"not MIDI",
             [&] {
                 QFile file(odd);
                 QByteArray bytes;
                 for (int i = 0; i < 5 * 1024; ++i)
                     bytes += static_cast<char>((i * 37 + 11) % 251);
                 return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
             },
             QStringLiteral("não é um arquivo MIDI (falta o cabeçalho MThd)")},
        };
        std::size_t boxes = 0;
        for (const Case& oddCase : cases) {
            QFile::remove(odd);
            QVERIFY2(oddCase.make(), oddCase.name);
            const QString path = folder.filePath(QStringLiteral("folha.pdf"));
            QFile::remove(path);
            ExportTo(window, path);
            ++boxes;
            QTRY_COMPARE(errors_->Boxes().size(), boxes);
            const ShownBox& box = errors_->Boxes().back();
            QCOMPARE(box.icon, QMessageBox::Warning);
            QCOMPARE(box.text, QStringLiteral("O PDF foi salvo em “%1” sem uma das gravações "
                                              "(“re dom.MID”: %2). A última linha da folha diz o "
                                              "mesmo.")
                                   .arg(path, oddCase.reason));
            QCOMPARE(RunPdfTool(QStringLiteral("pdfdetach"), {QStringLiteral("-list"), path}),
                     QStringLiteral("1 embedded files\n1: re maior.MID\n"));
            const QString text = PageText(path);
            QVERIFY2(text.contains(QStringLiteral("A gravação “re maior.MID” vai anexada a este "
                                                  "PDF; a gravação “re dom.MID” não vai: %1.")
                                       .arg(oddCase.reason)),
                     qPrintable(text));
        }

        QFile::remove(odd);
        QFile::remove(folder.filePath("re maior.MID"));
        const QString path = folder.filePath(QStringLiteral("sem gravações.pdf"));
        ExportTo(window, path);
        ++boxes;
        QTRY_COMPARE(errors_->Boxes().size(), boxes);
        QCOMPARE(errors_->Boxes().back().text,
                 QStringLiteral("O PDF foi salvo em “%1” sem as gravações (“re maior.MID”: o "
                                "arquivo não existe; “re dom.MID”: o arquivo não existe). A "
                                "última linha da folha diz o mesmo.")
                     .arg(path));
        QCOMPARE(RunPdfTool(QStringLiteral("pdfdetach"), {QStringLiteral("-list"), path}),
                 QStringLiteral("0 embedded files\n"));
        const QString text = PageText(path);
        QVERIFY2(text.contains(QStringLiteral("As gravações de Ré Maior não vão anexadas a este "
                                              "PDF. “re maior.MID”: o arquivo não existe; “re "
                                              "dom.MID”: o arquivo não existe.")),
                 qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Campo harmônico de Ré Maior - 2 Sustenidos")));
        expectedErrors_ = boxes;
    }

    // A device node where the PDF should go is refused, after "Sim" to the overwrite
    // question, and stays what it was.
    void theExportRefusesADeviceNode()
    {
        StaffWindow* window = OpenStaff();
        ChooseKey(QStringLiteral("Lá"));
        QTemporaryDir folder;
        const QString node = folder.filePath(QStringLiteral("NOME.pdf"));
        if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0600, ::makedev(1, 7)) != 0)
            QSKIP("no device node can be made here (not root)");
        errors_->AnswerYes(true);
        ExportTo(window, node);
        QTRY_COMPARE(errors_->Boxes().size(), std::size_t(2));
        errors_->AnswerYes(false);
        expectedErrors_ = 2;
        QCOMPARE(errors_->Boxes()[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(errors_->Boxes()[1].text,
                 QStringLiteral("Não foi possível salvar o PDF em “%1”: já existe ali algo que "
                                "não é um arquivo comum (é um dispositivo), e isso não é "
                                "substituído.")
                     .arg(node));
        QVERIFY(std::filesystem::is_character_file(node.toStdString()));
        QCOMPARE(
            QDir(folder.path())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList{QStringLiteral("NOME.pdf")});
    }

    void aFailedWriteShowsTheErrorBoxAndTheWindowGoesOn()
    {
        StaffWindow* window = OpenStaff();
        ChooseKey(QStringLiteral("Dó #"));
        QTemporaryDir folder;
        QFile blocker(folder.filePath(QStringLiteral("arquivo")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // A folder that is a file cannot take the PDF.
        const QString path = folder.filePath(QStringLiteral("arquivo/folha.pdf"));
        AnswerDialog<QFileDialog>([&](QFileDialog* dialog) {
            dialog->selectFile(path);
            static_cast<QDialog*>(dialog)->accept();
        });
        QTest::mouseClick(window->ExportButton, Qt::LeftButton);
        QTRY_COMPARE(errors_->Boxes().size(), std::size_t(1));
        expectedErrors_ = 1;
        QVERIFY2(
            errors_->Boxes()[0].text.startsWith(QStringLiteral("Não foi possível salvar o PDF em")),
            qPrintable(errors_->Boxes()[0].text));
        QVERIFY(!QFile::exists(path));
        QVERIFY(window->isVisible());
        ClickCell(form_->StringGrid1, 2, 1);
        QCOMPARE(Names(Shown()), RowNames(Key("Dó # Maior - 7 Sustenidos"), true));
    }

    // With the machine's own print service, or none: the system's dialog, able to print
    // to a PDF file whatever the printers.
    void printOffersTheSystemDialog()
    {
        StaffWindow* window = OpenStaff();
        ChooseKey(QStringLiteral("Sol"));
        QString title;
        QStringList offered;
        AnswerDialog<QPrintDialog>([&](QPrintDialog* dialog) {
            title = dialog->windowTitle();
            offered = ListItems(dialog);
            dialog->reject();
        });
        QTest::mouseClick(window->PrintButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(title, QStringLiteral("Imprimir"), 20000);
        QVERIFY2(offered.filter(QStringLiteral("PDF")).size() == 1, qPrintable(offered.join('|')));
        QTRY_VERIFY(window->PrintButton->isEnabled());
    }

    // A service that takes the connection and never answers, over a local socket and
    // over TCP: the window answers throughout, and within a bounded time the dialog opens
    // able to print to a file, after a box that says the service did not answer.
    void aPrintServiceThatNeverAnswersHoldsNothing()
    {
        StaffWindow* window = OpenStaff();
        ChooseKey(QStringLiteral("Ré"));
        const KeySpelling& re = Key("Ré Maior - 2 Sustenidos");
        for (const auto kind : {HungPrintService::Kind::LocalSocket, HungPrintService::Kind::Tcp}) {
            {
                HungPrintService service(kind);
                QVERIFY(!service.Address().empty());
                qputenv("CUPS_SERVER", QByteArray::fromStdString(service.Address()));
                QStringList offered;
                bool opened = false;
                // Watched from the click until the dialog is on screen: the whole wait,
                // the box and the dialog's making.
                EventLoopGaps gaps;
                AnswerDialog<QPrintDialog>([&](QPrintDialog* dialog) {
                    gaps.Stop();
                    offered = ListItems(dialog);
                    opened = true;
                    dialog->reject();
                });
                const std::size_t boxes = errors_->Boxes().size();
                QElapsedTimer clock;
                clock.start();
                QTest::mouseClick(window->PrintButton, Qt::LeftButton);
                QCOMPARE(window->PrintStatus->text(), QStringLiteral("Procurando impressoras…"));
                QVERIFY(!window->PrintButton->isEnabled());
                // The window answers while the service is asked: a click flips the field
                // and the staff follows.
                ClickCell(form_->StringGrid1, 2, 1);
                QCOMPARE(Names(Shown()), RowNames(re, true));
                ClickCell(form_->StringGrid1, 2, 1);
                QCOMPARE(Names(Shown()), RowNames(re, false));

                QTRY_VERIFY_WITH_TIMEOUT(opened, 30000);
                qInfo("the dialog opened after %lld ms; the event loop's longest gap until "
                      "then was %lld ms",
                      static_cast<long long>(clock.elapsed()),
                      static_cast<long long>(gaps.Longest()));
                QVERIFY2(clock.elapsed() >= window->PrintServiceWait.count(),
                         "the dialog did not wait for the service");
                // A window that waits on the service freezes for the service's whole
                // timeout, many seconds; a busy machine under the sanitizers stalls the
                // loop for a few hundred milliseconds at most.
                QVERIFY2(gaps.Longest() < 1000, "the window stopped answering");
                QVERIFY(service.Connections() > 0);
                QCOMPARE(errors_->Boxes().size(), boxes + 1);
                const ShownBox& box = errors_->Boxes().back();
                QCOMPARE(box.text,
                         QStringLiteral("O serviço de impressão não respondeu em 3 segundos."));
                QCOMPARE(box.icon, QMessageBox::Warning);
                QVERIFY2(offered.filter(QStringLiteral("PDF")).size() == 1,
                         qPrintable(offered.join('|')));
                QVERIFY(window->PrintStatus->text().isEmpty());
                QVERIFY(window->PrintButton->isEnabled());
                qunsetenv("CUPS_SERVER");
            }
            // Once the service is gone, the question left waiting on it ends.
            QTRY_VERIFY_WITH_TIMEOUT(!printing::PrinterLookup::Pending(), 20000);
        }
        expectedErrors_ = 2;
    }

    // A print service that answers, Debian's own started privately with one printer:
    // the dialog opens at once with that printer, and the page goes to it as a job with
    // the copies chosen there. The service stops answering new connections as the page
    // leaves: the window answers all the while, and the job is taken once the service
    // goes on. A printer that refuses jobs is told in a box that names the cause.
    void printsThroughAWorkingPrintService()
    {
        PrivatePrintService service;
        if (!service.Ready())
            QSKIP("Debian's cups could not be started here (package cups-daemon)");
        HeldPrintService held(service.Address().toStdString());
        QVERIFY(!held.Address().empty());
        qputenv("CUPS_SERVER", QByteArray::fromStdString(held.Address()));
        // This thread's choice of service taken again from the environment.
        {
            const printing::WithoutPrintService reset;
        }
        StaffWindow* window = OpenStaff();
        ChooseKey(QStringLiteral("Si b"));
        const KeySpelling& key = Key("Si b Maior - 2 Bemóis");
        const QString printer = QString::fromUtf8(PrivatePrintService::Printer);
        QStringList offered;
        QString chosen;
        bool accepted = false;
        std::optional<EventLoopGaps> gaps;
        QElapsedTimer sending;
        std::jthread resume;
        AnswerDialog<QPrintDialog>([&](QPrintDialog* dialog) {
            offered = ListItems(dialog);
            auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
            QVERIFY(printers);
            chosen = printers->currentText();
            auto* copies = dialog->findChild<QSpinBox*>(QStringLiteral("copies"));
            QVERIFY(copies);
            copies->setValue(2);
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            QVERIFY(buttons && buttons->button(QDialogButtonBox::Ok));
            held.Hold(true);
            // Let go from a thread of its own, so that a window that waits on the service
            // is not kept waiting for ever.
            resume = std::jthread([&held] {
                std::this_thread::sleep_for(std::chrono::seconds(2));
                held.Hold(false);
            });
            gaps.emplace();
            sending.start();
            accepted = true;
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(window->PrintButton, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(accepted, 20000);
        qInfo("the dialog opened after %lld ms", static_cast<long long>(clock.elapsed()));
        QVERIFY2(clock.elapsed() < window->PrintServiceWait.count(),
                 "the dialog waited as for a service that does not answer");
        QCOMPARE(chosen, printer);
        QVERIFY2(offered.filter(QStringLiteral("PDF")).size() == 1, qPrintable(offered.join('|')));

        QCOMPARE(window->PrintStatus->text(),
                 QStringLiteral("Enviando a folha para “%1”…").arg(printer));
        QVERIFY(!window->PrintButton->isEnabled());
        // The window answers while the service holds the page: a click flips the field
        // and the staff follows.
        ClickCell(form_->StringGrid1, 2, 1);
        QCOMPARE(Names(Shown()), RowNames(key, true));
        QTRY_VERIFY_WITH_TIMEOUT(window->PrintStatus->text().isEmpty(), 30000);
        gaps->Stop();
        qInfo("the service took the job %lld ms after the dialog's OK; the event loop's "
              "longest gap meanwhile was %lld ms",
              static_cast<long long>(sending.elapsed()), static_cast<long long>(gaps->Longest()));
        QVERIFY2(held.HeldConnections() > 0 && sending.elapsed() >= 1500,
                 "the service was not held while the page left");
        QVERIFY2(gaps->Longest() < 1000, "the window waited on the print service");
        QVERIFY(window->PrintButton->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(
            service.CompletedJobs().startsWith(QStringLiteral("Tonivel-Teste-1 ")), 20000);
        const std::map<std::string, std::string> job = service.JobAttributes(1);
        const auto attribute = [&job](const std::string& name) {
            const auto found = job.find(name);
            return QString::fromStdString(found == job.end() ? "(none)" : found->second);
        };
        QCOMPARE(attribute("job-name"), QStringLiteral("Campo harmônico de Si b Maior - 2 Bemóis"));
        QCOMPARE(attribute("copies"), QStringLiteral("2"));
        QCOMPARE(attribute("document-format-supplied"), QStringLiteral("application/pdf"));
        // The page itself, as the service keeps it: the handout, with nothing on
        // attachments, which paper has not.
        const QString page = PageText(service.SpoolFile(1));
        QVERIFY2(page.contains(QStringLiteral("Campo harmônico de Si")), qPrintable(page));
        QVERIFY2(!page.contains(QStringLiteral("anexad")), qPrintable(page));

        // A printer that refuses jobs.
        QVERIFY(service.Accepting(false));
        AnswerDialog<QPrintDialog>([&](QPrintDialog* dialog) {
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            QVERIFY(buttons && buttons->button(QDialogButtonBox::Ok));
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        });
        QTest::mouseClick(window->PrintButton, Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(errors_->Boxes().size(), std::size_t(1), 20000);
        expectedErrors_ = 1;
        const QString refused = errors_->Boxes().front().text;
        QVERIFY2(
            refused.startsWith(QStringLiteral("Não foi possível imprimir em “%1”: a impressora "
                                              "não está aceitando trabalhos. (Detalhe: ")
                                   .arg(printer)),
            qPrintable(refused));
        QVERIFY(window->PrintStatus->text().isEmpty());
        QVERIFY(window->PrintButton->isEnabled());
        qunsetenv("CUPS_SERVER");
        {
            const printing::WithoutPrintService reset;
        }
    }

    // The attachment step given a document it cannot extend: our own Portuguese sentence
    // naming the cause, the PDF syntax's English reason only as a detail.
    void aDocumentThatCannotTakeTheRecordingsIsToldInPortuguese()
    {
        const std::vector<pdf::EmbeddedFile> files{
            {"re maior.MID", "Gravação", "audio/midi", {'M', 'T', 'h', 'd'}}};
        const QByteArray page = ui::PrintedHandoutPdf(
            notation::KeyHandout(Key("Ré Maior - 2 Sustenidos").keyIndex),
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        const QByteArray attached = ui::WithAttachments(page, files);
        QVERIFY(attached.startsWith(page));
        const struct
        {
            QByteArray document;
            const char* detail;
        } cases[] = {
            {QByteArray("Isto não é um PDF."), "not a PDF document"},
            {page.left(page.size() / 2), "no startxref at the end of the document"},
            // Attached once already.
            {attached, "the catalog already has a name dictionary"},
        };
        for (const auto& [document, detail] : cases) {
            QString message;
            try {
                (void)ui::WithAttachments(document, files);
            } catch (const std::runtime_error& error) {
                message = QString::fromUtf8(error.what());
            }
            QCOMPARE(message,
                     QStringLiteral("Não foi possível anexar as gravações ao PDF: a página que o "
                                    "programa compôs não tem a estrutura que os anexos exigem, "
                                    "uma falha do próprio programa. (Detalhe técnico: %1.)")
                         .arg(QString::fromUtf8(detail)));
        }
    }

    // The program, in a process of its own, closed while the print service it asks never
    // answers: it ends soon after, measured from the close to the process's end.
    void aCloseEndsTheProgramWhileThePrintServiceHangs()
    {
        HungPrintService service(HungPrintService::Kind::LocalSocket);
        QVERIFY(!service.Address().empty());
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CUPS_SERVER"),
                           QString::fromStdString(service.Address()));
        environment.insert(QStringLiteral("TONIVEL_PRINT_CLOSE_CHILD"), QStringLiteral("1"));
        // Timed here, not checked for leaks: the session test checks the program's end for
        // them, and the rare untraced report from inside Qt Core at exit would fail this
        // one for what it does not measure.
        environment.insert(QStringLiteral("ASAN_OPTIONS"),
                           environment.value(QStringLiteral("ASAN_OPTIONS")) +
                               QStringLiteral(":detect_leaks=0"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        QByteArray output;
        QDeadlineTimer closing(60000);
        const QRegularExpression closed(QStringLiteral("closed (\\d+)\n"));
        QRegularExpressionMatch match;
        while (!(match = closed.match(QString::fromUtf8(output))).hasMatch()) {
            QVERIFY2(child.state() == QProcess::Running && !closing.hasExpired(),
                     (output + child.readAllStandardError()).constData());
            child.waitForReadyRead(1000);
            output += child.readAllStandardOutput();
        }
        const std::chrono::steady_clock::time_point closedAt{
            std::chrono::nanoseconds(match.captured(1).toLongLong())};
        // A program that waits for the question it left to the service ends only when the
        // service's timeout is up, many seconds or minutes later: the wait is bounded
        // here, the measure below.
        const bool finished = child.waitForFinished(30000);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - closedAt);
        qInfo("the program ended %lld ms after its main window was closed",
              static_cast<long long>(took.count()));
        QVERIFY2(finished, "the program did not end after its main window was closed");
        // Ending takes a few hundred milliseconds under the sanitizers, the leak check
        // among them; a wait on the service would take many seconds.
        QVERIFY2(took < std::chrono::seconds(5), "the program took seconds to end");
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        output += child.readAllStandardOutput();
        QVERIFY2(child.exitCode() == 0, (output + child.readAllStandardError()).constData());
        QVERIFY(service.Connections() > 0);
    }

    // Printing to a file, with no print service answering: the file is written whole,
    // or not at all, and an earlier file there stays as it was.
    void printingToAFileWritesItWholeOrNotAtAll()
    {
        StaffWindow* window = OpenStaff();
        ChooseKey(QStringLiteral("Mi"));
        QTemporaryDir folder;
        qputenv("CUPS_SERVER", QByteArray("/nonexistent/cups.sock"));
        const auto printTo = [&](const QString& path) {
            bool accepted = false;
            AnswerDialog<QPrintDialog>([&](QPrintDialog* dialog) {
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
                QVERIFY(name);
                name->setText(path);
                // Its own button, which asks before overwriting.
                auto* buttons = dialog->findChild<QDialogButtonBox*>();
                QVERIFY(buttons && buttons->button(QDialogButtonBox::Ok));
                accepted = true;
                QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
            });
            QTest::mouseClick(window->PrintButton, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(accepted, 20000);
            QTRY_VERIFY(window->PrintButton->isEnabled());
        };

        const QString path = folder.filePath(QStringLiteral("impressa.pdf"));
        printTo(path);
        QTRY_VERIFY(QFile::exists(path));
        const QString info = RunPdfTool(QStringLiteral("pdfinfo"), {path});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))),
                 qPrintable(info));
        const QString text = PageText(path);
        QVERIFY2(text.contains(QStringLiteral("Campo harmônico de Mi Maior - 4 Sustenidos")),
                 qPrintable(text));
        // Paper has no attachments: the printed page says nothing of them.
        QVERIFY2(!text.contains(QStringLiteral("anexad")), qPrintable(text));
        QCOMPARE(errors_->Boxes().size(), std::size_t(0));

        // Over an existing file, answering "Sim" to the overwrite question.
        errors_->AnswerYes(true);
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write(QByteArray(21000, 'e')));
        earlier.close();
        printTo(path);
        QTRY_VERIFY(Contents(path).startsWith("%PDF-"));
        QCOMPARE(errors_->Boxes().size(), std::size_t(1));
        QCOMPARE(errors_->Boxes().back().buttons, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(PageText(path).contains(QStringLiteral("Mi Maior")));

        // A device node in the file's place is refused, and stays.
        std::size_t expected = errors_->Boxes().size();
        const QString node = folder.filePath(QStringLiteral("no.pdf"));
        if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0600, ::makedev(1, 7)) == 0) {
            printTo(node);
            QTRY_COMPARE(errors_->Boxes().size(), expected + 2); // the question, the error
            QVERIFY2(
                errors_->Boxes().back().text.contains(QStringLiteral("não é um arquivo comum")),
                qPrintable(errors_->Boxes().back().text));
            QVERIFY(std::filesystem::is_character_file(node.toStdString()));
            expected = errors_->Boxes().size();
        } else {
            qInfo("no device node can be made here (not root): skipped");
        }

        // A full disk: the earlier file whole, a box naming the cause.
        const QString disk = folder.filePath(QStringLiteral("disco"));
        QVERIFY(QDir().mkdir(disk));
        if (::mount("tonivel-test", QFile::encodeName(disk).constData(), "tmpfs", 0, "size=32k") ==
            0) {
            const QString full = disk + QStringLiteral("/impressa.pdf");
            QFile old(full);
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write(QByteArray(21000, 'e')));
            old.close();
            struct Unmount
            {
                QByteArray path;
                ~Unmount() { ::umount2(path.constData(), MNT_DETACH); }
            } unmounted{QFile::encodeName(disk)};
            printTo(full);
            QTRY_COMPARE(errors_->Boxes().size(), expected + 2);
            const QString message = errors_->Boxes().back().text;
            QVERIFY2(message.contains(QStringLiteral("disco cheio")), qPrintable(message));
            QVERIFY(message.startsWith(QStringLiteral("Não foi possível salvar o PDF em")));
            QVERIFY(Contents(full) == QByteArray(21000, 'e'));
            QCOMPARE(QDir(disk).entryList(QDir::Files | QDir::Hidden),
                     QStringList{QStringLiteral("impressa.pdf")});
            expected = errors_->Boxes().size();
        } else {
            qInfo("no small disk can be mounted here (not root): skipped");
        }
        qunsetenv("CUPS_SERVER");
        errors_->AnswerYes(false);
        expectedErrors_ = expected;
    }

    // Every glyph the staff uses is in the font, with the box its metadata gives.
    void everyGlyphIsInTheFont()
    {
        QFile file(QStringLiteral(":/bravura/bravura.otf"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QRawFont font(file.readAll(), 1000, QFont::PreferNoHinting);
        QVERIFY(font.isValid());
        QVERIFY(QFile::exists(QStringLiteral(":/bravura/OFL.txt")));
        for (const notation::GlyphInfo& glyph : notation::GlyphTable) {
            const QString text(QChar(glyph.codepoint));
            QVERIFY2(font.supportsCharacter(text.at(0)), glyph.name.data());
            const QList<quint32> indexes = font.glyphIndexesForString(text);
            QCOMPARE(indexes.size(), 1);
            // 1000 pixels to the em are 250 to a staff space; y grows downwards.
            const QRectF box = font.boundingRect(indexes[0]);
            const auto& m = notation::MetricsOf(glyph.glyph);
            const double space = 250;
            QVERIFY2(std::abs(box.left() - m.left * space) < 3, glyph.name.data());
            QVERIFY2(std::abs(box.right() - m.right * space) < 3, glyph.name.data());
            QVERIFY2(std::abs(-box.top() - m.top * space) < 3, glyph.name.data());
            QVERIFY2(std::abs(-box.bottom() - m.bottom * space) < 3, glyph.name.data());
        }
        // The signs texts print for accidentals are the same glyphs at their Unicode places.
        const std::pair<char32_t, notation::Glyph> signs[] = {
            {U'\u266F', notation::Glyph::AccidentalSharp},
            {U'\u266D', notation::Glyph::AccidentalFlat},
            {U'\U0001D12A', notation::Glyph::AccidentalDoubleSharp},
            {U'\U0001D12B', notation::Glyph::AccidentalDoubleFlat},
        };
        for (const auto& [sign, glyph] : signs) {
            const QList<quint32> indexes = font.glyphIndexesForString(QString::fromUcs4(&sign, 1));
            QCOMPARE(indexes.size(), 1);
            const QRectF box = font.boundingRect(indexes[0]);
            const auto& m = notation::MetricsOf(glyph);
            QVERIFY2(indexes[0] != 0 && std::abs(box.width() - (m.right - m.left) * 250) < 3 &&
                         std::abs(-box.top() - m.top * 250) < 3,
                     qPrintable(QString::number(sign, 16)));
        }
    }
};

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsSet("TONIVEL_PRINT_CLOSE_CHILD"))
        return CloseWhilePrinting();
    Application->Initialize();
    int result = 0;
    {
        StaffWindowTest test;
        result = QTest::qExec(&test, argc, argv);
    }
    Application->Finalize();
    return result;
}
#include "staff_window_test.moc"

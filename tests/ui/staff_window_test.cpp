// The staff window through real events: it opens from the main window, follows a key
// choice, a flip, a click on the seventh-chord grid and the chord a recording sounds,
// draws its highlights, and writes the handout (read back with Debian's PDF tools).

#include "support/main_form_driver.h"

#include "notation/smufl.h"
#include "ui/staff_painter.h"
#include "ui/staff_view.h"
#include "ui/staff_window.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRawFont>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>
#include <string>

using namespace testsupport;

namespace {

QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QStringLiteral("FAILED: ") + program +
               QString::fromUtf8(process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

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
        QVERIFY(window->Staff->accessibleDescription().startsWith(QStringLiteral(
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

    void showsTheEmptyStaffWithNoKey()
    {
        StaffWindow* window = OpenStaff();
        QVERIFY(window);
        QCOMPARE(window->windowTitle(), QStringLiteral("Partitura"));
        QVERIFY(Shown().chords.empty());
        QCOMPARE(window->Staff->accessibleDescription(),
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
        QVERIFY(Shown().chords.back().sectionStart);
        QCOMPARE(Shown().chords.back().changedTone, -1);

        ClickCell(form_->StringGrid2, 2, 0);
        QCOMPARE(Shown().chords.back().degree, std::string("V7 / V"));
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
        QVERIFY(window->Staff->accessibleDescription().endsWith(
            QStringLiteral("V7 / V: baixo Mi; Mi, Sol #, Si e Ré; acidente: sustenido em Sol #; "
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
        QVERIFY(ui::ToolWindowsOf(*form_)->Staff()->Staff->accessibleDescription().contains(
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

        const QString info = Run(QStringLiteral("pdfinfo"), {path});
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n"))),
                 qPrintable(info));
        QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
        const QString fonts = Run(QStringLiteral("pdffonts"), {path});
        const QStringList rows = fonts.split('\n', Qt::SkipEmptyParts).mid(2);
        QVERIFY2(!rows.isEmpty(), qPrintable(fonts));
        for (const QString& row : rows) // name type encoding emb sub uni object ID
            QVERIFY2(row.contains(QStringLiteral(" yes ")), qPrintable(fonts));

        const QString text = Run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        const KeySpelling& re = Key("Ré Maior - 2 Sustenidos");
        QVERIFY2(text.contains(QStringLiteral("Campo harmônico de Ré Maior - 2 Sustenidos")),
                 qPrintable(text));
        for (bool dominants : {false, true})
            for (int column : UsedColumns) {
                QVERIFY2(text.contains(QString::fromStdString(
                             ChordRow(re, dominants)[static_cast<std::size_t>(column)])),
                         qPrintable(text));
                for (const std::string& tone : ChordRowTones(re, dominants, column))
                    QVERIFY(text.contains(QString::fromStdString(tone)));
            }
        for (int item = 0; item < 4; ++item)
            for (bool altered : {false, true})
                for (const std::string& part : SeventhChord(re, item, altered))
                    QVERIFY2(text.contains(QString::fromStdString(part)), part.c_str());

        QCOMPARE(Run(QStringLiteral("pdfdetach"), {QStringLiteral("-list"), path}),
                 QStringLiteral("2 embedded files\n1: re dom.MID\n2: re maior.MID\n"));
        QVERIFY(Run(QStringLiteral("pdfdetach"),
                    {QStringLiteral("-saveall"), QStringLiteral("-o"), folder.path(), path})
                    .isEmpty());
        for (const char* name : {"re maior.MID", "re dom.MID"}) {
            QFile attached(folder.filePath(QString::fromUtf8(name)));
            QFile recording(QString::fromUtf8(name));
            QVERIFY(attached.open(QIODevice::ReadOnly) && recording.open(QIODevice::ReadOnly));
            QCOMPARE(attached.readAll(), recording.readAll());
        }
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

    void printOffersTheSystemDialog()
    {
        StaffWindow* window = OpenStaff();
        ChooseKey(QStringLiteral("Sol"));
        QString title;
        AnswerDialog<QPrintDialog>([&](QPrintDialog* dialog) {
            title = dialog->windowTitle();
            dialog->reject();
        });
        QTest::mouseClick(window->PrintButton, Qt::LeftButton);
        QCOMPARE(title, QStringLiteral("Imprimir"));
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
    }
};

TONIVEL_QTEST_MAIN(StaffWindowTest)
#include "staff_window_test.moc"

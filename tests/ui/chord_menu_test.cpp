// What the window adds around its grids: each chord's tones as tooltip and accessible
// description, the context menu that plays a chord alone or copies a grid, and Ctrl+C.

#include "support/main_form_driver.h"

#include "harmony/notes.h"

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>
#include <string>

using namespace testsupport;

namespace {

std::string Joined(const Tones& tones)
{
    std::string text;
    for (const std::string& tone : tones)
        text += (text.empty() ? "" : " – ") + tone;
    return text;
}

// A chord cell's description as a student reads it: "Ré Menor: Ré – Fá – Lá".
std::string ChordHint(const KeySpelling& key, bool dominants, int col)
{
    const Tones tones = ChordRowTones(key, dominants, col);
    if (tones.empty())
        return {};
    return ChordRow(key, dominants)[static_cast<std::size_t>(col)] + ": " + Joined(tones);
}

// The label cell's description: the chord, then what the next click changes.
std::string SeventhHint(const KeySpelling& key, int item, bool altered)
{
    const Chord chord = SeventhChord(key, item, altered);
    const Chord next = SeventhChord(key, item, !altered);
    const auto col = static_cast<std::size_t>(AlteredColumn(item));
    // I7+ lowers its seventh to become V7 / IV; the others raise their third.
    const bool raises = (item == 0) == altered;
    return chord[0] + ": " + Joined({chord[1], chord[2], chord[3], chord[4]}) + ". Um clique " +
           (raises ? "eleva" : "abaixa") + (col == 2 ? " a terça " : " a sétima ") + chord[col] +
           " para " + next[col] + " e forma " + next[0] + ".";
}

// What a screen reader gets for a cell.
QString AccessibleDescription(TStringGrid* grid, int col, int row)
{
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
    QAccessibleInterface* cell = table->tableInterface()->cellAt(row, col);
    return cell ? cell->text(QAccessible::Description) : QStringLiteral("(no cell)");
}

QString ToolTip(TStringGrid* grid, int col, int row)
{
    return grid->item(row, col)->data(Qt::ToolTipRole).toString();
}

QStringList Items(const QMenu* menu)
{
    QStringList items;
    for (const QAction* action : menu->actions())
        items << action->text() + (action->isEnabled() ? "" : " (desativado)");
    return items;
}

} // namespace

class ChordMenuTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<ErrorBoxAnswerer> errors_;
    std::size_t expectedErrors_ = 0;

    // Everything a menu must leave as it was.
    struct Untouched
    {
        std::string header;
        Row row;
        Chord chord;
        QPoint current1;
        QPoint current2;
        int keyIndex;
        QString fileName;
        bool operator==(const Untouched&) const = default;
    };

    Untouched Now() const
    {
        return {HeaderShown(),
                ChordRowShown(),
                ChordShown(),
                CurrentCell(form_->StringGrid1),
                CurrentCell(form_->StringGrid2),
                harmony::KeyIndex,
                form_->MediaPlayer1->FileName};
    }

private slots:

    void init()
    {
        QVERIFY(QDir::setCurrent(QStringLiteral(TONIVEL_PROGRAM_DIR)));
        expectedErrors_ = 0;
        errors_ = std::make_unique<ErrorBoxAnswerer>();
        QVERIFY(ShowMainWindow(form_, OfflineEngine()));
    }

    void cleanup()
    {
        form_.reset();
        QVERIFY(QDir::setCurrent(QStringLiteral(TONIVEL_PROGRAM_DIR)));
        QCOMPARE(errors_->Boxes().size(), expectedErrors_);
        errors_.reset();
    }

    // Every chord cell's tooltip and accessible description for a key, following the
    // view; the extreme keys reach both ends of the note names.
    void chordCellsDescribeTheirChord_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key");
        QTest::newRow("Dó") << "Dó M"
                            << "Dó Maior - Nenhuma Alteração";
        QTest::newRow("Dó b") << "Dó b"
                              << "Dó b Maior - 7 Bemóis";
        QTest::newRow("Dó #") << "Dó #"
                              << "Dó # Maior - 7 Sustenidos";
        QTest::newRow("Mi b") << "Mi b"
                              << "Mi b Maior - 3 Bemóis";
    }

    void chordCellsDescribeTheirChord()
    {
        QFETCH(QString, typed);
        QFETCH(QString, key);
        TStringGrid* grid = form_->StringGrid1;
        for (int col = 0; col < 13; ++col)
            QCOMPARE(AccessibleDescription(grid, col, 1), QString()); // no key, no chords

        const KeySpelling& spelling = Key(key.toStdString());
        TypeKey(typed);
        for (bool dominants : {false, true}) {
            for (int col = 0; col < 13; ++col) {
                const QString expected =
                    QString::fromStdString(ChordHint(spelling, dominants, col));
                QCOMPARE(AccessibleDescription(grid, col, 1), expected);
                QCOMPARE(ToolTip(grid, col, 1), expected);
                QCOMPARE(AccessibleDescription(grid, col, 0), QString()); // header: none
            }
            ClickCell(grid, 0, 1); // the other view
        }
    }

    // The label cell tells the tones and what the next click changes, both ways, for
    // each transformation; the grid says it too when it takes the focus.
    void labelCellDescribesTheSeventhChordAndTheNextClick_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("item");
        QTest::newRow("Dó, I7+") << "Dó M"
                                 << "Dó Maior - Nenhuma Alteração" << 0;
        QTest::newRow("Dó, ii7") << "Dó M"
                                 << "Dó Maior - Nenhuma Alteração" << 1;
        QTest::newRow("Dó b, I7+") << "Dó b"
                                   << "Dó b Maior - 7 Bemóis" << 0;
        QTest::newRow("Dó #, iii7") << "Dó #"
                                    << "Dó # Maior - 7 Sustenidos" << 2;
        QTest::newRow("Sol, vi7") << "Sol M"
                                  << "Sol Maior - 1 Sustenido" << 3;
    }

    void labelCellDescribesTheSeventhChordAndTheNextClick()
    {
        QFETCH(QString, typed);
        QFETCH(QString, key);
        QFETCH(int, item);
        TStringGrid* grid = form_->StringGrid2;
        const KeySpelling& spelling = Key(key.toStdString());
        ClickTransformation(item);
        QCOMPARE(AccessibleDescription(grid, 0, 0), QString()); // no key yet
        TypeKey(typed);
        for (bool altered : {false, true}) {
            const QString expected = QString::fromStdString(SeventhHint(spelling, item, altered));
            QCOMPARE(AccessibleDescription(grid, 0, 0), expected);
            QCOMPARE(ToolTip(grid, 0, 0), expected);
            QCOMPARE(grid->accessibleDescription(), expected);
            for (int col = 1; col < 5; ++col)
                QCOMPARE(AccessibleDescription(grid, col, 0), QString());
            ClickCell(grid, 2, 0); // the other form
        }
        QCOMPARE(AccessibleDescription(grid, 0, 0),
                 QString::fromStdString(SeventhHint(spelling, item, false)));
    }

    // A key change whose recording cannot be opened leaves the previous key's seventh
    // chord showing: it is neither described nor offered to be heard until a click
    // shows the new key's chord.
    void seventhChordOfThePreviousKeyIsNotDescribed()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        for (const QString& name : QDir(QStringLiteral(TONIVEL_PROGRAM_DIR)).entryList({"*.MID"}))
            if (name != QStringLiteral("mi maior.MID"))
                QVERIFY(QFile::copy(QStringLiteral(TONIVEL_PROGRAM_DIR "/") + name,
                                    folder.filePath(name)));
        QVERIFY(QDir::setCurrent(folder.path()));
        TypeKey(QStringLiteral("Dó M"));
        ClickTransformation(1);
        TStringGrid* grid = form_->StringGrid2;
        QVERIFY(!AccessibleDescription(grid, 0, 0).isEmpty());

        TypeKey(QStringLiteral("M")); // Mi Maior, whose recording is missing
        expectedErrors_ = 1;
        QCOMPARE(errors_->Boxes().size(), expectedErrors_);
        form_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
        QCOMPARE(ChordShown(), SeventhChord(Key("Dó Maior - Nenhuma Alteração"), 1, false));
        QCOMPARE(AccessibleDescription(grid, 0, 0), QString());
        QMenu* menu = OpenMenu(grid, MenuBy::RightButton, 0, 0);
        QVERIFY(menu);
        QCOMPARE(Items(menu), (QStringList{"&Ouvir (desativado)", "&Copiar"}));
        CloseMenu(grid);

        ClickCell(grid, 1, 0);
        const KeySpelling& mi = Key("Mi Maior - 4 Sustenidos");
        QCOMPARE(ChordShown(), SeventhChord(mi, 1, true)); // the click's form, all new
        QCOMPARE(AccessibleDescription(grid, 0, 0),
                 QString::fromStdString(SeventhHint(mi, 1, true)));
    }

    // The menu by mouse and keyboard, on cells with and without a chord; opening and
    // closing it changes nothing.
    void menuOffersTheCellsChord_data()
    {
        QTest::addColumn<int>("grid");
        QTest::addColumn<int>("how");
        QTest::addColumn<bool>("withKey");
        QTest::addColumn<QPoint>("cell");
        QTest::addColumn<QStringList>("items");
        const QStringList noChord{"&Ouvir (desativado)", "&Copiar"};
        QTest::newRow("chord row, right button")
            << 1 << int(MenuBy::RightButton) << true << QPoint(2, 1)
            << QStringList{"&Ouvir Ré Menor", "&Copiar"};
        QTest::newRow("chord row, Menu key") << 1 << int(MenuBy::MenuKey) << true << QPoint(0, 1)
                                             << QStringList{"&Ouvir Dó Maior", "&Copiar"};
        QTest::newRow("header names the column's chord")
            << 1 << int(MenuBy::RightButton) << true << QPoint(11, 0)
            << QStringList{"&Ouvir Si Dim.", "&Copiar"};
        QTest::newRow("column never written")
            << 1 << int(MenuBy::RightButton) << true << QPoint(3, 1) << noChord;
        QTest::newRow("no key, right button")
            << 1 << int(MenuBy::RightButton) << false << QPoint(2, 1) << noChord;
        QTest::newRow("no key, Shift+F10")
            << 1 << int(MenuBy::ShiftF10) << false << QPoint(0, 1) << noChord;
        QTest::newRow("seventh chord, label cell")
            << 2 << int(MenuBy::RightButton) << true << QPoint(0, 0)
            << QStringList{"&Ouvir ii7", "&Copiar"};
        QTest::newRow("seventh chord, Shift+F10")
            << 2 << int(MenuBy::ShiftF10) << true << QPoint(1, 0)
            << QStringList{"&Ouvir ii7", "&Copiar"};
        QTest::newRow("no seventh chord, Menu key")
            << 2 << int(MenuBy::MenuKey) << false << QPoint(1, 0)
            << QStringList{"&Ouvir (desativado)", "&Copiar (desativado)"};
    }

    void menuOffersTheCellsChord()
    {
        QFETCH(int, grid);
        QFETCH(int, how);
        QFETCH(bool, withKey);
        QFETCH(QPoint, cell);
        QFETCH(QStringList, items);
        if (withKey) {
            TypeKey(QStringLiteral("Dó M"));
            ClickTransformation(1);
        }
        TStringGrid* target = grid == 1 ? form_->StringGrid1 : form_->StringGrid2;
        const Untouched before = Now();
        QMenu* menu = OpenMenu(target, MenuBy(how), cell.x(), cell.y());
        QVERIFY(menu);
        QCOMPARE(Items(menu), items);
        // From the keyboard the first enabled item is active, so Enter chooses it.
        qsizetype firstEnabled = 0;
        while (firstEnabled < items.size() && items[firstEnabled].endsWith(" (desativado)"))
            ++firstEnabled;
        const QAction* active = menu->activeAction();
        if (MenuBy(how) == MenuBy::RightButton || firstEnabled == items.size())
            QVERIFY(active == nullptr);
        else
            QCOMPARE(active, menu->actions()[firstEnabled]);
        CloseMenu(target);
        QVERIFY(Now() == before);
        QCOMPARE(form_->MediaPlayer1->Mode(),
                 withKey ? player::TMediaPlayer::State::Open : player::TMediaPlayer::State::Closed);
    }

    // The altered form is offered as it shows.
    void menuOffersTheSeventhChordsFormShowing()
    {
        TypeKey(QStringLiteral("Dó M"));
        ClickTransformation(1);
        ClickCell(form_->StringGrid2, 3, 0);
        QMenu* menu = OpenMenu(form_->StringGrid2, MenuBy::RightButton, 3, 0);
        QVERIFY(menu);
        QCOMPARE(menu->actions()[0]->text(), QStringLiteral("&Ouvir V7 / V"));
        CloseMenu(form_->StringGrid2);
    }

    // Right and middle clicks on either grid neither flip the view nor the seventh
    // chord, nor move a current cell.
    void otherButtonsChangeNothing()
    {
        TypeKey(QStringLiteral("Ré"));
        ClickTransformation(2);
        const Untouched before = Now();
        for (TStringGrid* grid : {form_->StringGrid1, form_->StringGrid2}) {
            for (int col : {0, 2, 3}) {
                ClickCell(grid, col, grid->RowCount() - 1, Qt::MiddleButton);
                ClickCell(grid, col, grid->RowCount() - 1, Qt::RightButton);
                CloseMenu(grid);
            }
        }
        QVERIFY(Now() == before);
    }

    // Ctrl+C or "Copiar" put a grid's texts on the clipboard as tab-separated lines.
    void copyPutsTheGridOnTheClipboard()
    {
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        form_->StringGrid1->setFocus();
        QTest::keyClick(form_->StringGrid1, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(), QStringLiteral("I\tii\tiii\tIV\tV\tvi\tvii\tI\n"));

        TypeKey(QStringLiteral("Lá b"));
        form_->StringGrid1->setFocus();
        QTest::keyClick(form_->StringGrid1, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(),
                 QStringLiteral("Lá b Maior - 4 Bemóis\n"
                                "I\tii\tiii\tIV\tV\tvi\tvii\tI\n"
                                "Lá b Maior\tSi b Menor\tDó Menor\tRé b Maior\tMi b Maior\t"
                                "Fá Menor\tSol Dim.\tLá b Maior\n"));

        ClickCell(form_->StringGrid1, 0, 1); // the secondary dominants, copied from the menu
        ChooseByKeyboard(OpenMenu(form_->StringGrid1, MenuBy::MenuKey), 1);
        QCOMPARE(clipboard->text(),
                 QStringLiteral("Lá b Maior - 4 Bemóis\n"
                                "V / IV\tV / V\tV / vi\tIV\tV\tV / ii\tvii\tI\n"
                                "Lá b Maior\tSi b Maior\tDó Maior\tRé b Maior\tMi b Maior\t"
                                "Fá Maior\tSol Dim.\tLá b Maior\n"));

        // The seventh-chord grid copies nothing while empty, then its five texts.
        form_->StringGrid2->setFocus();
        QTest::keyClick(form_->StringGrid2, Qt::Key_C, Qt::ControlModifier);
        QVERIFY(clipboard->text().startsWith(QStringLiteral("Lá b Maior - 4 Bemóis\n")));
        ClickTransformation(0);
        ClickCell(form_->StringGrid2, 1, 0);
        form_->StringGrid2->setFocus();
        QTest::keyClick(form_->StringGrid2, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(clipboard->text(),
                 QStringLiteral("Lá b Maior - 4 Bemóis\nV7 / IV\tLá b\tDó\tMi b\tSol b\n"));
    }
};

TONIVEL_QTEST_MAIN(ChordMenuTest)
#include "chord_menu_test.moc"

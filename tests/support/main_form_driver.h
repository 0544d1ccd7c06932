#pragma once

// Shared by the window tests: what the main window should show, worked out from
// the textbook spellings of key_spellings.h rather than from the program's
// tables; readers of what it does show; and real user input for its controls.
//
// Include it before any other Qt test header: it brings in test_application.h,
// which makes mouse events go through the platform like real ones.

#include "support/grid_input.h"

#include "support/chord_spellings.h"
#include "ui/main_form.h"
#include "ui/tool_windows.h"

#include <QAbstractItemView>
#include <QLineEdit>

#include <memory>
#include <string>

namespace testsupport {

// The recording of a key and view.
inline QString RecordingName(const KeySpelling& key, bool dominants)
{
    return QString::fromUtf8(key.stem.data(), static_cast<qsizetype>(key.stem.size())) +
           (dominants ? QStringLiteral(" dom.MID") : QStringLiteral(" maior.MID"));
}

inline const std::string DiatonicHeader = "I||ii||iii|IV||V||vi||vii|I|";
inline const std::string DominantsHeader = "V / IV||V / V||V / vi|IV||V||V / ii||vii|I|";

inline Row ChordRowShown()
{
    Row row;
    for (int col = 0; col < harmony::HarmonicColCount; ++col)
        row[static_cast<std::size_t>(col)] = Form1->StringGrid1->GetCell(col, harmony::ChordRow);
    return row;
}

inline std::string HeaderShown()
{
    std::string header;
    for (int col = 0; col < harmony::HarmonicColCount; ++col)
        header += Form1->StringGrid1->GetCell(col, harmony::HeaderRow) + "|";
    return header;
}

inline Chord ChordShown()
{
    Chord chord;
    for (int col = 0; col < harmony::TransformationColCount; ++col)
        chord[static_cast<std::size_t>(col)] = Form1->StringGrid2->GetCell(col, 0);
    return chord;
}

inline void ClickTransformation(int item)
{
    QAbstractButton* button = Form1->RadioGroup1->Item(item);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(6, button->height() / 2));
}

// Selects the whole text of the key list and types over it.
inline void TypeKey(const QString& text)
{
    TComboBox* combo = Form1->ComboBox1;
    QTest::mouseClick(combo->lineEdit(), Qt::LeftButton);
    QTest::keyClick(combo, Qt::Key_A, Qt::ControlModifier);
    TypeText(combo, text);
}

// Waits for a condition by handling the pending events, without the fixed pauses
// of QTest's waits as long as the condition comes true at once.
template <class Condition> bool WaitUntil(Condition condition)
{
    for (int round = 0; round < 20 && !condition(); ++round)
        QCoreApplication::processEvents();
    return condition() || QTest::qWaitFor(condition);
}

// Drops the key list down with the mouse and clicks the item at position.
inline void PickKeyFromList(int position)
{
    TComboBox* combo = Form1->ComboBox1;
    QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 8, combo->height() / 2));
    QAbstractItemView* list = combo->view();
    QVERIFY(WaitUntil(
        [list] { return list->isVisible() && list->window()->windowHandle()->isExposed(); }));
    const QRect item = list->visualRect(list->model()->index(position, 0));
    QVERIFY(list->viewport()->rect().contains(item));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, item.center());
    QVERIFY(WaitUntil([list] { return !list->isVisible(); }));
}

// Makes the main window with its tool windows, as the program does, shows it and waits
// until it is active; Form1 is set.
inline bool ShowMainWindow(std::unique_ptr<TForm1>& form)
{
    form = std::make_unique<TForm1>();
    Form1 = form.get();
    new ui::ToolWindows(*form);
    form->show();
    return QTest::qWaitForWindowActive(form.get());
}

} // namespace testsupport

// Skips the test class where no sound server was started for it: the window opens its
// recordings through one.
#define TONIVEL_SKIP_WITHOUT_SOUND_SERVER()                                                        \
    do {                                                                                           \
        if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))                                           \
            QSKIP("PULSE_SERVER is not set: run through CTest, which starts a private sound "      \
                  "server");                                                                       \
    } while (false)

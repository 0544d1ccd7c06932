#pragma once

#include "controls/combo_box.h"
#include "controls/form.h"
#include "controls/label.h"
#include "controls/radio_group.h"
#include "controls/string_grid.h"

#include "harmony/chord_tones.h"
#include "harmony/notes.h"
#include "player/media_player.h"

#include <QPushButton>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class PracticeWindow;
class TStaffWindow;

// The main window: the key list, the chord grid with its two views, the
// seventh-chord transformations and the Play button of the key recordings.
class TForm1 : public TForm
{
public:
    TForm1();
    ~TForm1() override;

    // The controls, owned by the window.
    TStringGrid* StringGrid1;
    TComboBox* ComboBox1;
    player::TMediaPlayer* MediaPlayer1;
    TLabel* Label1;
    TLabel* Label2;
    TLabel* Label3;
    TLabel* Label4;
    TLabel* Label5;
    TLabel* Label6;
    TRadioGroup* RadioGroup1;
    TStringGrid* StringGrid2;
    // Opens the ear-training practice (Ctrl+T).
    QPushButton* Button1;
    // Opens the staff window (Ctrl+P).
    QPushButton* Button2;

    // Event handlers.
    void FormCreate();
    void ComboBox1Change();
    void StringGrid1Click();
    void RadioGroup1Click();
    void StringGrid2Click();
    // Opens the practice window, built on the first click, beside this one (see
    // ui::PlaceToolWindow).
    void Button1Click();
    // Opens the staff window, creating it the first time.
    void Button2Click();

    // Calls listener after each handler or event that changes what the window shows: a
    // key choice, a view flip, a transformation choice, a click on the seventh-chord grid,
    // a move of the chord grid's current cell, a chord mark set or cleared.
    void AddViewListener(std::function<void()> listener);
    // Calls the view's listeners (each through the application's error handling).
    void NotifyView() noexcept;

    // The staff window, once Button2 has opened it.
    TStaffWindow* StaffWindow() const { return staffWindow_.get(); }

    // The grids' context menus: hear the cell's chord alone, copy the grid.
    std::vector<TGridMenuItem> StringGrid1CellMenu(int col, int row);
    std::vector<TGridMenuItem> StringGrid2CellMenu(int col, int row);
    // Puts the grid's texts on the clipboard (Ctrl+C, "Copiar").
    void StringGrid1Copy();
    void StringGrid2Copy();
    // The recording playing has reached a chord (its marker's text) or has stopped
    // sounding (an empty text): marks the chord grid's cells that show that chord.
    void MediaPlayer1Marker(const QString& marker);
    // Marks the practice's answer as the chord sounding in a recording is marked, and
    // describes it as the answer: every cell of the chord row whose text is the name and,
    // given a function, whose header is the function ("I", "V / V"); and the
    // seventh-chord grid while its label is the function ("V7 / V"). An empty name clears
    // the mark. The mark goes with the next sound of this window (Play, "Ouvir") and with
    // a key change. No cell's text changes.
    void ShowAnswerChord(const QString& chordName, const QString& function = QString());
    // True for a chord-row column marked as the practice's answer (and not sounding).
    bool MarkedAsAnswer(int col) const;

    // The practice window, null until Button1 has first opened it.
    PracticeWindow* Practice() const { return practiceWindow_.get(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    // The chord grid, and both grids, in global pixels: what a tool window leaves in
    // sight.
    QRect ChordGridArea() const;
    QRect GridsArea() const;
    // Each filled chord cell's hint: its chord's name and tones, and whether it sounds.
    void ShowChordHints();
    // The seventh chord's tones and what the next click makes of it, on the label cell.
    void ShowSeventhChordHint();
    void MarkSoundingChord();
    void PlayChord(const harmony::ChordTones& chord);

    // The chord the recording is sounding, as its marker names it; empty when none.
    QString soundingChord_;

    std::vector<std::function<void()>> viewListeners_;
    std::unique_ptr<TStaffWindow> staffWindow_;
    // The practice's answer shown in the chord row, and the key it belongs to.
    // The window has been kept inside the screen with its window manager's frame.
    bool framedOnScreen_ = false;
    QString answerChord_;
    QString answerFunction_;
    std::vector<bool> answerMarks_;
    std::int32_t answerKey_ = harmony::NoKey;
    std::unique_ptr<PracticeWindow> practiceWindow_;
};

// The one main window, set while it exists.
extern TForm1* Form1;

// Shows the diatonic seventh chord of the selected transformation for the current
// key in StringGrid2; nothing without a key or without a transformation.
void ShowTransformationChord();

// Opens the recording of the current key and view in the media player.
void OpenKeyRecording();

#pragma once

#include "controls/combo_box.h"
#include "controls/form.h"
#include "controls/label.h"
#include "controls/radio_group.h"
#include "controls/string_grid.h"

#include "harmony/chord_tones.h"
#include "player/media_player.h"

#include <vector>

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

    // Event handlers.
    void FormCreate();
    void ComboBox1Change();
    void StringGrid1Click();
    void RadioGroup1Click();
    void StringGrid2Click();

    // The grids' context menus: hear the cell's chord alone, copy the grid.
    std::vector<TGridMenuItem> StringGrid1CellMenu(int col, int row);
    std::vector<TGridMenuItem> StringGrid2CellMenu(int col, int row);
    // Puts the grid's texts on the clipboard (Ctrl+C, "Copiar").
    void StringGrid1Copy();
    void StringGrid2Copy();
    // The recording playing has reached a chord (its marker's text) or has stopped
    // sounding (an empty text): marks the chord grid's cells that show that chord.
    void MediaPlayer1Marker(const QString& marker);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Each filled chord cell's hint: its chord's name and tones, and whether it sounds.
    void ShowChordHints();
    // The seventh chord's tones and what the next click makes of it, on the label cell.
    void ShowSeventhChordHint();
    void MarkSoundingChord();
    void PlayChord(const harmony::ChordTones& chord);

    // The chord the recording is sounding, as its marker names it; empty when none.
    QString soundingChord_;
};

// The one main window, set while it exists.
extern TForm1* Form1;

// Shows the diatonic seventh chord of the selected transformation for the current
// key in StringGrid2; nothing without a key or without a transformation.
void ShowTransformationChord();

// Opens the recording of the current key and view in the media player.
void OpenKeyRecording();

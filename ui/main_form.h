#pragma once

#include "controls/combo_box.h"
#include "controls/form.h"
#include "controls/label.h"
#include "controls/radio_group.h"
#include "controls/string_grid.h"

#include "audio/media_player.h"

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
    audio::TMediaPlayer* MediaPlayer1;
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
};

// The one main window, set while it exists.
extern TForm1* Form1;

// Shows the diatonic seventh chord of the selected transformation for the current
// key in StringGrid2; nothing without a key or without a transformation.
void ShowTransformationChord();

// Opens the recording of the current key and view in the media player.
void OpenKeyRecording();

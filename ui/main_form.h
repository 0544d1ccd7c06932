#pragma once

#include "controls/combo_box.h"
#include "controls/form.h"
#include "controls/label.h"
#include "controls/radio_group.h"
#include "controls/string_grid.h"

#include "audio/midi_engine.h"
#include "harmony/chord_tones.h"
#include "harmony/notes.h"
#include "player/media_player.h"
#include "ui/main_view.h"

#include <QPushButton>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

// The main window: the key list, the chord grid with its two views, the
// seventh-chord transformations and the Play button of the key recordings. What it
// shows is published as one value (Shown()); the tool windows are made elsewhere, and
// open from its two tool buttons.
class TForm1 : public TForm, public ui::MainWindowRequests
{
    Q_OBJECT

public:
    // The media player takes its engine from engineSource, by default the program's
    // shared engine with its audio driver.
    explicit TForm1(player::TMediaPlayer::EngineSource engineSource = &audio::MidiEngine::Shared);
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
    QPushButton* PracticeButton;
    // Opens the staff window (Ctrl+P).
    QPushButton* StaffButton;
    // Opens the four-part writing exercises (Ctrl+E).
    QPushButton* ExercisesButton;

    // Event handlers.
    void FormCreate();
    void ComboBox1Change();
    void StringGrid1Click();
    void RadioGroup1Click();
    void StringGrid2Click();
    // Shows the diatonic seventh chord of the selected transformation for the current
    // key in StringGrid2; nothing without a key or without a transformation.
    void ShowTransformationChord();
    // Opens the recording of the current key and view in the media player.
    void OpenKeyRecording();

    // What the window shows, published again after each handler or event that may
    // change it: a key choice, a view flip, a transformation choice, a click on the
    // seventh-chord grid, a move of the chord grid's current cell, a chord mark set or
    // cleared.
    const ui::PublishedView& Shown() const { return shown_; }
    // Derives the value from the window's state and publishes it (each reader's
    // handling through the application's error handling).
    void PublishView() noexcept;

    // The grids' context menus: hear the cell's chord alone, copy the grid.
    std::vector<TGridMenuItem> StringGrid1CellMenu(int col, int row);
    std::vector<TGridMenuItem> StringGrid2CellMenu(int col, int row);
    // Puts the grid's texts on the clipboard (Ctrl+C, "Copiar").
    void StringGrid1Copy();
    void StringGrid2Copy();
    // The recording playing has reached a chord (its marker's text) or has stopped
    // sounding (an empty text): marks the chord grid's cells that show that chord.
    void MediaPlayer1Marker(const QString& marker);

    // What the practice asks for. The answer's mark goes with the next sound of this
    // window (Play, "Ouvir") and with a key change; no cell's text changes.
    void ChooseKeyAt(int listPosition) override;
    unsigned PlayClip(std::vector<std::uint8_t> midiFileBytes) override;
    void StopClip(unsigned clip) override;
    const ui::ClipNews& Clips() const override { return clips_; }
    void ShowAnswerChord(const QString& chordName, const QString& function = QString()) override;
    void SwitchChordView() override;

signals:
    // Emitted first when the window closes, before its sound stops.
    void Closing();
    // Emitted first in the destructor: what works with this window goes before it.
    void Ending();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private:
    void MakeControls(player::TMediaPlayer::EngineSource engineSource);
    void MakeToolButtons();
    void SetTabOrder();
    void ConnectHandlers();
    // Each filled chord cell's hint: its chord's name and tones, and whether it sounds.
    void ShowChordHints();
    // The seventh chord's tones and what the next click makes of it, on the label cell.
    void ShowSeventhChordHint();
    void MarkSoundingChord();
    // Forgets the practice's answer; the marks follow at the next MarkSoundingChord.
    void ClearAnswer();
    void PlayChord(const harmony::ChordTones& chord);
    ui::MainView ViewShown() const;

    // The chord the recording is sounding, as its marker names it; empty when none.
    QString soundingChord_;
    // The window has been kept inside the screen with its window manager's frame.
    bool framedOnScreen_ = false;
    // The practice's answer shown in the chord row, its function, the chord-row columns
    // marked for it, and the key it belongs to.
    QString answerChord_;
    QString answerFunction_;
    std::vector<bool> answerMarks_;
    std::int32_t answerKey_ = harmony::NoKey;
    // The keys the practice chose whose recording could not be opened, told once each.
    std::set<std::int32_t> recordingFaultsTold_;
    ui::PublishedView shown_;
    ui::ClipNews clips_;
    // The context of the connections from the controls: it goes with this window's own
    // part, before Qt deletes the controls, so that nothing they report while they go
    // (hiding the window moves the focus) reaches a half-destroyed window.
    QObject handlers_;
};

// The one main window, set while it exists.
extern TForm1* Form1;

#pragma once

#include "harmony/harmonic_field.h"
#include "harmony/notes.h"
#include "player/media_player.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// What the main window shows, as the other windows read it. It is derived from the
// main window's own state (KeyIndex and the grids' cells) after each of its handlers.
struct MainView
{
    // A chord that the chord grid's row 1 shows.
    struct FieldChord
    {
        int column = 0;
        std::string degree;         // the header cell above it: "ii", "V / V"
        std::string name;           // the cell's text: "Mi Menor"
        std::vector<int> positions; // root, third, fifth, as NoteNames positions
        bool current = false;       // the grid's current cell
        bool marked = false;        // framed: sounding in a recording, or the practice's answer
        bool answer = false;        // framed as the practice's answer, not sounding

        bool operator==(const FieldChord&) const = default;
    };

    // The seventh chord that the seventh-chord grid shows.
    struct SeventhChord
    {
        int item = 0;               // the transformation, 0 to 3
        std::string name;           // the label cell's text: "ii7", "V7 / V"
        std::vector<int> positions; // root, third, fifth, seventh
        bool altered = false;       // the secondary-dominant form
        int changedTone = 0;        // the tone a click changes: 1 the third, 3 the seventh

        bool operator==(const SeventhChord&) const = default;
    };

    std::int32_t keyIndex = harmony::NoKey;
    std::string keyName; // "Ré Maior"; empty with no key chosen
    harmony::HarmonicView view = harmony::HarmonicView::Diatonic;
    // The chord row's chords, left to right; empty with no key chosen.
    std::vector<FieldChord> chords;
    int transformation = -1; // -1 with none selected
    std::optional<SeventhChord> seventh;

    bool KeyChosen() const { return harmony::IsKey(keyIndex); }
    // Whether a cell of the chord row names the chord.
    bool RowShows(std::string_view chordName) const;

    bool operator==(const MainView&) const = default;
};

// The main window's view, published: Changed is emitted after each change, once the
// handler that made it has ended.
class PublishedView : public QObject
{
    Q_OBJECT

public:
    const MainView& Value() const { return value_; }
    // Takes the new value; emits Changed when it differs from the one held.
    void Publish(MainView value);

signals:
    void Changed();

private:
    MainView value_;
};

// What the main window's player tells of the clips played through MainWindowRequests, on
// the user-interface thread: each clip's markers as its sound reaches them, and its end.
class ClipNews : public QObject
{
    Q_OBJECT

signals:
    void MarkerReached(unsigned clip, const QString& marker);
    void Ended(unsigned clip, player::TMediaPlayer::ClipEnd end);
};

// What the practice asks of the main window.
class MainWindowRequests
{
public:
    // Chooses the key at a position of the key list as the student would, the list's
    // own handler included (its error goes to the error box, once for each key: the
    // practice needs no recording, so a missing one is not told at every draw).
    virtual void ChooseKeyAt(int listPosition) = 0;
    // Plays a Standard MIDI File made in memory through the main window's player, as
    // "Ouvir" does; returns its number for StopClip and for the news of it.
    virtual unsigned PlayClip(std::vector<std::uint8_t> midiFileBytes) = 0;
    // Silences that clip if it is what the player sounded last.
    virtual void StopClip(unsigned clip) = 0;
    // The news of the clips played, as the player tells it.
    virtual const ClipNews& Clips() const = 0;
    // Marks the practice's answer as a chord sounding is marked, described as the
    // answer: the chord row's cells whose text is the chord's name and, given a
    // function, whose header is the function ("I", "V / V"); and the seventh-chord grid
    // while its label is the function ("V7 / V"). The mark lasts until the next sound of
    // the main window or a key change; an empty name clears it.
    virtual void ShowAnswerChord(const QString& chordName, const QString& function = QString()) = 0;
    // Flips the chord grid to its other view, as a click on it does.
    virtual void SwitchChordView() = 0;

protected:
    ~MainWindowRequests() = default;
};

} // namespace ui

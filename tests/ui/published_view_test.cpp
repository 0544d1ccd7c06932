// The tool windows against the main window's published view alone, with no main window
// and no sound: the staff draws what the view says, and the practice takes its key from
// it and asks for keys, sounds and marks through the main window's requests.

#include "support/field_spellings.h"
#include "support/practice_driver.h"

#include "harmony/chord_tones.h"
#include "harmony/notes.h"
#include "midi/midi_file.h"
#include "ui/main_view.h"
#include "ui/staff_painter.h"
#include "ui/staff_view.h"
#include "ui/staff_window.h"

#include <QSignalSpy>

#include <memory>
#include <string>
#include <vector>

using namespace testsupport;
using testdata::Key;
using testdata::KeySpelling;

namespace {

const KeySpelling& Re()
{
    return Key("Ré Maior - 2 Sustenidos");
}

// A key's row in a view as the main window shows it: the names from the textbook
// spellings, the tones and headers as the program has them (what the staff is given, not
// what is checked).
ui::MainView FieldView(const KeySpelling& key, bool dominants)
{
    const auto shown =
        dominants ? harmony::HarmonicView::SecondaryDominants : harmony::HarmonicView::Diatonic;
    ui::MainView view;
    view.keyIndex = key.keyIndex;
    view.keyName = std::string(key.scale[0]) + " Maior";
    const Row row = ChordRow(key, dominants);
    for (const harmony::HarmonicColumn& column : harmony::HarmonicColumns)
        view.chords.push_back(
            {.column = column.column,
             .degree = std::string(column.Header(shown)),
             .name = row[static_cast<std::size_t>(column.column)],
             .positions = harmony::HarmonicChord(key.keyIndex, column.column, shown)->positions,
             .current = false,
             .marked = false});
    return view;
}

// The diatonic row of Ré Maior, on ii.
ui::MainView ReView()
{
    ui::MainView view = FieldView(Re(), false);
    view.chords[1].current = true;
    return view;
}

// The main window's side of the practice, noted.
class NotedRequests final : public ui::MainWindowRequests
{
public:
    explicit NotedRequests(ui::PublishedView& shown) : shown_(shown) {}

    void ChooseKeyAt(int listPosition) override
    {
        chosen.push_back(listPosition);
        ui::MainView view;
        view.keyIndex = harmony::KeyTable[static_cast<std::size_t>(listPosition)].keyIndex;
        view.keyName = harmony::KeyName(view.keyIndex);
        shown_.Publish(view);
    }
    unsigned PlayClip(std::vector<std::uint8_t> midiFileBytes) override
    {
        clips.push_back(std::move(midiFileBytes));
        return static_cast<unsigned>(clips.size());
    }
    void StopClip(unsigned clip) override { stopped.push_back(clip); }
    const ui::ClipNews& Clips() const override { return news; }

    // Tells of the last clip what the player tells as the engine's position reaches each
    // of its file's markers.
    void SoundLastClip()
    {
        const auto clip = static_cast<unsigned>(clips.size());
        for (const midi::MidiMarker& marker : midi::CheckMidi(clips.back()).markers)
            emit news.MarkerReached(clip, QString::fromStdString(marker.text));
    }
    void ShowAnswerChord(const QString& chordName, const QString&) override
    {
        marks.push_back(chordName);
    }
    void SwitchChordView() override { ++switches; }

    std::vector<int> chosen;
    std::vector<std::vector<std::uint8_t>> clips;
    std::vector<unsigned> stopped;
    std::vector<QString> marks;
    int switches = 0;
    ui::ClipNews news;

private:
    ui::PublishedView& shown_;
};

} // namespace

class PublishedViewTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ErrorBoxAnswerer> errors_;

private slots:
    void init()
    {
        harmony::FillNoteNames();
        errors_ = std::make_unique<ErrorBoxAnswerer>();
    }

    void cleanup()
    {
        for (const ShownBox& box : errors_->Boxes())
            qWarning("error box: %s", qPrintable(box.text));
        QCOMPARE(errors_->Boxes().size(), std::size_t(0));
        errors_.reset();
        harmony::ReleaseNoteNames();
    }

    void changedIsEmittedOnlyForADifferentValue()
    {
        ui::PublishedView shown;
        QSignalSpy changed(&shown, &ui::PublishedView::Changed);
        shown.Publish(ReView());
        shown.Publish(ReView());
        QCOMPARE(changed.count(), 1);
        ui::MainView marked = ReView();
        marked.chords[1].marked = true;
        shown.Publish(marked);
        QCOMPARE(changed.count(), 2);
        shown.Publish({});
        QCOMPARE(changed.count(), 3);
        QVERIFY(!shown.Value().KeyChosen());
    }

    void theStaffDrawsWhatTheViewSays()
    {
        ui::PublishedView shown;
        StaffWindow window(shown);
        QCOMPARE(window.windowTitle(), QStringLiteral("Partitura"));
        QVERIFY(!window.ExportButton->isEnabled());

        shown.Publish(ReView());
        QCOMPARE(window.windowTitle(), QStringLiteral("Partitura - Ré Maior"));
        QVERIFY(window.ExportButton->isEnabled());
        const notation::StaffInput& input = window.Staff->Input();
        QCOMPARE(input.keyIndex, Re().keyIndex);
        QCOMPARE(input.chords.size(), std::size_t(8));
        QCOMPARE(input.chords[1].name, std::string("Mi Menor"));
        QCOMPARE(input.chords[1].degree, std::string("ii"));
        QVERIFY(input.chords[1].current);
        QVERIFY(!input.chords[0].current);
    }

    // The staff writes both fields as they climb from I to the upper I, in every key, as
    // a teacher writes them: the upper tones on the treble staff, the roots on the bass
    // staff.
    void theStaffWritesTheFieldClimbing()
    {
        ui::PublishedView shown;
        StaffWindow window(shown);
        for (const KeySpelling& key : testdata::Keys)
            for (bool dominants : {false, true}) {
                shown.Publish(FieldView(key, dominants));
                const notation::GrandStaff& staff = window.Staff->Layout();
                QCOMPARE(staff.chords.size(), UsedColumns.size());
                for (std::size_t c = 0; c < staff.chords.size(); ++c) {
                    const ClimbingChord expected =
                        ClimbingFieldChord(key.listText, static_cast<int>(c),
                                           ChordRowTones(key, dominants, UsedColumns[c]));
                    std::vector<Written> treble;
                    for (const notation::PlacedNote& note : staff.chords[c].notes) {
                        const Written written{note.written.letter, note.written.alter,
                                              note.written.octave};
                        if (note.clef == notation::Clef::Bass)
                            QVERIFY2(written == expected.bass, key.listText.data());
                        else
                            treble.push_back(written);
                    }
                    QVERIFY2(treble == expected.treble,
                             qPrintable(QStringLiteral("%1%2, chord %3")
                                            .arg(QString::fromUtf8(key.listText.data()),
                                                 dominants ? QStringLiteral(", dom") : QString())
                                            .arg(c)));
                }
            }
    }

    // The band behind a chord, filled when it is current and framed when it sounds, holds
    // all its notes' ink with room for the frame (three tenths of a space) and more: the
    // field's upper chords too, up to two ledger lines over the treble staff.
    void theBandHoldsItsChordsInk()
    {
        ui::PublishedView shown;
        StaffWindow window(shown);
        for (const char* keyText :
             {"Sol Maior - 1 Sustenido", "Dó # Maior - 7 Sustenidos", "Lá b Maior - 4 Bemóis"})
            for (bool dominants : {false, true}) {
                shown.Publish(FieldView(Key(keyText), dominants));
                const notation::GrandStaff& staff = window.Staff->Layout();
                for (std::size_t c = 0; c < staff.chords.size(); ++c) {
                    const QRectF band = ui::ChordBand(staff, staff.chords[c]);
                    const QRectF inside = band.adjusted(0.4, 0.4, -0.4, -0.4);
                    const auto holds = [&](double left, double top, double right, double bottom) {
                        return inside.left() <= left && inside.top() <= top &&
                               inside.right() >= right && inside.bottom() >= bottom;
                    };
                    for (const notation::PlacedGlyph& glyph : staff.glyphs) {
                        if (glyph.chord != static_cast<int>(c))
                            continue;
                        const auto& m = notation::MetricsOf(glyph.glyph);
                        QVERIFY2(holds(glyph.x + m.left, glyph.y - m.top, glyph.x + m.right,
                                       glyph.y - m.bottom),
                                 keyText);
                    }
                    for (const notation::PlacedLine& line : staff.lines)
                        if (line.chord == static_cast<int>(c))
                            QVERIFY2(holds(line.x1, line.y1 - line.thickness / 2, line.x2,
                                           line.y2 + line.thickness / 2),
                                     keyText);
                }
            }
    }

    // Drawn at random, the key is chosen through the main window, and the question is
    // asked in the key the view then shows; the answer is marked through it, and the
    // result says whether the view shows that chord.
    void thePracticeAsksThroughTheMainWindowAndReadsItsView()
    {
        ui::PublishedView shown;
        NotedRequests main(shown);
        PracticeWindow window(shown, main, 7);
        window.RandomKeyBox->setChecked(true);
        window.NewQuestion();
        QCOMPARE(main.chosen.size(), std::size_t(1));
        const practice::Question& question = *window.Session().Current();
        QCOMPARE(question.keyIndex, shown.Value().keyIndex);
        QCOMPARE(main.clips.size(), std::size_t(1));
        QVERIFY(main.clips[0].size() > 4 &&
                std::string(main.clips[0].begin(), main.clips[0].begin() + 4) == "MThd");

        // The view shows the question's key but not its chord row (the first level asks
        // triads): the result says so.
        const std::string asked = AskedAnswer(&window);
        // The answers open once the cadence has sounded and the asked chord begins, as the
        // player says.
        QVERIFY(!window.AnswerButtons.front()->isEnabled());
        main.SoundLastClip();
        QVERIFY(window.AnswerButtons.front()->isEnabled());
        window.AnswerWith(question.answer);
        QCOMPARE(main.marks.back(), QString::fromStdString(question.chord.name));
        const KeySpelling& key =
            Key(std::string(harmony::KeyTable[static_cast<std::size_t>(main.chosen[0])].listText));
        QCOMPARE(window.ResultLine->text().toStdString(), TriadResult(key, asked, asked, false));

        window.close();
        QTRY_COMPARE(main.stopped, (std::vector<unsigned>{1}));
    }
};

TONIVEL_QTEST_MAIN(PublishedViewTest)
#include "published_view_test.moc"

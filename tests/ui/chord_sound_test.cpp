// The window with the real engine on the private sound server's null sink: a chord
// heard alone from the context menu, and the chord sounding marked while a recording
// plays.

#include "support/main_form_driver.h"
#include "support/sink_monitor.h"

#include "harmony/notes.h"
#include "midi/midi_file.h"

#include <QMenu>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

using namespace testsupport;
using State = player::TMediaPlayer::State;

namespace {

std::vector<int> MarkedColumns()
{
    std::vector<int> columns;
    for (int col = 0; col < 13; ++col)
        if (Form1->StringGrid1->CellMarked(col, 1))
            columns.push_back(col);
    return columns;
}

// The columns of a key's chord row that show a chord name.
std::vector<int> ColumnsNamed(const KeySpelling& key, bool dominants, const std::string& name)
{
    const Row row = ChordRow(key, dominants);
    std::vector<int> columns;
    for (int col = 0; col < 13; ++col)
        if (!name.empty() && row[static_cast<std::size_t>(col)] == name)
            columns.push_back(col);
    return columns;
}

// What the window shows each time the player reports a marker.
struct Seen
{
    QString marker;
    std::vector<int> marked;
    bool describedAsSounding; // every marked cell's description ends in " (tocando)"
    std::chrono::steady_clock::time_point when{};
    bool operator==(const Seen& other) const
    {
        return marker == other.marker && marked == other.marked &&
               describedAsSounding == other.describedAsSounding;
    }
};

} // namespace

class ChordSoundTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SinkMonitor> monitor_;
    std::unique_ptr<TForm1> form_;
    std::unique_ptr<ErrorBoxAnswerer> errors_;
    std::vector<Seen> seen_;

    void Play()
    {
        QTest::mouseClick(form_->MediaPlayer1->PlayButton(), Qt::LeftButton);
        QCOMPARE(form_->MediaPlayer1->Mode(), State::Playing);
    }

    void WaitForMarks(std::size_t count)
    {
        QVERIFY2(QTest::qWaitFor([&] { return seen_.size() >= count; }, 15000),
                 qPrintable(QStringLiteral("%1 markers seen").arg(seen_.size())));
    }

    void ExpectNothingMarked()
    {
        QCOMPARE(MarkedColumns(), std::vector<int>{});
        for (int col = 0; col < 13; ++col)
            QVERIFY(!QString::fromStdString(form_->StringGrid1->CellHint(col, 1))
                         .endsWith(QStringLiteral("(tocando)")));
    }

private slots:
    void initTestCase()
    {
        TONIVEL_SKIP_WITHOUT_SOUND_SERVER();
        monitor_ = SinkMonitor::OfOwnSink();
        QVERIFY2(monitor_->Start(), "no null sink to listen to, or parec records nothing");
    }

    void cleanupTestCase() { monitor_.reset(); }

    void init()
    {
        QVERIFY(QDir::setCurrent(QStringLiteral(TONIVEL_PROGRAM_DIR)));
        errors_ = std::make_unique<ErrorBoxAnswerer>();
        QVERIFY(ShowMainWindow(form_));
        seen_.clear();
        // Notes what the grid shows each time the player reports, after the window has
        // handled it (its connection was made first).
        connect(form_->MediaPlayer1, &player::TMediaPlayer::MarkerReached, this,
                [this](const QString& text) {
                    bool sounding = true;
                    for (int col : MarkedColumns())
                        sounding =
                            sounding && QString::fromStdString(Form1->StringGrid1->CellHint(col, 1))
                                            .endsWith(QStringLiteral(" (tocando)"));
                    seen_.push_back(
                        {text, MarkedColumns(), sounding, std::chrono::steady_clock::now()});
                });
    }

    void cleanup()
    {
        form_.reset();
        QCOMPARE(errors_->Boxes().size(), std::size_t(0));
        errors_.reset();
    }

    // "Ouvir" during a recording: the recording stops, left open and rewound; the
    // chord sounds and is silent within three seconds; nothing shown changes.
    void hearingAChordStopsTheRecordingAndSoundsItAlone()
    {
        TypeKey(QStringLiteral("Ré"));
        ClickTransformation(1);
        Play();
        const std::int64_t played = monitor_->Frames();
        QVERIFY2(monitor_->WaitForSound(played, 10000) >= 0, "the recording is not heard");
        QTRY_VERIFY(!seen_.empty()); // a chord is marked

        const std::string header = HeaderShown();
        const Row row = ChordRowShown();
        const Chord chord = ChordShown();
        ClickCell(form_->StringGrid1, 4, 1, Qt::RightButton);
        QTRY_VERIFY(form_->StringGrid1->OpenMenu() &&
                    form_->StringGrid1->OpenMenu()->windowHandle()->isExposed());
        QMenu* menu = form_->StringGrid1->OpenMenu();
        QAction* hear = menu->actions()[0];
        QCOMPARE(hear->text(), QStringLiteral("&Ouvir Fá # Menor"));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(hear).center());
        const std::int64_t chosen = monitor_->Frames();

        QCOMPARE(form_->MediaPlayer1->Mode(), State::Open);
        QVERIFY(form_->MediaPlayer1->PlayButton()->isEnabled());
        QCOMPARE(form_->MediaPlayer1->FileName, QStringLiteral("re maior.MID"));
        QCOMPARE(seen_.back().marker, QString());
        ExpectNothingMarked();

        // The clip is heard after what was on its way from the recording, then silence:
        // the clip lasts two seconds, and its last notes die away within one and a half
        // more, where the recording would still sound for many seconds.
        const std::int64_t heard = monitor_->WaitForSound(chosen + SinkMonitor::Rate / 2, 5000);
        QVERIFY2(heard >= 0, "the chord is not heard");
        QVERIFY(monitor_->WaitForFrames(heard + SinkMonitor::Rate * 5));
        const std::int64_t lastSound = monitor_->LastSound(chosen);
        qInfo("sound until %d ms after choosing \"Ouvir\", %d ms after the chord was first heard",
              static_cast<int>((lastSound - chosen) * 1000 / SinkMonitor::Rate),
              static_cast<int>((lastSound - heard) * 1000 / SinkMonitor::Rate));
        QVERIFY2(lastSound < heard + SinkMonitor::Rate * 7 / 2,
                 qPrintable(QStringLiteral("sounding %1 ms after the chord was first heard")
                                .arg((lastSound - heard) * 1000 / SinkMonitor::Rate)));

        QCOMPARE(HeaderShown(), header);
        QCOMPARE(ChordRowShown(), row);
        QCOMPARE(ChordShown(), chord);
        QCOMPARE(CurrentCell(form_->StringGrid1), QPoint(0, 1));
        QCOMPARE(CurrentCell(form_->StringGrid2), QPoint(1, 0));
        QCOMPARE(harmony::KeyIndex, Key("Ré Maior - 2 Sustenidos").keyIndex);

        // Play starts the recording again from its beginning: its first chord is marked.
        seen_.clear();
        Play();
        WaitForMarks(1);
        QCOMPARE(seen_.front().marker, QStringLiteral("Ré Maior"));
    }

    // "Ouvir" on the seventh-chord grid plays the form showing without touching it; from
    // the keyboard, the Menu key then Enter hears it.
    void hearingTheSeventhChordKeepsItsForm()
    {
        TypeKey(QStringLiteral("Dó M"));
        ClickTransformation(3);
        ClickCell(form_->StringGrid2, 1, 0);
        const Chord altered = ChordShown();
        form_->StringGrid2->setFocus();
        QTest::keyClick(form_->StringGrid2, Qt::Key_Menu);
        QTRY_VERIFY(form_->StringGrid2->OpenMenu() &&
                    form_->StringGrid2->OpenMenu()->windowHandle()->isExposed());
        QMenu* menu = form_->StringGrid2->OpenMenu();
        QCOMPARE(menu->actions()[0]->text(), QStringLiteral("&Ouvir V7 / ii"));
        const std::int64_t chosen = monitor_->Frames();
        QTest::keyClick(menu, Qt::Key_Return);
        QVERIFY2(monitor_->WaitForSound(chosen, 5000) >= 0, "the chord is not heard");
        QCOMPARE(ChordShown(), altered);
        QCOMPARE(form_->MediaPlayer1->Mode(), State::Open);
    }

    // A whole recording: each chord marked in turn on every cell that shows it, said
    // to be sounding, and nothing marked at the end.
    void marksFollowTheRecordingToItsEnd()
    {
        const KeySpelling& key = Key("Dó Maior - Nenhuma Alteração");
        TypeKey(QStringLiteral("Dó M"));
        Play();
        QVERIFY(QTest::qWaitFor([&] { return form_->MediaPlayer1->Mode() == State::Open; }, 30000));
        std::vector<Seen> expected;
        for (const std::string& name : RecordedChordNames(key, false))
            expected.push_back(
                {QString::fromStdString(name), ColumnsNamed(key, false, name), true});
        expected.push_back({QString(), {}, true});
        QCOMPARE(seen_, expected);
        ExpectNothingMarked();

        // How late each mark follows its marker's time in the file.
        const auto markers = midi::LoadMidiFile("do maior.MID").summary.markers;
        const auto play = form_->MediaPlayer1->Engine()->LastPlayback().play;
        std::vector<double> lateMs;
        for (std::size_t i = 0; i < markers.size(); ++i)
            lateMs.push_back(
                std::chrono::duration<double, std::milli>(seen_[i].when - play).count() -
                markers[i].seconds * 1000);
        std::sort(lateMs.begin(), lateMs.end());
        qInfo("marker time to cell marked: median %.1f ms, maximum %.1f ms",
              lateMs[lateMs.size() / 2], lateMs.back());
    }

    // The resolutions name chords the secondary-dominant row does not show: nothing is
    // marked for them. A key change clears the marks.
    void marksClearOnAKeyChange()
    {
        const KeySpelling& key = Key("Sol Maior - 1 Sustenido");
        TypeKey(QStringLiteral("Sol M"));
        ClickCell(form_->StringGrid1, 0, 1);
        Play();
        WaitForMarks(2);
        QCOMPARE(seen_[0], (Seen{"Sol Maior", {0, 12}, true}));
        QCOMPARE(seen_[1], (Seen{"Lá Maior", {2}, true}));
        QCOMPARE(ColumnsNamed(key, true, "Si Menor"), std::vector<int>{}); // a resolution

        TypeKey(QStringLiteral("Fá M"));
        ExpectNothingMarked();
        QCOMPARE(seen_.back().marker, QString());
        QCOMPARE(form_->MediaPlayer1->Mode(), State::Open);
    }

    // Closing the window stops the sound and clears the marks.
    void marksClearOnClosing()
    {
        TypeKey(QStringLiteral("Mi b"));
        Play();
        WaitForMarks(1);
        QCOMPARE(MarkedColumns(), (std::vector<int>{0, 12}));
        form_->close();
        ExpectNothingMarked();
        QVERIFY(!form_->MediaPlayer1->Engine()->Playing());
    }
};

TONIVEL_QTEST_MAIN(ChordSoundTest)
#include "chord_sound_test.moc"

// The tool windows against the main window's published view alone, with no main window
// and no sound: the staff draws what the view says, and the practice takes its key from
// it and asks for keys, sounds and marks through the main window's requests.

#include "support/practice_driver.h"

#include "harmony/chord_tones.h"
#include "harmony/notes.h"
#include "ui/main_view.h"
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

// The diatonic row of Ré Maior as the main window shows it: the names from the textbook
// spellings, the tones as the program voices them (what the staff is given, not what is
// checked).
ui::MainView ReView()
{
    ui::MainView view;
    view.keyIndex = Re().keyIndex;
    view.keyName = "Ré Maior";
    const Row row = ChordRow(Re(), false);
    const std::vector<std::string> degrees{"I", "ii", "iii", "IV", "V", "vi", "vii", "I"};
    for (std::size_t i = 0; i < UsedColumns.size(); ++i) {
        const int column = UsedColumns[i];
        view.chords.push_back({.column = column,
                               .degree = degrees[i],
                               .name = row[static_cast<std::size_t>(column)],
                               .positions = harmony::HarmonicChord(Re().keyIndex, column,
                                                                   harmony::HarmonicView::Diatonic)
                                                ->positions,
                               .current = column == 2,
                               .marked = false});
    }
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
    // The fake's clips are heard from the moment they are played.
    bool ClipSounding(unsigned clip) const override { return clip == clips.size(); }
    bool ClipFailed(unsigned) const override { return false; }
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
        // The answers open once the cadence has sounded and the asked chord begins.
        QTRY_VERIFY_WITH_TIMEOUT(window.AnswerButtons.front()->isEnabled(), 20000);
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

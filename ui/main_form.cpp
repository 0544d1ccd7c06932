/*
 * Builds the main window and keeps its grids, marks, hints and published view in step with the
 * chosen key. The handlers change the shared state in harmony and write the grids; each text
 * change in a grid then recomputes marks and hints through MarkSoundingChord. Chord markers from
 * the media player and answers from the practice come in by the same method. When a handler ends,
 * ViewNotice publishes a fresh ui::MainView, read back from the controls rather than kept beside
 * them. The current key, harmony::KeyIndex, lives outside the window, so a key must be chosen
 * there before the grids are filled or the recording opened.
 */
#include "ui/main_form.h"

#include "controls/application.h"
#include "controls/text.h"
#include "harmony/grid_text.h"
#include "harmony/harmonic_field.h"
#include "harmony/notes.h"
#include "harmony/transformations.h"
#include "recordings/key_recording.h"
#include "recordings/recording_names.h"
#include "ui/version.h"
#include "ui/window_places.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include <exception>

namespace {

// Publishes the window's view when a handler ends, also when an error ends it.
class ViewNotice
{
public:
    explicit ViewNotice(TForm1& form) : form_(form) {}
    ViewNotice(const ViewNotice&) = delete;
    ViewNotice& operator=(const ViewNotice&) = delete;
    // The handlers declare their notice as the first local, so it is destroyed last and publishes
    // the state they leave behind. It may run while an exception unwinds, when a second exception
    // leaving the destructor would terminate the program; PublishView is noexcept for that reason.
    ~ViewNotice() { form_.PublishView(); }

private:
    TForm1& form_;
};

} // namespace

TForm1* Form1 = nullptr;

// The order matters. The controls must exist before the tab order and the connections use them,
// and the first texts and current cells are set before ConnectHandlers, so setting them runs no
// handler. DoCreate comes last, once FormCreate is connected to Created.
TForm1::TForm1(player::TMediaPlayer::EngineSource engineSource)
{
    SetCaption("Tonivel - Versão " + std::string(ui::Version));
    SetBounds(188, 107, 981, 277);
    ui::KeepOnScreen(*this);
    MakeControls(std::move(engineSource));
    MakeToolButtons();
    SetTabOrder();
    ConnectHandlers();
    DoCreate();
}

TForm1::~TForm1()
{
    emit Ending();
    // Undoes FillNoteNames from FormCreate, after Ending, so that whatever works with this window
    // has gone before the names do.
    harmony::ReleaseNoteNames();
    // The pointer is cleared just when it refers to this window; destroying another instance
    // leaves it as it is.
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::MakeControls(player::TMediaPlayer::EngineSource engineSource)
{
    StringGrid1 = new TStringGrid(this, {.colCount = harmony::HarmonicColCount,
                                         .rowCount = harmony::HarmonicRowCount,
                                         .fixedCols = 0,
                                         .fixedRows = 1,
                                         .colWidth = 73});
    StringGrid1->setGeometry(8, 160, 965, 53);
    StringGrid1->setAccessibleName(QStringLiteral("Campo harmônico"));
    // Column first, then row: row 0 is the fixed header, so row 1 is the first the current cell
    // can take. The small grid below has a fixed column instead, and starts at column 1, row 0.
    StringGrid1->SetCurrentCell(0, 1);

    ComboBox1 = new TComboBox(this);
    ComboBox1->setGeometry(72, 16, 185, 21);
    ComboBox1->setAccessibleName(QStringLiteral("Tonalidade"));
    for (const harmony::KeyEntry& key : harmony::KeyTable)
        ComboBox1->AddItem(key.listText);
    ComboBox1->SetText("Armadura");

    MediaPlayer1 = new player::TMediaPlayer(std::move(engineSource), this);
    MediaPlayer1->setGeometry(280, 8, 29, 30);

    Label1 = new TLabel(this, 712, 232,
                        "Tonivel " + std::string(ui::Version) + " - projeto Tonivel, " +
                            std::string(ui::ReleaseMonth));
    Label2 = new TLabel(this, 88, 56, "Escolha o campo harmônico");
    Label3 = new TLabel(this, 88, 80, "Aperte o play");
    Label4 = new TLabel(this, 88, 104, "Clique em um retângulo branco");
    Label5 = new TLabel(this, 808, 40, "Software didático e livre");
    Label6 = new TLabel(this, 720, 256, "Comentários e sugestões: nas issues do projeto");

    RadioGroup1 = new TRadioGroup(this, "Transformações");
    RadioGroup1->setGeometry(328, 16, 473, 129);
    for (const harmony::Transformation& transformation : harmony::Transformations)
        RadioGroup1->AddItem(transformation.itemText);

    // This grid lies inside the radio group's rectangle (x 456 to 785 within 328 to 801, y 64 to
    // 92 within 16 to 145) but is its sibling, not its child. Qt stacks later siblings above
    // earlier ones, so it has to be made after RadioGroup1 to be seen and clicked.
    StringGrid2 = new TStringGrid(this, {.colCount = harmony::TransformationColCount,
                                         .rowCount = harmony::TransformationRowCount,
                                         .fixedCols = 1,
                                         .fixedRows = 0,
                                         .colWidth = 64});
    StringGrid2->setGeometry(456, 64, 329, 28);
    StringGrid2->setAccessibleName(QStringLiteral("Acorde de sétima"));
    StringGrid2->SetCurrentCell(1, 0);
}

void TForm1::MakeToolButtons()
{
    PracticeButton = new QPushButton(QStringLiteral("Treino de ouvido"), this);
    PracticeButton->setGeometry(816, 64, 150, 25);
    PracticeButton->setAccessibleName(PracticeButton->text());
    PracticeButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    PracticeButton->setToolTip(QStringLiteral("Abrir o treino de ouvido (Ctrl+T)"));
    PracticeButton->setAutoDefault(false);

    StaffButton = new QPushButton(QStringLiteral("Partitura"), this);
    StaffButton->setGeometry(816, 96, 150, 25);
    StaffButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    StaffButton->setToolTip(QStringLiteral("Abrir a partitura (Ctrl+P)"));
    StaffButton->setAccessibleName(QStringLiteral("Partitura"));
    StaffButton->setAccessibleDescription(
        QStringLiteral("Abre a tonalidade na pauta, com a folha para exportar ou imprimir "
                       "(Ctrl+P)"));
    StaffButton->setAutoDefault(false);

    // Beside the staff's button, under it, in the slot's right half.
    ExercisesButton = new QPushButton(QStringLiteral("4 vozes"), this);
    // 893 + 73 = 966, the same right edge as the two buttons above (816 + 150). Moving or widening
    // one of them means recomputing this.
    ExercisesButton->setGeometry(893, 128, 73, 25);
    ExercisesButton->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    ExercisesButton->setToolTip(QStringLiteral("Exercícios a quatro vozes (Ctrl+E)"));
    ExercisesButton->setAccessibleName(QStringLiteral("Exercícios a quatro vozes"));
    ExercisesButton->setAccessibleDescription(
        QStringLiteral("Abre os exercícios de harmonia a quatro vozes, que o programa corrige "
                       "(Ctrl+E)"));
    ExercisesButton->setAutoDefault(false);
}

// The chord grid, the key list, Play, the transformations, the small grid, the
// practice's and the staff's buttons.
void TForm1::SetTabOrder()
{
    setTabOrder(StringGrid1, ComboBox1);
    setTabOrder(ComboBox1, MediaPlayer1);
    // Each call places one widget right after another, so the chain must be built from front to
    // back. The transformations are separate widgets; previous carries the end of the chain
    // through them, and with no items it would still link Play to the small grid.
    QWidget* previous = MediaPlayer1;
    for (int i = 0; i < RadioGroup1->ItemCount(); ++i) {
        setTabOrder(previous, RadioGroup1->Item(i));
        previous = RadioGroup1->Item(i);
    }
    setTabOrder(previous, StringGrid2);
    setTabOrder(StringGrid2, PracticeButton);
    setTabOrder(PracticeButton, StaffButton);
    setTabOrder(StaffButton, ExercisesButton);
    StringGrid1->setFocus();
}

// Each handler runs through the application's error handling, so that no exception
// unwinds through Qt's signal delivery.
void TForm1::ConnectHandlers()
{
    // handlers_ is the last member declared and so the first destroyed: these connections are cut
    // while the strings, marks and published view that the handlers use still exist. A member
    // added after it would be gone before the cut.
    const QObject* context = &handlers_;
    connect(this, &TForm::Created, context, Handler(this, &TForm1::FormCreate));
    connect(StringGrid1, &TStringGrid::Clicked, context, Handler(this, &TForm1::StringGrid1Click));
    connect(ComboBox1, &TComboBox::Changed, context, Handler(this, &TForm1::ComboBox1Change));
    connect(RadioGroup1, &TRadioGroup::Clicked, context, Handler(this, &TForm1::RadioGroup1Click));
    connect(StringGrid2, &TStringGrid::Clicked, context, Handler(this, &TForm1::StringGrid2Click));
    connect(StringGrid1, &QTableWidget::currentCellChanged, context, [this] { PublishView(); });
    // Within the handler that writes the cell, as part of it.
    connect(StringGrid1, &TStringGrid::CellTextChanged, context, [this] {
        MarkSoundingChord();
        ShowSeventhChordHint(); // the key may have changed under the seventh chord
    });
    connect(StringGrid2, &TStringGrid::CellTextChanged, context, [this] {
        MarkSoundingChord(); // the answer's mark follows the seventh chord shown
        ShowSeventhChordHint();
    });
    connect(StringGrid1, &TStringGrid::CellMenuAsked, context,
            [this](int col, int row, std::vector<TGridMenuItem>& items) {
                // The grid passes its vector by reference and reads it after the signal, so the
                // connection has to stay a direct one. The assignment happens once the menu is
                // complete: an error while building it leaves items as the grid passed them.
                Application->Dispatch([&] { items = StringGrid1CellMenu(col, row); });
            });
    connect(StringGrid2, &TStringGrid::CellMenuAsked, context,
            [this](int col, int row, std::vector<TGridMenuItem>& items) {
                Application->Dispatch([&] { items = StringGrid2CellMenu(col, row); });
            });
    connect(StringGrid1, &TStringGrid::CopyAsked, context, Handler(this, &TForm1::StringGrid1Copy));
    connect(StringGrid2, &TStringGrid::CopyAsked, context, Handler(this, &TForm1::StringGrid2Copy));
    connect(MediaPlayer1, &player::TMediaPlayer::MarkerReached, context,
            [this](const QString& marker) {
                Application->Dispatch([&] { MediaPlayer1Marker(marker); });
            });
    // Passed on to the practice, whose sounds they are.
    connect(MediaPlayer1, &player::TMediaPlayer::ClipMarkerReached, &clips_,
            &ui::ClipNews::MarkerReached);
    connect(MediaPlayer1, &player::TMediaPlayer::ClipEnded, &clips_, &ui::ClipNews::Ended);
}

void TForm1::FormCreate()
{
    const ViewNotice notice(*this);
    harmony::WriteFirstHeader(*StringGrid1);
    harmony::FillNoteNames();
    harmony::ResetKey();
}

void TForm1::ComboBox1Change()
{
    const ViewNotice notice(*this);
    // Each step reads what an earlier one left: the row is filled for the key chosen here, and
    // OpenKeyRecording takes the view from the grid and the key from harmony::KeyIndex.
    harmony::ChooseKey(ComboBox1->ItemIndex());
    harmony::FillHarmonicRow(*StringGrid1);
    OpenKeyRecording();
    ShowTransformationChord();
}

void TForm1::StringGrid1Click()
{
    const ViewNotice notice(*this);
    harmony::ToggleHarmonicView(*StringGrid1);
    // The recording's file name depends on the view as well as on the key, so a flip has to open
    // the other file.
    OpenKeyRecording();
}

void TForm1::RadioGroup1Click()
{
    const ViewNotice notice(*this);
    ShowTransformationChord();
}

void TForm1::StringGrid2Click()
{
    const ViewNotice notice(*this);
    harmony::ToggleTransformation(*StringGrid2, RadioGroup1->ItemIndex());
}

void TForm1::PublishView() noexcept
{
    Application->Dispatch([this] { shown_.Publish(ViewShown()); });
}

// The row is ignored: the menu is about the column's chord, wherever in the column it was asked
// for. The chord is copied into the action, so "Ouvir" plays the one named in the menu even if the
// grid changes while the menu is open. With no chord the item stays in place, disabled and without
// an action.
std::vector<TGridMenuItem> TForm1::StringGrid1CellMenu(int col, int)
{
    const bool filled = !StringGrid1->GetCell(col, harmony::ChordRow).empty();
    const auto chord = filled ? harmony::HarmonicChordShowing(*StringGrid1, col) : std::nullopt;
    std::vector<TGridMenuItem> items;
    if (chord)
        items.push_back({"&Ouvir " + chord->name, [this, chord = *chord] { PlayChord(chord); }});
    else
        items.push_back({"&Ouvir", nullptr, false});
    items.push_back({"&Copiar", [this] { StringGrid1Copy(); }, true, QKeySequence::Copy});
    return items;
}

std::vector<TGridMenuItem> TForm1::StringGrid2CellMenu(int, int)
{
    const auto shown = harmony::SeventhChordShowing(*StringGrid2, RadioGroup1->ItemIndex());
    std::vector<TGridMenuItem> items;
    if (shown)
        items.push_back(
            {"&Ouvir " + shown->chord.name, [this, chord = shown->chord] { PlayChord(chord); }});
    else
        items.push_back({"&Ouvir", nullptr, false});
    items.push_back({"&Copiar", [this] { StringGrid2Copy(); },
                     !harmony::SeventhChordText(*StringGrid2, RadioGroup1->ItemIndex()).empty(),
                     QKeySequence::Copy});
    return items;
}

void TForm1::StringGrid1Copy()
{
    QGuiApplication::clipboard()->setText(ToQString(harmony::HarmonicFieldText(*StringGrid1)));
}

void TForm1::StringGrid2Copy()
{
    const std::string text = harmony::SeventhChordText(*StringGrid2, RadioGroup1->ItemIndex());
    // With no seventh chord shown the clipboard keeps what it had. The menu disables "Copiar" by
    // the same test, but Ctrl+C reaches this method without the menu.
    if (!text.empty())
        QGuiApplication::clipboard()->setText(ToQString(text));
}

void TForm1::MediaPlayer1Marker(const QString& marker)
{
    soundingChord_ = marker;
    // An empty marker means that the sound stopped, which is no reason to drop the practice's
    // answer; a chord starting to sound is.
    if (!marker.isEmpty())
        ClearAnswer(); // the recording sounds now
    MarkSoundingChord();
}

void TForm1::ShowAnswerChord(const QString& chordName, const QString& function)
{
    answerChord_ = chordName;
    answerFunction_ = function;
    // Must be set before MarkSoundingChord, which forgets an answer whose key differs from the
    // current one and would drop this one at once.
    answerKey_ = harmony::KeyIndex;
    MarkSoundingChord();
}

void TForm1::SwitchChordView()
{
    StringGrid1Click();
}

// Kept inside the screen once the window manager's frame is known, as well as before:
// the frame comes with a move or by the first activation. A move the user makes later
// is the user's.
void TForm1::showEvent(QShowEvent* event)
{
    TForm::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimized window is restored, and
    // needs no placing. The zero timer waits until control is back in the event loop, after this
    // show has been handled; with this as its context it is dropped if the window goes first.
    if (!event->spontaneous() && !framedOnScreen_)
        QTimer::singleShot(0, this, [this] { ui::KeepOnScreen(*this); });
}

bool TForm1::event(QEvent* event)
{
    const bool handled = TForm::event(event);
    if (!framedOnScreen_ && isVisible() &&
        (event->type() == QEvent::Move || event->type() == QEvent::WindowActivate)) {
        ui::KeepOnScreen(*this);
        // A move leaves the flag false, so a later move is corrected too; the first activation
        // sets it and ends the corrections. With the events move, move, activate, move, the window
        // is placed three times and the last move is left alone.
        framedOnScreen_ = event->type() == QEvent::WindowActivate;
    }
    return handled;
}

// Closing ends the sound at once, and with it the marks; the tool windows close first.
void TForm1::closeEvent(QCloseEvent* event)
{
    emit Closing();
    // ClearAnswer just forgets the answer; the empty marker after it forgets the sounding chord
    // and redraws, so both kinds of mark go together. Dispatch keeps an error in here from
    // skipping the base class's close handling below.
    Application->Dispatch([this] {
        MediaPlayer1->Close();
        ClearAnswer();
        MediaPlayer1Marker(QString());
    });
    TForm::closeEvent(event);
}

// Every cell whose text is the chord sounding is marked: both I columns for the tonic.
// So is the practice's answer in its key, where the header names its function (both I
// columns of the diatonic view, only the upper I of the other, whose first column is
// V / IV), and in the seventh-chord grid when it shows that very chord.
void TForm1::MarkSoundingChord()
{
    if (harmony::KeyIndex != answerKey_)
        ClearAnswer();
    bool changed = false;
    answerMarks_.assign(static_cast<std::size_t>(StringGrid1->ColCount()), false);
    for (int col = 0; col < StringGrid1->ColCount(); ++col) {
        const QString text = StringGrid1->item(harmony::ChordRow, col)->text();
        const bool answer = !answerChord_.isEmpty() && text == answerChord_ &&
                            (answerFunction_.isEmpty() ||
                             StringGrid1->item(harmony::HeaderRow, col)->text() == answerFunction_);
        const bool sounding = !soundingChord_.isEmpty() && text == soundingChord_;
        // Sounding wins over answer. If the answer is shown while the recording sounds the same
        // chord, the cell is marked but its entry here is false, so its hint gets SoundingSuffix
        // and not AnswerSuffix.
        answerMarks_[static_cast<std::size_t>(col)] = answer && !sounding;
        const bool marked = sounding || answer;
        changed = changed || StringGrid1->CellMarked(col, harmony::ChordRow) != marked;
        StringGrid1->SetCellMarked(col, harmony::ChordRow, marked);
    }
    // The comparison is with the label cell, so when a click changes the label, CellTextChanged
    // runs this again and the mark follows. Without the test for an empty function, an empty label
    // would match it and mark an empty grid.
    const bool seventh =
        !answerFunction_.isEmpty() &&
        QString::fromStdString(StringGrid2->GetCell(harmony::LabelColumn, 0)) == answerFunction_;
    for (int col = 0; col < StringGrid2->ColCount(); ++col) {
        changed = changed || StringGrid2->CellMarked(col, 0) != seventh;
        StringGrid2->SetCellMarked(col, 0, seventh);
    }
    // The hints read answerMarks_ and the cell marks, so they come after both loops.
    ShowChordHints();
    ShowSeventhChordHint();
    // This runs for each cell text written, so it publishes just when a mark differs from the one
    // shown before; the new texts themselves are published by the handler's ViewNotice.
    if (changed)
        PublishView();
}

void TForm1::ShowChordHints()
{
    for (int col = 0; col < StringGrid1->ColCount(); ++col) {
        std::string hint;
        if (!StringGrid1->GetCell(col, harmony::ChordRow).empty())
            if (const auto chord = harmony::HarmonicChordShowing(*StringGrid1, col)) {
                hint = harmony::ChordDescription(*chord);
                // Tested before CellMarked, because a column marked for the answer is marked in
                // the grid too and would otherwise be described as sounding. A column without a
                // chord gets an empty hint, which replaces an earlier one.
                if (answerMarks_.size() > static_cast<std::size_t>(col) &&
                    answerMarks_[static_cast<std::size_t>(col)])
                    hint += harmony::AnswerSuffix;
                else if (StringGrid1->CellMarked(col, harmony::ChordRow))
                    hint += harmony::SoundingSuffix;
            }
        StringGrid1->SetCellHint(col, harmony::ChordRow, hint);
    }
}

void TForm1::ShowSeventhChordHint()
{
    const auto shown = harmony::SeventhChordShowing(*StringGrid2, RadioGroup1->ItemIndex());
    std::string hint = shown ? harmony::SeventhChordDescription(*shown) : std::string();
    if (shown && StringGrid2->CellMarked(harmony::LabelColumn, 0))
        hint += harmony::AnswerSuffix;
    StringGrid2->SetCellHint(harmony::LabelColumn, 0, hint);
    // Also said when the grid takes the focus, where the label cell never can.
    StringGrid2->setAccessibleDescription(ToQString(hint));
}

// The practice's answer goes from the chord row and from the seventh-chord grid alike: with
// the main window's next sound, a key change, or the window's closing.
void TForm1::ClearAnswer()
{
    // answerKey_ may keep its old value: an empty answerChord_ matches no cell, whatever the key.
    answerChord_.clear();
    answerFunction_.clear();
}

void TForm1::PlayChord(const harmony::ChordTones& chord)
{
    ClearAnswer();
    MediaPlayer1Marker(QString());
    MediaPlayer1->PlayClip(recordings::ComposeChordClip(chord.positions));
}

void TForm1::ShowTransformationChord()
{
    harmony::ShowTransformationChord(*StringGrid2, RadioGroup1->ItemIndex());
}

void TForm1::OpenKeyRecording()
{
    // The view is read back from the grid, so callers must have written the grid before they call
    // this.
    const harmony::HarmonicView view = harmony::ReadHarmonicView(*StringGrid1);
    if (harmony::KeyChosen())
        MediaPlayer1->FileName =
            QString::fromStdString(recordings::KeyRecordingFileName(harmony::KeyIndex, view));
    MediaPlayer1->Open();
}

void TForm1::ChooseKeyAt(int listPosition)
{
    ComboBox1->SetItemIndex(listPosition);
    Application->Dispatch([this] {
        try {
            ComboBox1Change();
        } catch (const player::EMCIDeviceError&) {
            // The practice needs no recording: the first time a key is drawn says that its
            // recording cannot be opened, and later draws do not say it again. Any other
            // failure is told every time.
            if (recordingFaultsTold_.insert(harmony::KeyIndex).second)
                throw;
        }
    });
}

unsigned TForm1::PlayClip(std::vector<std::uint8_t> midiFileBytes)
{
    // Unlike PlayChord, this leaves the answer and the marks alone, so the practice can play its
    // own sounds while its answer stays shown.
    return MediaPlayer1->PlayClip(std::move(midiFileBytes));
}

void TForm1::StopClip(unsigned clip)
{
    MediaPlayer1->StopClip(clip);
}

ui::MainView TForm1::ViewShown() const
{
    ui::MainView view;
    view.transformation = RadioGroup1->ItemIndex();
    view.view = harmony::ReadHarmonicView(*StringGrid1);
    // Without a key the value carries just the transformation and the view; the other fields keep
    // their defaults.
    if (!harmony::KeyChosen())
        return view;
    view.keyIndex = harmony::KeyIndex;
    view.keyName = harmony::KeyName(harmony::KeyIndex);
    for (const harmony::HarmonicColumn& column : harmony::HarmonicColumns) {
        const auto chord = harmony::HarmonicChordShowing(*StringGrid1, column.column);
        // Columns without a chord are left out, so an entry's place in chords is not its grid
        // column; readers need the column field for that.
        if (!chord || StringGrid1->GetCell(column.column, harmony::ChordRow).empty())
            continue;
        view.chords.push_back(
            {.column = column.column,
             .degree = StringGrid1->GetCell(column.column, harmony::HeaderRow),
             .name = StringGrid1->GetCell(column.column, harmony::ChordRow),
             .positions = chord->positions,
             .current =
                 StringGrid1->Row() == harmony::ChordRow && StringGrid1->Col() == column.column,
             .marked = StringGrid1->CellMarked(column.column, harmony::ChordRow),
             .answer = answerMarks_.size() > static_cast<std::size_t>(column.column) &&
                       answerMarks_[static_cast<std::size_t>(column.column)]});
    }
    if (const auto seventh = harmony::SeventhChordShowing(*StringGrid2, view.transformation)) {
        // The cast to an index relies on SeventhChordShowing having given a chord, which needs a
        // transformation selected; a negative index would become a huge one. Keep the lookup
        // inside this branch.
        const harmony::Transformation& transformation =
            harmony::Transformations[static_cast<std::size_t>(view.transformation)];
        view.seventh = ui::MainView::SeventhChord{.item = view.transformation,
                                                  .name = seventh->chord.name,
                                                  .positions = seventh->chord.positions,
                                                  .altered = seventh->chord.name !=
                                                             transformation.diatonicLabel,
                                                  .changedTone = seventh->changedTone};
    }
    return view;
}

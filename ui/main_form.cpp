#include "ui/main_form.h"

#include "controls/application.h"
#include "controls/text.h"
#include "harmony/grid_text.h"
#include "harmony/harmonic_field.h"
#include "harmony/notes.h"
#include "harmony/transformations.h"
#include "recordings/key_recording.h"
#include "recordings/recording_names.h"
#include "ui/practice_window.h"
#include "ui/staff_window.h"
#include "ui/version.h"
#include "ui/window_places.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

namespace {

// Said after a chord cell's description while its chord sounds, or while it is marked
// as the practice's answer.
constexpr std::string_view SoundingSuffix = " (tocando)";
constexpr std::string_view AnswerSuffix = " (resposta)";

// Tells the view's listeners when a handler ends, also when an error ends it.
class ViewNotice
{
public:
    explicit ViewNotice(TForm1& form) : form_(form) {}
    ViewNotice(const ViewNotice&) = delete;
    ViewNotice& operator=(const ViewNotice&) = delete;
    ~ViewNotice() { form_.NotifyView(); }

private:
    TForm1& form_;
};

} // namespace

TForm1* Form1 = nullptr;

TForm1::TForm1()
{
    SetCaption("Tonivel - Versão " + std::string(ui::Version));
    SetBounds(188, 107, 981, 277);
    ui::KeepOnScreen(*this);

    StringGrid1 = new TStringGrid(this, {.colCount = harmony::HarmonicColCount,
                                         .rowCount = harmony::HarmonicRowCount,
                                         .fixedCols = 0,
                                         .fixedRows = 1,
                                         .colWidth = 73});
    StringGrid1->setGeometry(8, 160, 965, 53);
    StringGrid1->setAccessibleName(QStringLiteral("Campo harmônico"));
    StringGrid1->SetCurrentCell(0, 1);

    ComboBox1 = new TComboBox(this);
    ComboBox1->setGeometry(72, 16, 185, 21);
    ComboBox1->setAccessibleName(QStringLiteral("Tonalidade"));
    for (const harmony::KeyEntry& key : harmony::KeyTable)
        ComboBox1->AddItem(key.listText);
    ComboBox1->SetText("Armadura");

    MediaPlayer1 = new player::TMediaPlayer(this);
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

    StringGrid2 = new TStringGrid(this, {.colCount = harmony::TransformationColCount,
                                         .rowCount = harmony::TransformationRowCount,
                                         .fixedCols = 1,
                                         .fixedRows = 0,
                                         .colWidth = 64});
    StringGrid2->setGeometry(456, 64, 329, 28);
    StringGrid2->setAccessibleName(QStringLiteral("Acorde de sétima"));
    StringGrid2->SetCurrentCell(1, 0);

    Button1 = new QPushButton(QStringLiteral("Treino de ouvido"), this);
    Button1->setGeometry(816, 64, 150, 25);
    Button1->setAccessibleName(Button1->text());
    Button1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    Button1->setToolTip(QStringLiteral("Abrir o treino de ouvido (Ctrl+T)"));
    Button1->setAutoDefault(false);

    Button2 = new QPushButton(QStringLiteral("Partitura"), this);
    Button2->setGeometry(816, 96, 150, 25);
    Button2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    Button2->setToolTip(QStringLiteral("Abrir a partitura (Ctrl+P)"));
    Button2->setAccessibleName(QStringLiteral("Partitura"));
    Button2->setAccessibleDescription(
        QStringLiteral("Abre a tonalidade na pauta, com a folha para exportar ou imprimir "
                       "(Ctrl+P)"));

    Button2->setAutoDefault(false);

    // Tab order: the chord grid, the key list, Play, the transformations, the small grid,
    // the practice's and the staff's buttons.
    setTabOrder(StringGrid1, ComboBox1);
    setTabOrder(ComboBox1, MediaPlayer1);
    QWidget* previous = MediaPlayer1;
    for (int i = 0; i < RadioGroup1->ItemCount(); ++i) {
        setTabOrder(previous, RadioGroup1->Item(i));
        previous = RadioGroup1->Item(i);
    }
    setTabOrder(previous, StringGrid2);
    setTabOrder(StringGrid2, Button1);
    setTabOrder(Button1, Button2);
    StringGrid1->setFocus();

    OnCreate = [this] { FormCreate(); };
    StringGrid1->OnClick = [this] { StringGrid1Click(); };
    ComboBox1->OnChange = [this] { ComboBox1Change(); };
    RadioGroup1->OnClick = [this] { RadioGroup1Click(); };
    StringGrid2->OnClick = [this] { StringGrid2Click(); };
    connect(Button1, &QPushButton::clicked, this,
            [this] { Application->Dispatch([this] { Button1Click(); }); });
    connect(Button2, &QPushButton::clicked, this,
            [this] { Application->Dispatch([this] { Button2Click(); }); });
    connect(StringGrid1, &QTableWidget::currentCellChanged, this, [this] { NotifyView(); });
    StringGrid1->OnCellChange = [this] {
        MarkSoundingChord();
        ShowSeventhChordHint(); // the key may have changed under the seventh chord
    };
    StringGrid2->OnCellChange = [this] {
        MarkSoundingChord(); // the answer's mark follows the seventh chord shown
        ShowSeventhChordHint();
    };
    StringGrid1->OnCellMenu = [this](int col, int row) { return StringGrid1CellMenu(col, row); };
    StringGrid2->OnCellMenu = [this](int col, int row) { return StringGrid2CellMenu(col, row); };
    StringGrid1->OnCopy = [this] { StringGrid1Copy(); };
    StringGrid2->OnCopy = [this] { StringGrid2Copy(); };
    MediaPlayer1->OnMarker = [this](const QString& marker) {
        Application->Dispatch([&] { MediaPlayer1Marker(marker); });
    };
    DoCreate();
}

TForm1::~TForm1()
{
    // The tool windows work on this window's controls: they go first. The grid's and the
    // buttons' signals must not reach this window while Qt deletes them after this
    // destructor.
    practiceWindow_.reset();
    staffWindow_.reset();
    viewListeners_.clear();
    StringGrid1->disconnect(this);
    Button1->disconnect(this);
    Button2->disconnect(this);
    // The controls outlive this destructor (Qt deletes them with the window
    // afterwards); hiding the window there moves the focus and may make them
    // report events, which must no longer reach this half-destroyed window.
    StringGrid1->OnClick = nullptr;
    ComboBox1->OnChange = nullptr;
    RadioGroup1->OnClick = nullptr;
    StringGrid2->OnClick = nullptr;
    for (TStringGrid* grid : {StringGrid1, StringGrid2}) {
        grid->OnCellChange = nullptr;
        grid->OnCellMenu = nullptr;
        grid->OnCopy = nullptr;
    }
    MediaPlayer1->OnMarker = nullptr;
    harmony::ReleaseNoteNames();
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::FormCreate()
{
    harmony::WriteFirstHeader(*StringGrid1);
    harmony::FillNoteNames();
    harmony::ResetKey();
}

void TForm1::ComboBox1Change()
{
    const ViewNotice notice(*this);
    harmony::ChooseKey(ComboBox1->ItemIndex());
    harmony::FillHarmonicRow(*StringGrid1);
    OpenKeyRecording();
    ShowTransformationChord();
}

void TForm1::StringGrid1Click()
{
    const ViewNotice notice(*this);
    harmony::ToggleHarmonicView(*StringGrid1);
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

void TForm1::Button1Click()
{
    if (!practiceWindow_) {
        practiceWindow_ = std::make_unique<PracticeWindow>(*this);
        AddViewListener([window = practiceWindow_.get()] { window->ViewChange(); });
        std::optional<placement::ToolFrame> staff;
        if (staffWindow_) {
            staff = ui::ToolFrameOf(*staffWindow_, *this);
        } else {
            TStaffWindow measured(*this);
            staff = ui::ToolFrameOf(measured, *this);
        }
        ui::PlaceToolWindow(*practiceWindow_, *this, GridsArea(), ChordGridArea(),
                            staffWindow_.get(), staff);
    }
    practiceWindow_->show();
    practiceWindow_->raise();
    practiceWindow_->activateWindow();
}

void TForm1::Button2Click()
{
    if (!staffWindow_) {
        staffWindow_ = std::make_unique<TStaffWindow>(*this);
        AddViewListener([window = staffWindow_.get()] { window->Refresh(); });
        std::optional<placement::ToolFrame> practice;
        if (practiceWindow_) {
            practice = ui::ToolFrameOf(*practiceWindow_, *this);
        } else {
            PracticeWindow measured(*this);
            practice = ui::ToolFrameOf(measured, *this);
        }
        ui::PlaceToolWindow(*staffWindow_, *this, GridsArea(), ChordGridArea(),
                            practiceWindow_.get(), practice);
    }
    staffWindow_->show();
    staffWindow_->raise();
    staffWindow_->activateWindow();
}

void TForm1::AddViewListener(std::function<void()> listener)
{
    viewListeners_.push_back(std::move(listener));
}

void TForm1::NotifyView() noexcept
{
    for (const auto& listener : viewListeners_)
        Application->Dispatch(listener);
}

std::vector<TGridMenuItem> TForm1::StringGrid1CellMenu(int col, int)
{
    const bool filled = !StringGrid1->GetCell(col, harmony::ChordRow).empty();
    const auto chord = filled ? harmony::HarmonicChordShown(*StringGrid1, col) : std::nullopt;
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
    if (!text.empty())
        QGuiApplication::clipboard()->setText(ToQString(text));
}

void TForm1::MediaPlayer1Marker(const QString& marker)
{
    soundingChord_ = marker;
    if (!marker.isEmpty())
        answerChord_.clear(); // the recording sounds now
    MarkSoundingChord();
}

void TForm1::ShowAnswerChord(const QString& chordName, const QString& function)
{
    answerChord_ = chordName;
    answerFunction_ = function;
    answerKey_ = harmony::KeyIndex;
    MarkSoundingChord();
}

bool TForm1::MarkedAsAnswer(int col) const
{
    return col >= 0 && col < static_cast<int>(answerMarks_.size()) &&
           answerMarks_[static_cast<std::size_t>(col)];
}

QRect TForm1::ChordGridArea() const
{
    return {StringGrid1->mapToGlobal(QPoint(0, 0)), StringGrid1->size()};
}

QRect TForm1::GridsArea() const
{
    return ChordGridArea().united({StringGrid2->mapToGlobal(QPoint(0, 0)), StringGrid2->size()});
}

// Kept inside the screen once the window manager's frame is known, as well as before:
// the frame comes with a move or by the first activation. A move the user makes later
// is the user's.
void TForm1::showEvent(QShowEvent* event)
{
    TForm::showEvent(event);
    if (!event->spontaneous() && !framedOnScreen_)
        QTimer::singleShot(0, this, [this] { ui::KeepOnScreen(*this); });
}

bool TForm1::event(QEvent* event)
{
    const bool handled = TForm::event(event);
    if (!framedOnScreen_ && isVisible() &&
        (event->type() == QEvent::Move || event->type() == QEvent::WindowActivate)) {
        ui::KeepOnScreen(*this);
        framedOnScreen_ = event->type() == QEvent::WindowActivate;
    }
    return handled;
}

// Closing ends the sound at once, and with it the marks; the tool windows close too.
void TForm1::closeEvent(QCloseEvent* event)
{
    if (practiceWindow_)
        practiceWindow_->close();
    if (staffWindow_)
        staffWindow_->close();
    Application->Dispatch([this] {
        MediaPlayer1->Close();
        answerChord_.clear();
        answerFunction_.clear();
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
    if (harmony::KeyIndex != answerKey_) {
        answerChord_.clear();
        answerFunction_.clear();
    }
    bool changed = false;
    answerMarks_.assign(static_cast<std::size_t>(StringGrid1->ColCount()), false);
    for (int col = 0; col < StringGrid1->ColCount(); ++col) {
        const QString text = StringGrid1->item(harmony::ChordRow, col)->text();
        const bool answer = !answerChord_.isEmpty() && text == answerChord_ &&
                            (answerFunction_.isEmpty() ||
                             StringGrid1->item(harmony::HeaderRow, col)->text() == answerFunction_);
        const bool sounding = !soundingChord_.isEmpty() && text == soundingChord_;
        answerMarks_[static_cast<std::size_t>(col)] = answer && !sounding;
        const bool marked = sounding || answer;
        changed = changed || StringGrid1->CellMarked(col, harmony::ChordRow) != marked;
        StringGrid1->SetCellMarked(col, harmony::ChordRow, marked);
    }
    const bool seventh =
        !answerFunction_.isEmpty() &&
        QString::fromStdString(StringGrid2->GetCell(harmony::LabelColumn, 0)) == answerFunction_;
    for (int col = 0; col < StringGrid2->ColCount(); ++col) {
        changed = changed || StringGrid2->CellMarked(col, 0) != seventh;
        StringGrid2->SetCellMarked(col, 0, seventh);
    }
    ShowChordHints();
    ShowSeventhChordHint();
    if (changed)
        NotifyView();
}

void TForm1::ShowChordHints()
{
    for (int col = 0; col < StringGrid1->ColCount(); ++col) {
        std::string hint;
        if (!StringGrid1->GetCell(col, harmony::ChordRow).empty())
            if (const auto chord = harmony::HarmonicChordShown(*StringGrid1, col)) {
                hint = harmony::ChordDescription(*chord);
                if (MarkedAsAnswer(col))
                    hint += AnswerSuffix;
                else if (StringGrid1->CellMarked(col, harmony::ChordRow))
                    hint += SoundingSuffix;
            }
        StringGrid1->SetCellHint(col, harmony::ChordRow, hint);
    }
}

void TForm1::ShowSeventhChordHint()
{
    const auto shown = harmony::SeventhChordShowing(*StringGrid2, RadioGroup1->ItemIndex());
    std::string hint = shown ? harmony::SeventhChordDescription(*shown) : std::string();
    if (shown && StringGrid2->CellMarked(harmony::LabelColumn, 0))
        hint += AnswerSuffix;
    StringGrid2->SetCellHint(harmony::LabelColumn, 0, hint);
    // Also said when the grid takes the focus, where the label cell never can.
    StringGrid2->setAccessibleDescription(ToQString(hint));
}

void TForm1::PlayChord(const harmony::ChordTones& chord)
{
    answerChord_.clear();
    MediaPlayer1Marker(QString());
    MediaPlayer1->PlayClip(recordings::ComposeChordClip(chord.positions));
}

void ShowTransformationChord()
{
    harmony::ShowTransformationChord(*Form1->StringGrid2, Form1->RadioGroup1->ItemIndex());
}

void OpenKeyRecording()
{
    const harmony::HarmonicView view = harmony::ReadHarmonicView(*Form1->StringGrid1);
    if (harmony::KeyChosen())
        Form1->MediaPlayer1->FileName =
            QString::fromStdString(recordings::KeyRecordingFileName(harmony::KeyIndex, view));
    Form1->MediaPlayer1->Open();
}

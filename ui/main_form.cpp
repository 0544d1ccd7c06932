#include "ui/main_form.h"

#include "harmony/harmonic_field.h"
#include "harmony/notes.h"
#include "harmony/transformations.h"
#include "recordings/recording_names.h"
#include "ui/version.h"

#include <QAbstractButton>

TForm1* Form1 = nullptr;

TForm1::TForm1()
{
    SetCaption("Tonivel - Versão " + std::string(ui::Version));
    SetBounds(188, 107, 981, 277);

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

    MediaPlayer1 = new audio::TMediaPlayer(this);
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

    // Tab order: the chord grid, the key list, Play, the transformations, the small grid.
    setTabOrder(StringGrid1, ComboBox1);
    setTabOrder(ComboBox1, MediaPlayer1);
    QWidget* previous = MediaPlayer1;
    for (int i = 0; i < RadioGroup1->ItemCount(); ++i) {
        setTabOrder(previous, RadioGroup1->Item(i));
        previous = RadioGroup1->Item(i);
    }
    setTabOrder(previous, StringGrid2);
    StringGrid1->setFocus();

    OnCreate = [this] { FormCreate(); };
    StringGrid1->OnClick = [this] { StringGrid1Click(); };
    ComboBox1->OnChange = [this] { ComboBox1Change(); };
    RadioGroup1->OnClick = [this] { RadioGroup1Click(); };
    StringGrid2->OnClick = [this] { StringGrid2Click(); };
    DoCreate();
}

TForm1::~TForm1()
{
    // The controls outlive this destructor (Qt deletes them with the window
    // afterwards); hiding the window there moves the focus and may make them
    // report events, which must no longer reach this half-destroyed window.
    StringGrid1->OnClick = nullptr;
    ComboBox1->OnChange = nullptr;
    RadioGroup1->OnClick = nullptr;
    StringGrid2->OnClick = nullptr;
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
    harmony::ChooseKey(ComboBox1->ItemIndex());
    harmony::FillHarmonicRow(*StringGrid1);
    OpenKeyRecording();
    ShowTransformationChord();
}

void TForm1::StringGrid1Click()
{
    harmony::ToggleHarmonicView(*StringGrid1);
    OpenKeyRecording();
}

void TForm1::RadioGroup1Click()
{
    ShowTransformationChord();
}

void TForm1::StringGrid2Click()
{
    harmony::ToggleTransformation(*StringGrid2, RadioGroup1->ItemIndex());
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

// SPDX-FileCopyrightText: 2026 Projeto Tonivel
// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/exercise_window.h"

#include "controls/application.h"
#include "controls/text.h"
#include "exercises/exercise_file.h"
#include "exercises/exercise_sound.h"
#include "exercises/exercise_staff.h"
#include "exercises/levels.h"
#include "exercises/musicxml.h"
#include "exercises/solution.h"
#include "files/file_save.h"
#include "harmony/notes.h"
#include "ui/exercise_page.h"
#include "ui/exercise_staff.h"
#include "ui/main_view.h"
#include "ui/staff_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <filesystem>
#include <stdexcept>

namespace {

// The keys named here are decided in HandleKey and, for Ctrl+Tab, in
// TExerciseStaff::keyPressEvent; this text must be changed along with them.
const QString HelpText = QStringLiteral(
    "Na pauta: C D E F G A B (ou 1 a 7, Dó a Si) escrevem a nota; ↑ ↓ sobem e descem um grau, "
    "Ctrl+↑ ↓ uma oitava; + e - põem sustenido e bemol; Tab troca a voz, ← → o acorde; Delete "
    "apaga; Ctrl+Z desfaz. Ctrl+Tab sai da pauta.");
// Refresh shows it in place of the title while there is no exercise.
const QString NoKeyText =
    QStringLiteral("Escolha uma tonalidade na janela principal, ou abra um exercício.");
// The least staff spaces, in pixels: the staff written on, and the solution beside it, both
// on a laptop's screen.
constexpr double WritingSpace = 10.0;
constexpr double SolutionSpace = 7.0;
// The status while no correction stands: set by Start, and by Changed when an edit makes a
// correction out of date.
const QString StaleText = QStringLiteral("Aperte “Corrigir” para corrigir o que está escrito.");

// Said to a screen reader once, wherever the focus is, as a notification.
class Announcer final : public QWidget
{
public:
    explicit Announcer(QWidget* parent) : QWidget(parent)
    {
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Takes no room and no clicks: it exists only for its accessible name and the event sent
        // about it.
        setFixedSize(0, 0);
    }

    // The name is set before the event, since a screen reader reads it in answer. The notification
    // role comes from AccessibleOf.
    void Announce(const QString& text)
    {
        setAccessibleName(text);
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
};

// Gives the announcer and the window the roles a plain QWidget would not have; null leaves every
// other object to Qt.
QAccessibleInterface* AccessibleOf(const QString& /*className*/, QObject* object)
{
    if (auto* announcer = dynamic_cast<Announcer*>(object))
        return new QAccessibleWidget(announcer, QAccessible::Notification);
    if (auto* window = dynamic_cast<ExerciseWindow*>(object))
        return new QAccessibleWidget(window, QAccessible::Window);
    return nullptr;
}

// The home folder stands in when the system's documents folder does not exist.
QString DocumentsFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).exists() ? documents : QDir::homePath();
}

// A file name from a dialog, taken as UTF-8 on every system.
std::filesystem::path FilePath(const QString& name)
{
    // A path built from char8_t is read as UTF-8, while one built from char would be read in the
    // system's own encoding on Windows and could lose accents.
    const QByteArray utf8 = QDir::toNativeSeparators(name).toUtf8();
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(utf8.constData()),
                                               static_cast<std::size_t>(utf8.size())));
}

// The work, the PDF and the MusicXML are all written through here. Each caller composes its bytes
// in full first, so a failure in composing leaves the file on disk as it was.
void SaveBytes(const QString& path, std::string_view bytes, std::string_view what)
{
    files::SaveWhole(FilePath(path), bytes, what);
}

// The parent owns the button, so the window keeps plain pointers.
QPushButton* Button(const QString& text, const QString& tip, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setToolTip(tip);
    button->setAutoDefault(false);
    return button;
}

// many carries the %1 that takes the count; 0 takes it too.
QString Plural(std::size_t count, const QString& one, const QString& many)
{
    return count == 1 ? one : many.arg(count);
}

} // namespace

// The window keeps references to shown and requests, so both must outlive it.
ExerciseWindow::ExerciseWindow(const ui::PublishedView& shown, ui::MainWindowRequests& requests)
    : QWidget(nullptr, Qt::Window), shown_(shown), requests_(requests),
      random_(std::random_device{}())
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(AccessibleOf);
        return true;
    }();
    (void)factoryInstalled;
    setWindowTitle(QStringLiteral("Exercícios a quatro vozes"));

    LevelBox = new QComboBox(this);
    // The items follow the order of Levels(), because NewExercise uses the chosen row as the
    // level's number.
    for (const exercises::Level& level : exercises::Levels())
        LevelBox->addItem(ToQString(level.name));
    LevelBox->setAccessibleName(QStringLiteral("Nível"));
    auto* levelLabel = new QLabel(QStringLiteral("Nív&el:"), this);
    levelLabel->setBuddy(LevelBox);
    NewButton = Button(QStringLiteral("&Novo exercício"),
                       QStringLiteral("Um novo baixo dado do nível, na tonalidade da janela "
                                      "principal (Alt+N)"),
                       this);
    TitleLabel = new QLabel(this);
    TitleLabel->setWordWrap(true);
    Staff = new TExerciseStaff(this);
    Staff->SetLeastSpace(WritingSpace);
    HelpLabel = new QLabel(HelpText, this);
    HelpLabel->setWordWrap(true);
    SolutionLabel = new QLabel(QStringLiteral("Uma solução encontrada pelo programa, sobre o "
                                              "mesmo baixo:"),
                               this);
    Solution = new TExerciseStaff(this);
    Solution->setAccessibleName(QStringLiteral("Pauta da solução"));
    // This staff gets no handlers, so Tab passes through it and a click writes nothing.
    Solution->setFocusPolicy(Qt::TabFocus);
    Solution->SetLeastSpace(SolutionSpace);
    StatusLabel = new QLabel(this);
    StatusLabel->setWordWrap(true);
    Faults = new QListWidget(this);
    Faults->setAccessibleName(QStringLiteral("Erros encontrados"));
    Faults->setWordWrap(true);
    Faults->setMinimumHeight(90);
    StatusLabel->setBuddy(Faults);

    ListenButton = Button(QStringLiteral("&Ouvir"),
                          QStringLiteral("Tocar o exercício como está escrito (Alt+O)"), this);
    CorrectButton = Button(QStringLiteral("&Corrigir"),
                           QStringLiteral("Marcar na pauta e listar cada erro (Alt+C)"), this);
    SolutionButton = Button(QStringLiteral("Ver uma &solução"),
                            QStringLiteral("Mostrar sob o exercício uma solução do programa "
                                           "(Alt+S)"),
                            this);
    UndoButton = Button(QStringLiteral("&Desfazer"), QStringLiteral("Desfazer (Ctrl+Z)"), this);
    RedoButton = Button(QStringLiteral("&Refazer"), QStringLiteral("Refazer (Ctrl+Y)"), this);
    OpenButton = Button(QStringLiteral("&Abrir…"),
                        QStringLiteral("Abrir um trabalho salvo ou um exercício do professor "
                                       "(Alt+A)"),
                        this);
    SaveButton = Button(QStringLiteral("Sal&var…"),
                        QStringLiteral("Salvar o trabalho para continuar depois (Alt+V)"), this);
    PdfButton = Button(QStringLiteral("Exportar &PDF…"),
                       QStringLiteral("Uma página com o exercício, as marcas e a lista de erros, "
                                      "para o professor (Alt+P)"),
                       this);
    MusicXmlButton =
        Button(QStringLiteral("Exportar &MusicXML…"),
               QStringLiteral("O exercício para os editores de partitura (Alt+M)"), this);
    auto* close = Button(QStringLiteral("&Fechar"), QStringLiteral("Fechar a janela (Esc)"), this);
    announcer_ = new Announcer(this);

    auto* top = new QHBoxLayout;
    top->addWidget(levelLabel);
    top->addWidget(LevelBox);
    top->addWidget(NewButton);
    top->addWidget(TitleLabel, 1);
    auto* work = new QHBoxLayout;
    for (QPushButton* button :
         {ListenButton, CorrectButton, SolutionButton, UndoButton, RedoButton})
        work->addWidget(button);
    work->addStretch();
    auto* files = new QHBoxLayout;
    for (QPushButton* button : {OpenButton, SaveButton, PdfButton, MusicXmlButton})
        files->addWidget(button);
    files->addStretch();
    files->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(Staff, 3);
    layout->addWidget(HelpLabel);
    layout->addWidget(SolutionLabel);
    layout->addWidget(Solution, 3);
    layout->addWidget(StatusLabel);
    layout->addWidget(Faults, 1);
    layout->addLayout(work);
    layout->addLayout(files);
    // A hidden widget takes no room in the layout: the exercise's staff has the solution's share
    // of the height until ShowSolution shows it.
    SolutionLabel->hide();
    Solution->hide();

    // Actions tell of a failure by throwing, as ShowSolution and OpenFile do, and Qt does not
    // support an exception leaving a slot. A new button should be connected through this too, so
    // that its action runs inside Dispatch.
    const auto handle = [this](QPushButton* button, void (ExerciseWindow::*what)()) {
        connect(button, &QPushButton::clicked, this,
                [this, what] { Application->Dispatch([this, what] { (this->*what)(); }); });
    };
    handle(NewButton, &ExerciseWindow::NewExercise);
    handle(ListenButton, &ExerciseWindow::Listen);
    handle(CorrectButton, &ExerciseWindow::CorrectWork);
    handle(SolutionButton, &ExerciseWindow::ShowSolution);
    handle(UndoButton, &ExerciseWindow::Undo);
    handle(RedoButton, &ExerciseWindow::Redo);
    handle(OpenButton, &ExerciseWindow::Open);
    handle(SaveButton, &ExerciseWindow::Save);
    handle(PdfButton, &ExerciseWindow::ExportPdf);
    handle(MusicXmlButton, &ExerciseWindow::ExportMusicXml);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    // The signal also comes with -1 when the list is emptied; ChooseMistake does nothing then.
    connect(Faults, &QListWidget::currentRowChanged, this,
            [this](int row) { Application->Dispatch([this, row] { ChooseMistake(row); }); });
    // taken is captured by reference and read right after, which needs Dispatch to run the
    // function before it returns. It stays false if HandleKey does not finish.
    Staff->keyHandler = [this](QKeyEvent* event) {
        bool taken = false;
        Application->Dispatch([&] { taken = HandleKey(event); });
        return taken;
    };
    Staff->clickHandler = [this](const TExerciseStaff::Spot& spot) {
        Application->Dispatch([this, spot] {
            if (!editor_)
                return;
            // The voice being written, when it is on the staff clicked; or else that staff's
            // upper voice that may be written.
            int voice = editor_->Voice();
            // With the soprano given and the bass being written, a click on the treble staff goes
            // to the contralto: the soprano may not be written, and upper - 1 is the voice below
            // it.
            if (exercises::ClefOf(voice) != spot.clef) {
                const int upper =
                    spot.clef == notation::Clef::Treble ? exercises::Soprano : exercises::Tenor;
                voice = editor_->Writable(upper) ? upper : upper - 1;
            }
            editor_->Select(spot.chord, voice);
            // The note is placed only if Select did take the voice; otherwise it would be written
            // into whichever voice the editor was left on.
            if (editor_->Voice() == voice)
                Sound(editor_->PlaceAt(spot.letter, spot.octave));
            Changed();
        });
    };
    // Follows the main window's key for as long as this window lives.
    connect(&shown_, &ui::PublishedView::Changed, this,
            [this] { Application->Dispatch([this] { KeyChanged(); }); });
    KeepWithinScreens(*this);

    // With a key chosen the window opens on an exercise; without one, Refresh shows NoKeyText and
    // disables what needs an exercise.
    if (shown_.Value().KeyChosen())
        NewExercise();
    else
        Refresh();
}

ExerciseWindow::~ExerciseWindow() = default;

// The list's rows and mistakes_ run in the same order, so a row is also an index. The upper bound
// covers the moments when one has been emptied or filled before the other.
int ExerciseWindow::ChosenMistake() const
{
    const int row = Faults->currentRow();
    return row >= 0 && row < static_cast<int>(mistakes_.size()) ? row : -1;
}

QString ExerciseWindow::FileStem() const
{
    if (!editor_)
        return QStringLiteral("Exercício");
    return QStringLiteral("Exercício - ") +
           ToQString(harmony::KeyName(editor_->Current().exercise.keyIndex));
}

// Asks only when something would be lost: there is an exercise, it changed since it was saved, and
// it has notes written besides those given.
bool ExerciseWindow::MayDiscard(const QString& what)
{
    if (!editor_ || !editor_->Modified() || !exercises::HasWrittenNotes(editor_->Current()))
        return true;
    QMessageBox box(QMessageBox::Question, QStringLiteral("Exercícios a quatro vozes"),
                    QStringLiteral("O que está escrito no exercício não foi salvo. %1 assim "
                                   "mesmo?")
                        .arg(what),
                    QMessageBox::NoButton, this);
    // what is both this button's label and the start of the question, as in "Começar outro assim
    // mesmo?", so it must read well as each.
    QPushButton* discard = box.addButton(what, QMessageBox::DestructiveRole);
    box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
    box.exec();
    // Closing the box in any other way counts as cancelling.
    return box.clickedButton() == discard;
}

void ExerciseWindow::NewExercise()
{
    const ui::MainView& view = shown_.Value();
    // The key is tested first, so that nobody is asked to give up a work when no new one could
    // begin.
    if (!view.KeyChosen() || !MayDiscard(QStringLiteral("Começar outro")))
        return;
    // The box gives -1 when nothing is chosen, which becomes the first level.
    const int level = std::max(0, LevelBox->currentIndex());
    exercises::Exercise exercise =
        exercises::DrawExercise(level, view.keyIndex, random_, lastProgression_);
    // Kept for the next draw, which takes the last progression as an argument.
    lastProgression_ = exercises::ProgressionOf(exercise);
    Start(exercises::StartWork(exercise));
}

// Every exercise, drawn or opened, begins here. A new editor replaces the old one along with its
// undo history, and whatever was shown about the old work is cleared.
void ExerciseWindow::Start(exercises::Work work)
{
    editor_ = std::make_unique<exercises::Editor>(std::move(work));
    // Emptied before the list, so that a row change signalled while the list clears finds no fault
    // to choose.
    mistakes_.clear();
    corrected_ = false;
    solutionShown_ = false;
    SolutionLabel->hide();
    Solution->hide();
    Faults->clear();
    StatusLabel->setText(StaleText);
    Refresh();
    // After Refresh, so the staff already holds the new work when a screen reader arrives at it,
    // and the next key writes a note.
    Staff->setFocus(Qt::OtherFocusReason);
}

// Called after an edit: the faults found belong to the work as it was, so they go. Moving the
// cursor by key calls Refresh alone and keeps them. A solution on show also stays, since it
// depends on the exercise and not on the notes written.
void ExerciseWindow::Changed()
{
    if (corrected_) {
        mistakes_.clear();
        corrected_ = false;
        Faults->clear();
        StatusLabel->setText(StaleText);
    }
    Refresh();
}

// Brings the controls into line with editor_, mistakes_ and the published key, and changes none of
// these, so it may be called at any time.
void ExerciseWindow::Refresh()
{
    const bool has = editor_ != nullptr;
    if (has) {
        const exercises::Work& work = editor_->Current();
        const QString key = ToQString(harmony::KeyName(work.exercise.keyIndex));
        QString title = work.exercise.title.empty() ? QStringLiteral("Exercício")
                                                    : ToQString(work.exercise.title);
        title += QStringLiteral(" – ") + key +
                 (work.exercise.givenVoice == exercises::Bass ? QStringLiteral(", baixo dado")
                                                              : QStringLiteral(", soprano dado"));
        TitleLabel->setText(title);
        setWindowTitle(QStringLiteral("Exercícios a quatro vozes - ") + key);
        // The chosen row is read from the list each time, so its marks are drawn heavier without
        // the window keeping a second copy of the choice.
        Staff->SetWork(work, editor_->Chord(), editor_->Voice(), true, mistakes_, ChosenMistake());
    } else {
        TitleLabel->setText(NoKeyText);
        StatusLabel->setText(QString());
    }
    // A new exercise needs only a key; the other buttons need an exercise. So after the key is
    // lost, the work at hand can still be corrected, saved and exported.
    NewButton->setEnabled(shown_.Value().KeyChosen());
    for (QPushButton* button :
         {ListenButton, CorrectButton, SolutionButton, SaveButton, PdfButton, MusicXmlButton})
        button->setEnabled(has);
    // has is tested first because editor_ may be null.
    UndoButton->setEnabled(has && editor_->CanUndo());
    RedoButton->setEnabled(has && editor_->CanRedo());
}

// Without a note there is nothing to play, as after Delete.
void ExerciseWindow::Sound(const std::optional<exercises::Note>& note)
{
    if (note)
        requests_.PlayClip(exercises::NoteSound(*note));
}

// False gives the key back to the staff, which passes it up to the window. The first switch only
// moves the cursor and ends in Refresh, so a correction stands; the second writes, and ends in
// Sound and Changed.
bool ExerciseWindow::HandleKey(QKeyEvent* event)
{
    if (!editor_)
        return false;
    // Drops the keypad's own modifier, so that digits, + and - typed on the keypad count as plain.
    const Qt::KeyboardModifiers modifiers =
        event->modifiers() &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool control = modifiers == Qt::ControlModifier;
    // Shift counts as plain because on many keyboards + and # need it.
    const bool plain = modifiers == Qt::NoModifier || modifiers == Qt::ShiftModifier;
    bool moved = true;
    switch (event->key()) {
    case Qt::Key_Tab:
        if (!plain)
            return false;
        editor_->NextVoice();
        break;
    // Backtab already comes with Shift held, so its modifiers are not tested.
    case Qt::Key_Backtab:
        editor_->PreviousVoice();
        break;
    case Qt::Key_Right:
        if (modifiers != Qt::NoModifier)
            return false;
        editor_->NextChord();
        break;
    case Qt::Key_Left:
        if (modifiers != Qt::NoModifier)
            return false;
        editor_->PreviousChord();
        break;
    case Qt::Key_Home:
        editor_->Select(0, editor_->Voice());
        break;
    case Qt::Key_End:
        // Chords count from 0: in a work of eight, End goes to 7.
        editor_->Select(static_cast<int>(editor_->Current().notes.size()) - 1, editor_->Voice());
        break;
    default:
        moved = false;
    }
    if (moved) {
        Refresh();
        return true;
    }
    std::optional<exercises::Note> written;
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down: {
        const int direction = event->key() == Qt::Key_Up ? 1 : -1;
        // Only Ctrl alone or no modifier is taken: Shift or Alt with an arrow is given back.
        if (control)
            written = editor_->Octave(direction);
        else if (modifiers == Qt::NoModifier)
            written = editor_->Step(direction);
        else
            return false;
        break;
    }
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // Leaves written empty, so nothing sounds.
        editor_->Erase();
        break;
    default: {
        // Undo and Redo call Changed themselves, and only when something was undone or redone, so
        // the shared ending below is skipped.
        if (control && (event->key() == Qt::Key_Z || event->key() == Qt::Key_Y)) {
            if (event->key() == Qt::Key_Z)
                Undo();
            else
                Redo();
            return true;
        }
        // The character typed is used rather than the key code, so + and # work wherever the
        // keyboard layout has them. Keys that type nothing, such as F1, are given back here.
        const QString text = event->text();
        if (!plain || text.size() != 1)
            return false;
        const QChar c = text.front();
        if (c == u'+' || c == u'#')
            written = editor_->Alter(1);
        else if (c == u'-')
            written = editor_->Alter(-1);
        else if (const int letter = exercises::LetterOfKey(c.unicode()); letter >= 0)
            written = editor_->PlaceLetter(letter);
        else
            return false;
    }
    }
    Sound(written);
    Changed();
    return true;
}

// Keys that the focused control leaves alone arrive here, so Esc and Ctrl+Z also work from the
// buttons, not only from the staff.
void ExerciseWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    if (event->modifiers() == Qt::ControlModifier &&
        (event->key() == Qt::Key_Z || event->key() == Qt::Key_Y)) {
        // The key is copied into the function rather than the event, which belongs to Qt and lasts
        // only for this call.
        Application->Dispatch([this, key = event->key()] { key == Qt::Key_Z ? Undo() : Redo(); });
        return;
    }
    QWidget::keyPressEvent(event);
}

void ExerciseWindow::Listen()
{
    if (editor_)
        requests_.PlayClip(exercises::WorkSound(editor_->Current()));
}

// Fills mistakes_ and the list in the same order, which ChosenMistake and ChooseMistake rely on.
void ExerciseWindow::CorrectWork()
{
    if (!editor_)
        return;
    mistakes_ = exercises::Correct(editor_->Current());
    // Set even when no fault is found: it is how WritePdf tells "none found" from "not corrected".
    corrected_ = true;
    // Without this, rebuilding the list could call ChooseMistake and move the cursor away from the
    // chord being written.
    Faults->blockSignals(true);
    Faults->clear();
    for (const exercises::Mistake& mistake : mistakes_)
        Faults->addItem(ToQString(mistake.text));
    Faults->blockSignals(false);
    const QString summary = mistakes_.empty()
                                ? QStringLiteral("Nenhum erro encontrado.")
                                : Plural(mistakes_.size(), QStringLiteral("1 erro encontrado:"),
                                         QStringLiteral("%1 erros encontrados:"));
    StatusLabel->setText(summary);
    // The first fault is read out with the count, so that someone using a screen reader learns
    // where to begin without leaving the staff.
    static_cast<Announcer*>(announcer_)
        ->Announce(mistakes_.empty()
                       ? summary
                       : summary + QStringLiteral(" ") + ToQString(mistakes_[0].text));
    Refresh();
}

// Takes the cursor to the fault, ready to be mended. It ends in Refresh, not Changed, which would
// erase the very list being read.
void ExerciseWindow::ChooseMistake(int row)
{
    if (!editor_ || row < 0 || row >= static_cast<int>(mistakes_.size()))
        return;
    const exercises::Mistake& mistake = mistakes_[static_cast<std::size_t>(row)];
    // The voice at fault that may be written: of two, the lower unless it is the given one.
    editor_->Select(mistake.chord,
                    editor_->Writable(mistake.voice) ? mistake.voice : mistake.otherVoice);
    Refresh();
}

void ExerciseWindow::ShowSolution()
{
    if (!editor_)
        return;
    // The solution is sought from the exercise alone; the notes written so far neither guide it
    // nor are touched.
    const exercises::Exercise& exercise = editor_->Current().exercise;
    const std::optional<std::vector<exercises::ChordNotes>> solution =
        exercises::FindSolution(exercise);
    // Thrown before any control is changed, so the window stays as it was.
    if (!solution)
        throw std::runtime_error("O programa não encontrou uma solução para este exercício que "
                                 "passe pelas regras.");
    // Without a cursor the staff frames no voice and its description covers every chord, so a
    // screen reader can read the whole solution.
    Solution->SetWork({exercise, *solution}, -1, exercises::Soprano, false, {}, -1);
    SolutionLabel->setText(exercise.givenVoice == exercises::Bass
                               ? QStringLiteral("Uma solução encontrada pelo programa, sobre o "
                                                "mesmo baixo:")
                               : QStringLiteral("Uma solução encontrada pelo programa, sob o "
                                                "mesmo soprano:"));
    // Stays until Start hides it for the next exercise.
    SolutionLabel->show();
    Solution->show();
    solutionShown_ = true;
}

// With nothing to undo, Changed is not called and a correction on show stands.
void ExerciseWindow::Undo()
{
    if (editor_ && editor_->Undo())
        Changed();
}

void ExerciseWindow::Redo()
{
    if (editor_ && editor_->Redo())
        Changed();
}

// Decides whether the exercise follows the main window's key. Work already written is not replaced
// here.
void ExerciseWindow::KeyChanged()
{
    const ui::MainView& view = shown_.Value();
    // With the key gone the exercise stays; Refresh only disables the button for a new one.
    if (!view.KeyChosen()) {
        Refresh();
        return;
    }
    if (!editor_) {
        NewExercise();
        return;
    }
    // A reference into editor_, which NewExercise replaces; it must not be used after that call,
    // hence the return there.
    const exercises::Exercise& exercise = editor_->Current().exercise;
    if (exercise.keyIndex == view.keyIndex) {
        Refresh();
        return;
    }
    // A drawn exercise with nothing written follows the key; anything else is kept.
    if (exercise.level >= 0 && !exercises::HasWrittenNotes(editor_->Current())) {
        // MayDiscard does not ask here, since no notes have been written.
        NewExercise();
        return;
    }
    StatusLabel->setText(QStringLiteral("A janela principal está em %1: “Novo exercício” "
                                        "começa um nessa tonalidade.")
                             .arg(ToQString(view.keyName)));
    Refresh();
}

// Returns an empty string when the dialog is cancelled, and callers then write nothing.
QString ExerciseWindow::SavePath(const QString& title, const QString& filter, const QString& suffix)
{
    QFileDialog dialog(this, title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    // Added when the name is typed without an extension.
    dialog.setDefaultSuffix(suffix);
    dialog.setDirectory(DocumentsFolder());
    dialog.selectFile(FileStem() + QStringLiteral(".") + suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().front();
}

void ExerciseWindow::Open()
{
    // Asked before the dialog, so a refusal does not come after a file has been picked.
    if (!MayDiscard(QStringLiteral("Abrir outro")))
        return;
    QFileDialog dialog(this, QStringLiteral("Abrir exercício"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({QStringLiteral("Exercícios do Tonivel (*.tonivel)"),
                           QStringLiteral("Todos os arquivos (*)")});
    dialog.setDirectory(DocumentsFolder());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    OpenFile(dialog.selectedFiles().front());
}

// Reads into a work of its own and reaches Start only at the end, so a file that fails leaves the
// present exercise untouched.
void ExerciseWindow::OpenFile(const QString& path)
{
    exercises::Work work;
    const QString name = QStringLiteral("“%1”").arg(QFileInfo(path).fileName());
    try {
        work = exercises::ReadExerciseFile(FilePath(path));
    } catch (const exercises::ExerciseFileError& error) {
        if (error.Line() == 0)
            throw;
        throw std::runtime_error(QStringLiteral("O exercício %1 não pôde ser aberto. %2")
                                     .arg(name, QString::fromUtf8(error.what()))
                                     .toStdString());
    }
    // Only an exercise the program can solve is offered.
    if (!exercises::FindSolution(work.exercise))
        throw std::runtime_error(
            QStringLiteral("O exercício %1 não tem solução que passe pelas regras de condução "
                           "das vozes: confira os graus e a voz dada.")
                .arg(name)
                .toStdString());
    Start(std::move(work));
}

void ExerciseWindow::Save()
{
    if (!editor_)
        return;
    const QString path =
        SavePath(QStringLiteral("Salvar exercício"),
                 QStringLiteral("Exercícios do Tonivel (*.tonivel)"), QStringLiteral("tonivel"));
    if (!path.isEmpty())
        SaveFile(path);
}

void ExerciseWindow::SaveFile(const QString& path)
{
    if (!editor_)
        return;
    SaveBytes(path, exercises::WriteExercise(editor_->Current()), "o exercício");
    // Only after the write: if SaveBytes throws, the work still counts as modified and MayDiscard
    // goes on asking.
    editor_->MarkSaved();
}

void ExerciseWindow::ExportPdf()
{
    if (!editor_)
        return;
    const QString path = SavePath(QStringLiteral("Exportar PDF"),
                                  QStringLiteral("Documentos PDF (*.pdf)"), QStringLiteral("pdf"));
    if (!path.isEmpty())
        WritePdf(path);
}

void ExerciseWindow::WritePdf(const QString& path)
{
    if (!editor_)
        return;
    // The faults go in as last corrected. After an edit Changed has emptied them and reset
    // corrected_, so the page never shows faults of an earlier state.
    const QByteArray bytes = ui::ExercisePdf(
        editor_->Current(), mistakes_, corrected_ ? ui::Correction::Done : ui::Correction::NotDone);
    // The length is given because a PDF may hold zero bytes, at which a plain C string would end.
    SaveBytes(path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
              "o PDF");
}

void ExerciseWindow::ExportMusicXml()
{
    if (!editor_)
        return;
    const QString path =
        SavePath(QStringLiteral("Exportar MusicXML"),
                 QStringLiteral("Partituras MusicXML (*.musicxml)"), QStringLiteral("musicxml"));
    if (!path.isEmpty())
        WriteMusicXml(path);
}

void ExerciseWindow::WriteMusicXml(const QString& path)
{
    if (!editor_)
        return;
    // Takes the notes without the correction. An export does not mark the work as saved, since
    // only the program's own file is meant to be gone on with.
    SaveBytes(path, exercises::MusicXml(editor_->Current()), "o arquivo MusicXML");
}

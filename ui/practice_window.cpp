/*
 * Builds the ear-training window and carries each user action to round_, which decides what
 * happens and answers with a Reply. Apply turns a Reply into effects: it stops or plays sound,
 * repaints the answers and the result line, restarts the timer and may ask the next question.
 * Timer ticks, clip markers, clip ends and key changes published by the main window come back
 * through round_ in the same way. clip_ holds the number of the practice's own sound, 0 for none,
 * and filters the player's news. Controls must all exist before the first ShowLevel, which
 * rebuilds the answer buttons and the tab order.
 */
#include "ui/practice_window.h"

#include "controls/application.h"
#include "controls/text.h"
#include "practice/answer_keys.h"
#include "practice/sound.h"
#include "practice/statistics.h"
#include "practice/tempo.h"
#include "ui/main_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QShortcut>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <utility>

namespace {

// The answer buttons: one row for the diatonic chords, one below for the secondary
// dominants, each under the chord it comes from, as the two views of the chord grid.
constexpr int AnswerWidth = 64;
constexpr int AnswerHeight = 25;
constexpr int AnswerGap = 6;
constexpr int AnswersPerRow = 7;
constexpr int AnswersLeft = 8;
constexpr int AnswersTop = 26;

constexpr int StatisticsRowHeight = 20;
// Must equal the number of cells that StatisticsRow returns for a row, which ShowStatistics copies
// one by one, and the number of widths listed in MakeStatisticsTable.
constexpr int StatisticsColumnCount = 5;
constexpr int PercentColumn = 3;
// Item data role under which ShowStatistics stores the bare percentage and PercentBar reads it,
// apart from the cell's text.
constexpr int PercentRole = Qt::UserRole + 1;

// Light green and light red behind a right and a wrong answer; the icon and the
// accessible description say the same without colour.
const QColor RightColour(0xb9, 0xe8, 0xb0);
const QColor WrongColour(0xf3, 0xb6, 0xb6);

const QString RightDescription = QStringLiteral("Resposta certa");
const QString RightAndGivenDescription = QStringLiteral("Resposta certa, a sua");
const QString WrongDescription = QStringLiteral("Sua resposta, errada");

// The round's clock: the steady clock's milliseconds.
std::chrono::milliseconds Now()
{
    // ScheduleTick subtracts this value from the round's deadline, and the round is given this
    // same function as its clock. The two must stay on one clock, or the time left would mean
    // nothing.
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
}

// Translates the player's way of ending into the round's. Failed leaves the switch and shares the
// last return, so a value outside the three cases would count as a failure too.
practice::SoundEnd SoundEndOf(player::TMediaPlayer::ClipEnd end)
{
    switch (end) {
    case player::TMediaPlayer::ClipEnd::Finished:
        return practice::SoundEnd::Finished;
    case player::TMediaPlayer::ClipEnd::Stopped:
        return practice::SoundEnd::Stopped;
    case player::TMediaPlayer::ClipEnd::Failed:
        break;
    }
    return practice::SoundEnd::Failed;
}

// Says each result once to a screen reader. Qt has no live region here: a notification
// that shows itself anew with each text is what screen readers read at once, as they
// read a desktop notification, wherever the focus is. It takes no room and no focus.
class Announcer final : public QWidget
{
public:
    explicit Announcer(QWidget* parent) : QWidget(parent)
    {
        // With no focus, no mouse events and no size, the widget can stay visible in the window,
        // which accessibility events need, without getting in the way of the controls.
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFixedSize(0, 0);
    }

    void Announce(const QString& text)
    {
        // The name is set before the event is sent, because a screen reader that hears of the
        // shown object then asks for its name. In the other order it could read the previous text.
        setAccessibleName(text);
        QAccessibleEvent shown(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&shown);
    }
};

// Accessibility factory that gives an Announcer the Notification role. The check is on the
// object's type, as Announcer has no Q_OBJECT and so no class name of its own. Null for other
// objects lets Qt go on to its other factories.
QAccessibleInterface* AnnouncerAccessible(const QString& /*className*/, QObject* object)
{
    if (auto* announcer = dynamic_cast<Announcer*>(object))
        return new QAccessibleWidget(announcer, QAccessible::Notification);
    return nullptr;
}

// A standard icon that keeps its colours on a disabled button.
QIcon KeptIcon(const QStyle* style, QStyle::StandardPixmap which)
{
    // Qt greys an icon for the disabled state unless it is given a pixmap for it. Adding the same
    // pixmap under both modes keeps the mark in colour on answers that are closed, which is when
    // ShowAnswerStates uses it.
    const QIcon base = style->standardIcon(which);
    QIcon icon;
    for (const QSize& size : base.availableSizes()) {
        const QPixmap pixmap = base.pixmap(size);
        icon.addPixmap(pixmap, QIcon::Normal);
        icon.addPixmap(pixmap, QIcon::Disabled);
    }
    return icon;
}

// The statistics: Ctrl+C copies the whole table, Tab leaves it.
class StatisticsGrid final : public QTableWidget
{
    Q_OBJECT

public:
    using QTableWidget::QTableWidget;

signals:
    // Ctrl+C, emitted through Application->Dispatch.
    void CopyAsked();

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        // The copy key is taken here, before the base class sees it, since the table's own
        // handling would not copy the whole grid. Other keys go on to QTableWidget.
        if (event->matches(QKeySequence::Copy)) {
            event->accept();
            Application->Dispatch([this] { emit CopyAsked(); });
            return;
        }
        QTableWidget::keyPressEvent(event);
    }
};

// Draws the percentage of right answers as a bar behind its text.
class PercentBar final : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints the bar first and the normal cell over it, so the text stays readable. A row without
    // a percentage holds an invalid value and gets no bar, while 0 percent gets a bar of no width.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        const QVariant percent = index.data(PercentRole);
        if (percent.isValid()) {
            QRect bar = option.rect.adjusted(2, 3, -2, -3);
            // Integer arithmetic, multiplied before it is divided: a bar area 108 pixels wide at
            // 75 percent gives 108 * 75 / 100 = 81. Dividing first would give 0 for all values
            // under 100.
            bar.setWidth(bar.width() * percent.toInt() / 100);
            QColor colour = option.palette.color(QPalette::Active, QPalette::Highlight);
            colour.setAlpha(110);
            painter->fillRect(bar, colour);
        }
        QStyledItemDelegate::paint(painter, option, index);
    }
};

} // namespace

// Makes the controls, then lays them out, then fills them. The order matters: LayOutControls needs
// the finished widgets, and ShowLevel orders the tabs over all of them and writes to the table and
// the score line. Without a seed, one is taken from std::random_device.
PracticeWindow::PracticeWindow(const ui::PublishedView& shown, ui::MainWindowRequests& main,
                               std::optional<std::uint32_t> seed)
    : shown_(shown), main_(main), round_(seed ? *seed : std::random_device{}(), &Now),
      tick_(new QTimer(this))
{
    // A function-local static runs its initializer once in the process, so opening a second
    // practice window does not install the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(AnnouncerAccessible);
        return true;
    }();
    (void)factoryInstalled;
    SetCaption("Treino de ouvido - Tonivel");
    // Single shot, because each Apply works out the next deadline anew. The precise type keeps to
    // the millisecond; Qt's default coarse timer may be off by 5 percent, 75 ms on a wait of 1500
    // ms.
    tick_->setSingleShot(true);
    tick_->setTimerType(Qt::PreciseTimer);
    connect(tick_, &QTimer::timeout, this,
            [this] { Application->Dispatch([this] { Apply(round_.Tick()); }); });
    // A key change in the main window ends the question waiting.
    connect(&shown_, &ui::PublishedView::Changed, this,
            [this] { Application->Dispatch([this] { ViewChange(); }); });
    // Connected straight to the slots, without Dispatch, so that the clip's number is compared
    // with clip_ at the moment the news comes; the slots dispatch the rest themselves.
    connect(&main_.Clips(), &ui::ClipNews::MarkerReached, this, &PracticeWindow::ClipMarker);
    connect(&main_.Clips(), &ui::ClipNews::Ended, this, &PracticeWindow::ClipEnded);
    MakeLevelControls();
    MakeQuestionButtons();
    MakeAnswerButtons();
    MakeResultLines();
    MakeStatisticsTable();
    LayOutControls();
    MakeShortcuts();
    ShowLevel();
    ShowLine();
}

// Gives the text also as the accessible name, and the fixed height shared with the answer buttons.
// The window is the parent and so owns the button.
QPushButton* PracticeWindow::MakeButton(const QString& text, const QString& tip)
{
    auto* made = new QPushButton(text, this);
    made->setAccessibleName(text);
    made->setToolTip(tip);
    // Enter presses the button that has the focus, as Space does.
    made->setAutoDefault(true);
    made->setFixedHeight(AnswerHeight);
    return made;
}

// Both lists are filled before their signals are connected, so adding the items and choosing the
// default tempo does not reach the handlers.
void PracticeWindow::MakeLevelControls()
{
    levelLabel_ = new QLabel(QStringLiteral("&Nível:"), this);
    LevelList = new QComboBox(this);
    for (const practice::Level& level : practice::Levels)
        LevelList->addItem(ToQString(level.listText));
    LevelList->setAccessibleName(QStringLiteral("Nível"));
    LevelList->setToolTip(QStringLiteral("Que acordes as perguntas tocam (Alt+N)"));
    levelLabel_->setBuddy(LevelList);
    // Taken after the list's own handling of the choice, out of its popup.
    connect(
        LevelList, &QComboBox::currentIndexChanged, this,
        [this] { Application->Dispatch([this] { LevelChange(); }); }, Qt::QueuedConnection);

    RandomKeyBox = new QCheckBox(QStringLiteral("Sortear a tonalidade"), this);
    RandomKeyBox->setAccessibleName(RandomKeyBox->text());
    RandomKeyBox->setToolTip(QStringLiteral(
        "Antes de cada pergunta, escolher uma tonalidade ao acaso na janela principal"));
    AdvanceBox = new QCheckBox(QStringLiteral("Avançar quando acertar"), this);
    AdvanceBox->setAccessibleName(AdvanceBox->text());
    AdvanceBox->setToolTip(QStringLiteral("Fazer a próxima pergunta 1,5 s depois de um acerto"));
    // Unticked while the next question waits, it does not come.
    connect(AdvanceBox, &QCheckBox::toggled, this, [this](bool checked) {
        Application->Dispatch([this, checked] { Apply(round_.SetAdvance(checked)); });
    });

    tempoLabel_ = new QLabel(QStringLiteral("&%1:").arg(ToQString(practice::TempoLabel)), this);
    TempoList = new QComboBox(this);
    for (const practice::TempoChoice& choice : practice::Tempos)
        TempoList->addItem(ToQString(choice.text));
    TempoList->setCurrentIndex(TempoIndex(practice::DefaultTempo));
    connect(TempoList, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The signal carries -1 when a combo box has no current item, so the index is checked
        // before it is used in Tempos.
        if (index >= 0 && index < static_cast<int>(practice::Tempos.size()))
            round_.SetTempo(practice::Tempos[static_cast<std::size_t>(index)].tempo);
    });
    TempoList->setAccessibleName(ToQString(practice::TempoLabel));
    TempoList->setToolTip(
        QStringLiteral("A velocidade da cadência, do acorde e da resolução (Alt+A)"));
    tempoLabel_->setBuddy(TempoList);
}

// Finds the row of a tempo in the list, whose rows follow the order of practice::Tempos. A tempo
// that is not there gives row 0.
int PracticeWindow::TempoIndex(practice::Tempo tempo)
{
    for (std::size_t i = 0; i < practice::Tempos.size(); ++i)
        if (practice::Tempos[i].tempo == tempo)
            return static_cast<int>(i);
    return 0;
}

void PracticeWindow::MakeQuestionButtons()
{
    NewQuestionButton = MakeButton(QStringLiteral("Nova pergunta"),
                                   QStringLiteral("Tocar a cadência e um novo acorde (Enter)"));
    // As the default button it answers Enter when no other button has the focus.
    NewQuestionButton->setDefault(true);
    RepeatCadenceButton = MakeButton(QStringLiteral("Repetir cadência"),
                                     QStringLiteral("Tocar de novo a cadência (C)"));
    RepeatChordButton =
        MakeButton(QStringLiteral("Repetir acorde"), QStringLiteral("Tocar de novo o acorde (R)"));
    connect(NewQuestionButton, &QAbstractButton::clicked, this,
            Handler(this, &PracticeWindow::NewQuestion));
    connect(RepeatCadenceButton, &QAbstractButton::clicked, this,
            Handler(this, &PracticeWindow::RepeatCadence));
    connect(RepeatChordButton, &QAbstractButton::clicked, this,
            Handler(this, &PracticeWindow::RepeatChord));
}

// The buttons are made by ShowLevel, which knows the level's answers.
void PracticeWindow::MakeAnswerButtons()
{
    answersBox_ = new QGroupBox(QStringLiteral("Respostas"), this);
    // The width is two margins, seven buttons and six gaps: 2 * 8 + 7 * 64 + 6 * 6 = 500. The
    // height is the title's room, two rows, the gap between them and the lower margin: 26 + 2 * 25
    // + 6 + 8 = 90. The size does not depend on the level, so a change of level leaves the window
    // as it is.
    answersBox_->setFixedSize(2 * AnswersLeft + AnswersPerRow * AnswerWidth +
                                  (AnswersPerRow - 1) * AnswerGap,
                              AnswersTop + 2 * AnswerHeight + AnswerGap + AnswersLeft);
}

void PracticeWindow::MakeResultLines()
{
    ResultLine = new QLabel(this);
    ResultLine->setTextFormat(Qt::PlainText);
    ResultLine->setWordWrap(true);
    ResultLine->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    ResultLine->setMargin(3);
    ResultLine->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Room for three wrapped lines whatever the text, so a longer result does not move the
    // controls below. With a line spacing of 16 pixels this is 3 * 16 + 10 = 58.
    ResultLine->setFixedHeight(3 * ResultLine->fontMetrics().lineSpacing() + 10);
    ResultLine->setAccessibleDescription(QStringLiteral("Resultado"));

    HearRightButton = MakeButton(QStringLiteral("Ouvir a resposta certa"),
                                 QStringLiteral("Tocar só o acorde da pergunta"));
    HearMineButton = MakeButton(QStringLiteral("Ouvir a minha resposta"),
                                QStringLiteral("Tocar só o acorde que você respondeu"));
    connect(HearRightButton, &QAbstractButton::clicked, this,
            Handler(this, &PracticeWindow::HearRight));
    connect(HearMineButton, &QAbstractButton::clicked, this,
            Handler(this, &PracticeWindow::HearMine));
    // Shown after a wrong answer only, without moving what is below them.
    for (QPushButton* compare : {HearRightButton, HearMineButton}) {
        QSizePolicy policy = compare->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        compare->setSizePolicy(policy);
        compare->hide();
    }

    ScoreLine = new QLabel(this);
    ScoreLine->setTextFormat(Qt::PlainText);
    ScoreLine->setAccessibleDescription(QStringLiteral("Placar"));
}

void PracticeWindow::MakeStatisticsTable()
{
    statisticsLabel_ = new QLabel(QStringLiteral("&Estatísticas do nível"), this);
    // Made with the rows of the largest level; ShowStatistics then cuts or restores rows to the
    // current level's count, while the table's outer size stays.
    auto* grid = new StatisticsGrid(practice::MostAnswers, StatisticsColumnCount, this);
    StatisticsTable = grid;
    statisticsLabel_->setBuddy(grid);
    // Called directly, as StatisticsGrid already emits CopyAsked from within Dispatch.
    connect(grid, &StatisticsGrid::CopyAsked, this, [this] { CopyStatistics(); });
    grid->setAccessibleName(QStringLiteral("Estatísticas"));
    grid->setToolTip(QStringLiteral("Ctrl+C copia a tabela"));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    // By default Tab would walk the cells and the keyboard could not leave the table with it.
    grid->setTabKeyNavigation(false);
    grid->setWordWrap(false);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(StatisticsRowHeight);
    grid->horizontalHeader()->setSectionsClickable(false);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QStringList titles;
    for (std::string_view title : practice::StatisticsColumns)
        titles << ToQString(title);
    grid->setHorizontalHeaderLabels(titles);
    const int widths[StatisticsColumnCount] = {64, 64, 56, 112, 84};
    int tableWidth = 2 * grid->frameWidth();
    for (int column = 0; column < StatisticsColumnCount; ++column) {
        grid->setColumnWidth(column, widths[column]);
        tableWidth += widths[column];
    }
    // The delegate is a child of the grid, which deletes it; setItemDelegateForColumn itself does
    // not take ownership.
    grid->setItemDelegateForColumn(PercentColumn, new PercentBar(grid));
    // Both scroll bars are off, so the fixed size must hold the content in full: the column
    // widths, 64 + 64 + 56 + 112 + 84 = 380, plus the frame on both sides, and the header plus
    // MostAnswers rows of 20 pixels plus the frame.
    grid->setFixedSize(tableWidth, grid->horizontalHeader()->sizeHint().height() +
                                       practice::MostAnswers * StatisticsRowHeight +
                                       2 * grid->frameWidth());

    CopyButton = MakeButton(QStringLiteral("Copiar"),
                            QStringLiteral("Copiar as estatísticas como texto separado por "
                                           "tabulações (Ctrl+C na tabela)"));
    connect(CopyButton, &QAbstractButton::clicked, this,
            Handler(this, &PracticeWindow::CopyStatistics));
    CloseButton = MakeButton(QStringLiteral("Fechar"), QStringLiteral("Fechar o treino (Esc)"));
    // Goes to close() without a Dispatch, because closeEvent does its work inside one. Esc and the
    // title bar's button take the same way.
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    announcer_ = new Announcer(this);
}

// Left: the question and its answers; right: the statistics. The window keeps the size
// of its contents, which never change size.
void PracticeWindow::LayOutControls()
{
    auto* levelRow = new QHBoxLayout;
    levelRow->addWidget(levelLabel_);
    levelRow->addWidget(LevelList, 1);
    levelRow->addSpacing(8);
    levelRow->addWidget(tempoLabel_);
    levelRow->addWidget(TempoList);
    auto* boxesRow = new QHBoxLayout;
    boxesRow->addWidget(RandomKeyBox);
    boxesRow->addWidget(AdvanceBox);
    boxesRow->addStretch();
    auto* questionRow = new QHBoxLayout;
    for (QPushButton* control : {NewQuestionButton, RepeatCadenceButton, RepeatChordButton})
        questionRow->addWidget(control);
    questionRow->addStretch();
    auto* compareRow = new QHBoxLayout;
    compareRow->addWidget(HearRightButton);
    compareRow->addWidget(HearMineButton);
    compareRow->addStretch();
    auto* left = new QVBoxLayout;
    left->addLayout(levelRow);
    left->addLayout(boxesRow);
    left->addLayout(questionRow);
    left->addWidget(answersBox_);
    left->addWidget(ResultLine);
    left->addLayout(compareRow);
    left->addWidget(ScoreLine);
    left->addStretch(1);
    auto* copyRow = new QHBoxLayout;
    copyRow->addStretch();
    copyRow->addWidget(CopyButton);
    copyRow->addWidget(CloseButton);
    auto* right = new QVBoxLayout;
    right->addWidget(statisticsLabel_);
    right->addWidget(StatisticsTable);
    right->addLayout(copyRow);
    right->addStretch(1);
    for (QBoxLayout* layout : std::initializer_list<QBoxLayout*>{levelRow, boxesRow, questionRow,
                                                                 compareRow, copyRow, left, right})
        layout->setSpacing(8);
    auto* columns = new QHBoxLayout(this);
    columns->setContentsMargins(10, 10, 10, 10);
    columns->setSpacing(16);
    columns->addLayout(left);
    columns->addLayout(right);
    // A label that wraps words has no natural width, so it takes the width of the answers box
    // above it and its text wraps there.
    ResultLine->setFixedWidth(answersBox_->width());
    // The layout now sets the window's size from its size hint, and the user cannot resize it.
    // Hidden compare buttons count towards the hint because they retain their size.
    columns->setSizeConstraint(QLayout::SetFixedSize);
}

// Binds R, C and, for each digit 1 to 7, the plain key, the keypad key and Shift with the key.
// That makes 2 + 7 * 3 = 23 shortcuts, which work wherever the focus is in the window.
void PracticeWindow::MakeShortcuts()
{
    const auto shortcut = [this](const QKeySequence& keys, const std::function<void()>& action) {
        auto* made = new QShortcut(keys, this);
        made->setContext(Qt::WindowShortcut);
        // The action is copied into the connection, since the reference passed to the helper does
        // not outlive the call.
        connect(made, &QShortcut::activated, this, [action] { Application->Dispatch(action); });
    };
    shortcut(QKeySequence(Qt::Key_R), [this] { RepeatChord(); });
    shortcut(QKeySequence(Qt::Key_C), [this] { RepeatCadence(); });
    for (int digit = 1; digit <= 7; ++digit)
        for (bool shift : {false, true}) {
            const auto answer = [this, key = practice::AnswerKey{digit, shift}] { AnswerKey(key); };
            // Qt's digit key codes are consecutive, so Key_0 + 3 is Key_3.
            const auto digitKey = static_cast<Qt::Key>(Qt::Key_0 + digit);
            if (shift) {
                shortcut(QKeySequence(Qt::ShiftModifier | digitKey), answer);
            } else {
                shortcut(QKeySequence(digitKey), answer);
                // A keypad digit arrives with KeypadModifier, which the plain sequence does not
                // contain, so it is bound separately to the same answer.
                shortcut(QKeySequence(Qt::KeypadModifier | digitKey), answer);
            }
        }
}

void PracticeWindow::AnswerKey(const practice::AnswerKey& key)
{
    // A key takes the same road as a click from here on: AnswerWith also ends in Answered, so
    // focus, score and announcement behave alike for both.
    Answered(round_.Press(key));
}

PracticeWindow::~PracticeWindow()
{
    // The timer is a child and is deleted by QObject's destructor, after round_ and the other
    // members are gone. It is stopped while they still exist, as its handler uses them.
    tick_->stop();
}

// Asks the next question, from the button, Enter or a Reply with ask set. The steps run in a fixed
// order: drop the old question, choose the key, ask in the key now shown, update the mark, and
// only then Apply, which starts the sound.
void PracticeWindow::NewQuestion()
{
    // The new question replaces the one waiting, which ends unsaid: the key drawn next
    // must not end it as a key change.
    Apply(round_.Drop());
    if (RandomKeyBox->isChecked()) {
        // Chosen in the key list as the student would: the field shows the question's key.
        main_.ChooseKeyAt(round_.DrawKeyPosition());
    }
    // The key is read from the published view and not from the position drawn, so the question is
    // in the key the main window shows, also when no key is drawn at random.
    practice::Reply reply = round_.Ask(shown_.Value().keyIndex);
    // MarkAnswer clears the mark as long as the question has no grade, so the previous answer's
    // frame is gone before the new question sounds. When no question waits, the main window is
    // left alone.
    if (Session().Waiting())
        MarkAnswer();
    Apply(std::move(reply));
}

void PracticeWindow::RepeatCadence()
{
    Apply(round_.RepeatCadence());
}

void PracticeWindow::RepeatChord()
{
    Apply(round_.RepeatChord());
}

void PracticeWindow::AnswerWith(int answer)
{
    Answered(round_.Answer(answer));
}

// Handles the Reply to an answer, from a button or a key. A newly accepted answer has three signs
// together: the phase is Answered, the line is Result and the line has just changed. Other
// replies, such as one to an answer that was not taken, go straight to Apply.
void PracticeWindow::Answered(practice::Reply reply)
{
    if (round_.CurrentPhase() != practice::Phase::Answered ||
        round_.CurrentLine() != practice::Line::Result || !reply.lineChanged) {
        Apply(std::move(reply));
        return;
    }
    // Looked at first: the answers close as soon as anything shows the new state.
    const bool answerHadFocus =
        std::find(AnswerButtons.begin(), AnswerButtons.end(), focusWidget()) != AnswerButtons.end();
    // ShowAnswerStates may disable the focused button, and Qt would then pass the focus to
    // whatever comes next in the tab order. Putting it on the next-question button first lets
    // Enter or Space go on.
    if (answerHadFocus)
        NewQuestionButton->setFocus();
    // These dereferences rely on the check above: an answered question has both a current question
    // and a grade.
    const practice::Question& question = *Session().Current();
    const practice::Grade& grade = *Session().LastGrade();
    // Comes before shown is worked out, because it may flip the chord grid to its other view, and
    // RowShows looks at the row as published after that.
    MarkAnswer();
    const bool shown = shown_.Value().keyIndex == question.keyIndex &&
                       shown_.Value().RowShows(question.chord.name);
    const QString result = ToQString(practice::ResultText(question, grade, shown));
    // Updates ScoreLine, whose text ShowResult's announcement includes, so it must come before it;
    // otherwise the old score would be read aloud.
    ShowStatistics();
    // The line and the score, said once.
    ShowResult(result, result + QStringLiteral(" ") + ScoreLine->text() + QStringLiteral("."));
    // The result is already on the line. The remaining parts of the reply, such as a sound to
    // play, still go through Apply.
    reply.lineChanged = false;
    Apply(std::move(reply));
}

void PracticeWindow::HearRight()
{
    Apply(round_.HearRight());
}

void PracticeWindow::HearMine()
{
    Apply(round_.HearMine());
}

// Reads the list's current row instead of a signal argument. The connection is queued, so after
// two quick choices the first call takes the last row and the second finds the level already set
// and returns.
void PracticeWindow::LevelChange()
{
    const int level = LevelList->currentIndex();
    if (level < 0 || level == Session().LevelIndex())
        return;
    // The round changes level first, as MarkAnswer and ShowLevel read the session. The buttons are
    // rebuilt before Apply, whose ShowAnswerStates matches them to the answers by index.
    practice::Reply reply = round_.SetLevel(level);
    MarkAnswer();
    ShowLevel();
    Apply(std::move(reply));
}

// Runs after each published change of the main window, not just a change of key; round_ is given
// the current key and decides whether the question still stands.
void PracticeWindow::ViewChange()
{
    Apply(round_.KeyShown(shown_.Value().keyIndex));
}

void PracticeWindow::CopyStatistics()
{
    QGuiApplication::clipboard()->setText(
        ToQString(practice::StatisticsText(Session().CurrentLevel(), Session().Stats())));
}

// Closes the round through Apply, so that the sound and the timer follow its reply as for other
// actions. The base class then gets the event and settles what becomes of the window.
void PracticeWindow::closeEvent(QCloseEvent* event)
{
    Application->Dispatch([this] {
        Apply(round_.Close());
        // The answer's mark goes with the window.
        if (Session().LastGrade())
            main_.ShowAnswerChord(QString());
    });
    TForm::closeEvent(event);
}

void PracticeWindow::keyPressEvent(QKeyEvent* event)
{
    // Enter on the keypad carries KeypadModifier; taking it out lets both Enter keys pass the test
    // for no modifiers. Shift, Ctrl or Alt with the key still goes to the base class.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // A focused push button uses up Enter itself, so this is reached when the focus is elsewhere,
    // such as on a list or a check box that lets the key through.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        modifiers == Qt::NoModifier) {
        event->accept();
        Application->Dispatch([this] { NewQuestion(); });
        return;
    }
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    TForm::keyPressEvent(event);
}

namespace {

// The column of each answer's button: diatonic chords left to right on the first row, each
// secondary dominant under the chord of its column or transformation.
std::vector<int> AnswerColumns(std::span<const practice::Answer> answers)
{
    std::vector<int> columnOf(answers.size(), 0);
    int next = 0;
    for (std::size_t i = 0; i < answers.size(); ++i)
        if (!answers[i].altered)
            columnOf[i] = next++;
    for (std::size_t i = 0; i < answers.size(); ++i)
        if (answers[i].altered)
            for (std::size_t j = 0; j < answers.size(); ++j)
                if (!answers[j].altered && answers[j].index == answers[i].index)
                    columnOf[i] = columnOf[j];
    return columnOf;
}

} // namespace

// Makes the button for one answer. Its index is at once the place in the level's answers, the
// place in AnswerButtons and the number given to round_, so the three must keep the same order.
QPushButton* PracticeWindow::MakeAnswerButton(std::size_t index, const practice::Answer& answer,
                                              int column)
{
    auto* button = new QPushButton(answersBox_);
    button->setAutoDefault(true);
    button->setFocusPolicy(Qt::StrongFocus);
    // Starts closed; ShowAnswerStates opens it when the round takes answers.
    button->setEnabled(false);
    connect(button, &QPushButton::clicked, this, [this, index] {
        Application->Dispatch([this, index] { AnswerWith(static_cast<int>(index)); });
    });
    const QString text = ToQString(answer.Text());
    button->setText(text);
    button->setAccessibleName(text);
    // Not every answer need have a key; the tip then leaves the key out. For one with Shift it
    // says "teclas", in the plural.
    const std::optional<practice::AnswerKey> key = practice::KeyOf(answer);
    button->setToolTip(
        !key ? QStringLiteral("Responder %1").arg(text)
        : key->shift
            ? QStringLiteral("Responder %1 (teclas %2)").arg(text, ToQString(KeyText(*key)))
            : QStringLiteral("Responder %1 (tecla %2)").arg(text, ToQString(KeyText(*key))));
    // One column is 64 + 6 = 70 pixels, so column 2 starts at 8 + 2 * 70 = 148. An altered answer
    // goes one row down, to 26 + 25 + 6 = 57.
    button->setGeometry(AnswersLeft + column * (AnswerWidth + AnswerGap),
                        AnswersTop + (answer.altered ? AnswerHeight + AnswerGap : 0), AnswerWidth,
                        AnswerHeight);
    // A child added to a parent that is already on screen stays hidden until it is shown, as
    // happens here after a change of level.
    button->show();
    return button;
}

// Tab goes as the eye reads: the level and the tempo on the first row, then the boxes,
// the question's buttons, the answers, and the rest.
void PracticeWindow::OrderTabs()
{
    std::vector<QWidget*> order{LevelList,        TempoList,         RandomKeyBox,
                                AdvanceBox,       NewQuestionButton, RepeatCadenceButton,
                                RepeatChordButton};
    order.insert(order.end(), AnswerButtons.begin(), AnswerButtons.end());
    order.insert(order.end(),
                 {HearRightButton, HearMineButton, StatisticsTable, CopyButton, CloseButton});
    // Each call links one pair, so the pairs are set from first to last to form a single chain. It
    // must be done again whenever the answer buttons are rebuilt, as new ones join the end of the
    // tab order.
    for (std::size_t i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// Rebuilds what depends on the level. The buttons are deleted at once and not later, so this must
// not run from within the click of one of them; LevelChange comes from the list, through a queued
// connection.
void PracticeWindow::ShowLevel()
{
    const std::span<const practice::Answer> answers = Session().CurrentLevel().answers;
    const std::vector<int> columnOf = AnswerColumns(answers);
    // Only the level's answers exist: a screen reader meets no empty slot.
    for (QPushButton* button : AnswerButtons)
        delete button;
    // Cleared right after the deletion, so no call below can meet a pointer to a deleted button.
    AnswerButtons.clear();
    for (std::size_t i = 0; i < answers.size(); ++i)
        AnswerButtons.push_back(MakeAnswerButton(i, answers[i], columnOf[i]));
    OrderTabs();
    ShowAnswerStates();
    ShowStatistics();
}

// Puts text on the line and has it announced. said replaces it for the announcement when it is not
// empty, as Answered does to add the score.
void PracticeWindow::ShowResult(const QString& text, const QString& said)
{
    ResultLine->setText(text);
    // Its text is its name, for a screen reader that goes to it; the announcer says it
    // once wherever the focus is.
    ResultLine->setAccessibleName(text);
    // Nothing is said while the window is hidden, so the starting line set by the constructor
    // stays silent. The cast relies on announcer_ being the Announcer made in MakeStatisticsTable.
    if (isVisible())
        static_cast<Announcer*>(announcer_)->Announce(said.isEmpty() ? text : said);
}

// Redraws the answer buttons from the round's state alone, so it can be called at any time and
// undoes earlier marks. With answer 2 right and 4 given, button 2 turns green, button 4 red, the
// others go back to plain, and both compare buttons appear. With 2 given, only button 2 is marked
// and the compare buttons stay hidden.
void PracticeWindow::ShowAnswerStates()
{
    const std::optional<practice::Question>& question = Session().Current();
    const std::optional<practice::Grade>& grade = Session().LastGrade();
    for (std::size_t i = 0; i < AnswerButtons.size(); ++i) {
        QPushButton* button = AnswerButtons[i];
        const int answer = static_cast<int>(i);
        // A grade is taken to imply a question, which is why question is dereferenced once grade
        // is set. Before there is a grade, both flags are false and no button gives the answer
        // away.
        const bool right = grade && question->answer == answer;
        const bool wrong = grade && !grade->right && grade->given == answer;
        button->setEnabled(round_.AnswersOpen());
        if (right || wrong) {
            QPalette palette = button->palette();
            palette.setColor(QPalette::Button, right ? RightColour : WrongColour);
            // A marked answer reads as clearly as an enabled one.
            palette.setColor(QPalette::Disabled, QPalette::ButtonText,
                             palette.color(QPalette::Active, QPalette::ButtonText));
            button->setPalette(palette);
            button->setIcon(KeptIcon(style(), right ? QStyle::SP_DialogApplyButton
                                                    : QStyle::SP_DialogCancelButton));
            const QString description =
                right ? (grade->right ? RightAndGivenDescription : RightDescription)
                      : WrongDescription;
            // Written only when it differs, so that the many calls through Apply do not tell a
            // screen reader of a change that did not happen.
            if (button->accessibleDescription() != description)
                button->setAccessibleDescription(description);
        } else {
            // An empty palette drops the colours set for a mark, and the button takes its parent's
            // and the style's again.
            button->setPalette(QPalette());
            button->setIcon(QIcon());
            if (!button->accessibleDescription().isEmpty())
                button->setAccessibleDescription(QString());
        }
    }
    const bool missed = grade && !grade->right;
    HearRightButton->setVisible(missed);
    HearMineButton->setVisible(missed);
    if (missed) {
        HearRightButton->setToolTip(QStringLiteral("Tocar só %1, a resposta certa")
                                        .arg(QString::fromStdString(question->chord.name)));
        HearMineButton->setToolTip(QStringLiteral("Tocar só %1, a sua resposta")
                                       .arg(QString::fromStdString(grade->givenChord.name)));
    }
    // There is something to repeat as soon as a question exists, also after it has been answered.
    RepeatCadenceButton->setEnabled(question.has_value());
    RepeatChordButton->setEnabled(question.has_value());
}

// Refills the table and the score line from the session. Cells are made the first time a row needs
// them and reused later; a smaller row count deletes the rows beyond it, and a larger one brings
// back rows with null items.
void PracticeWindow::ShowStatistics()
{
    const practice::Level& level = Session().CurrentLevel();
    const practice::Statistics& statistics = Session().Stats();
    StatisticsTable->setRowCount(statistics.AnswerCount());
    for (int row = 0; row < statistics.AnswerCount(); ++row) {
        const std::array<std::string, 5> cells = practice::StatisticsRow(level, statistics, row);
        for (int column = 0; column < StatisticsColumnCount; ++column) {
            QTableWidgetItem* item = StatisticsTable->item(row, column);
            if (!item) {
                item = new QTableWidgetItem;
                // Enabled but neither selectable nor editable, so the table is for reading only.
                item->setFlags(Qt::ItemIsEnabled);
                item->setTextAlignment(column == 0 || column == 4 ? Qt::AlignLeft | Qt::AlignVCenter
                                                                  : Qt::AlignCenter);
                StatisticsTable->setItem(row, column, item);
            }
            item->setText(ToQString(cells[static_cast<std::size_t>(column)]));
        }
        const std::optional<int> percent = statistics.Percent(row);
        // With no percentage for the row, an invalid value replaces the old one, and PercentBar
        // stops drawing the bar left from before.
        StatisticsTable->item(row, PercentColumn)
            ->setData(PercentRole, percent ? QVariant(*percent) : QVariant());
    }
    const QString score = ToQString(practice::ScoreText(statistics));
    ScoreLine->setText(score);
    ScoreLine->setAccessibleName(score);
}

// Shows the text for the round's current line. The Question case dereferences the current
// question, so the round must hold one whenever it reports that line.
void PracticeWindow::ShowLine()
{
    switch (round_.CurrentLine()) {
    case practice::Line::Start:
        ShowResult(ToQString(practice::StartText));
        break;
    case practice::Line::NoKey:
        ShowResult(ToQString(practice::NoKeyText));
        break;
    case practice::Line::Question:
        ShowResult(ToQString(practice::QuestionText(*Session().Current())));
        break;
    case practice::Line::KeyChanged:
        ShowResult(ToQString(practice::KeyChangedText));
        break;
    case practice::Line::Result:
        // Shown with the score as the answer is taken (Answered).
        break;
    }
}

// Carries out a Reply, in an order that matters. The old sound stops before a new one is played,
// as StopSound would otherwise silence the new clip. The timer is set before Play, which may
// throw. A new question comes last, since NewQuestion calls Apply again and the state of this
// reply must be finished by then.
void PracticeWindow::Apply(practice::Reply reply)
{
    if (reply.stop)
        StopSound();
    ShowAnswerStates();
    if (reply.lineChanged)
        ShowLine();
    ScheduleTick();
    if (reply.play)
        Play(std::move(*reply.play));
    if (reply.ask)
        NewQuestion();
}

// Sets the single timer to the round's next deadline, or stops it when there is none. Starting a
// running timer restarts it, so there is never more than one tick to come.
void PracticeWindow::ScheduleTick()
{
    const std::optional<std::chrono::milliseconds> deadline = round_.Deadline();
    if (!deadline) {
        tick_->stop();
        return;
    }
    // The deadline is a point in time and the timer wants a span: a deadline of 10500 at 9000
    // gives 1500 ms. One already past would give a negative span, so it is raised to 0 and fires
    // on the next pass of the event loop.
    tick_->start(std::max(std::chrono::milliseconds(0), *deadline - Now()));
}

void PracticeWindow::Play(practice::Sound sound)
{
    try {
        clip_ = main_.PlayClip(std::move(sound.bytes));
    } catch (...) {
        // Not heard: a question waiting for it is not asked (the error box says why).
        clip_ = 0;
        Apply(round_.SoundEnded(practice::SoundEnd::Failed));
        throw;
    }
}

void PracticeWindow::ClipMarker(unsigned clip, const QString& marker)
{
    // News of other clips, or of one already replaced, is dropped, so a late marker cannot move
    // the current question on. The marker is captured by reference, so the action has to run
    // before this slot returns.
    if (clip != 0 && clip == clip_)
        Application->Dispatch([this, &marker] { Apply(round_.Marker(marker.toStdString())); });
}

void PracticeWindow::ClipEnded(unsigned clip, player::TMediaPlayer::ClipEnd end)
{
    if (clip == 0 || clip != clip_)
        return;
    // Cleared before the round is told. Its reply may start a new clip, whose number must not be
    // wiped afterwards, and a stop in that reply then has no finished clip to name.
    clip_ = 0;
    Application->Dispatch([this, end] { Apply(round_.SoundEnded(SoundEndOf(end))); });
}

// Brings the main window's mark in line with the session. The mark is shown only for a graded
// question whose key the main window still shows; in the other cases an empty name clears it.
void PracticeWindow::MarkAnswer()
{
    const std::optional<practice::Question>& question = Session().Current();
    if (!question || !Session().LastGrade() || shown_.Value().keyIndex != question->keyIndex) {
        main_.ShowAnswerChord(QString());
        return;
    }
    const practice::Answer& asked = question->AskedAnswer();
    const std::string function(asked.Text());
    if (asked.place == practice::ChordPlace::ChordRow) {
        // The view that shows the function asked, as a click on the grid shows it.
        const auto shows = [this, &function, &question] {
            // Name and degree must both match, as the same chord can stand in the row under
            // another function.
            for (const ui::MainView::FieldChord& chord : shown_.Value().chords)
                if (chord.degree == function && chord.name == question->chord.name)
                    return true;
            return false;
        };
        // There are two views, so one flip is enough to reach the other. It comes before
        // ShowAnswerChord, which marks cells by their text and header and so needs the right view
        // in place.
        if (!shows())
            Application->Dispatch([this] { main_.SwitchChordView(); });
    }
    main_.ShowAnswerChord(QString::fromStdString(question->chord.name),
                          QString::fromStdString(function));
}

// Only the practice's own sound: a recording, or a chord heard from the main window
// since, sounds on.
void PracticeWindow::StopSound()
{
    // clip_ is set to 0 before StopClip is called, so if the player reports the end of that clip
    // during the call, ClipEnded ignores it and the round does not take it as the end of a sound
    // it waits for.
    main_.StopClip(std::exchange(clip_, 0));
}

#include "practice_window.moc"

#include "ui/tool_windows.h"

#include "controls/application.h"
#include "ui/exercise_window.h"
#include "ui/main_form.h"
#include "ui/practice_window.h"
#include "ui/staff_window.h"
#include "ui/window_places.h"

namespace ui {

ToolWindows::ToolWindows(TForm1& main) : QObject(&main), main_(main)
{
    connect(main.PracticeButton, &QPushButton::clicked, this,
            [this] { Application->Dispatch([this] { OpenPractice(); }); });
    connect(main.StaffButton, &QPushButton::clicked, this,
            [this] { Application->Dispatch([this] { OpenStaff(); }); });
    connect(main.ExercisesButton, &QPushButton::clicked, this,
            [this] { Application->Dispatch([this] { OpenExercises(); }); });
    connect(&main, &TForm1::Closing, this, &ToolWindows::CloseAll);
    // The tool windows work with the main window's view and requests: they go before
    // any of the main window does.
    connect(&main, &TForm1::Ending, this, [this] {
        exercises_.reset();
        practice_.reset();
        staff_.reset();
    });
}

ToolWindows::~ToolWindows() = default;

namespace {

QRect Global(const QWidget& widget)
{
    return {widget.mapToGlobal(QPoint(0, 0)), widget.size()};
}

} // namespace

// What a tool window leaves in sight: the chord grid and the seventh-chord grid.
QRect ToolWindows::ChordGridArea() const
{
    return Global(*main_.StringGrid1);
}

QRect ToolWindows::GridsArea() const
{
    return ChordGridArea().united(Global(*main_.StringGrid2));
}

// Each window is placed leaving room for the other where the screen has room for both;
// the other's size is measured on one made for it when it has not been opened yet.
void ToolWindows::OpenPractice()
{
    if (!practice_) {
        practice_ = std::make_unique<PracticeWindow>(main_.Shown(), main_);
        std::optional<placement::ToolFrame> staff;
        if (staff_) {
            staff = ToolFrameOf(*staff_, main_);
        } else {
            StaffWindow measured(main_.Shown());
            staff = ToolFrameOf(measured, main_);
        }
        PlaceToolWindow(*practice_, main_, GridsArea(), ChordGridArea(), staff_.get(), staff);
    }
    practice_->show();
    practice_->raise();
    practice_->activateWindow();
}

void ToolWindows::OpenStaff()
{
    if (!staff_) {
        staff_ = std::make_unique<StaffWindow>(main_.Shown());
        std::optional<placement::ToolFrame> practice;
        if (practice_) {
            practice = ToolFrameOf(*practice_, main_);
        } else {
            PracticeWindow measured(main_.Shown(), main_);
            practice = ToolFrameOf(measured, main_);
        }
        PlaceToolWindow(*staff_, main_, GridsArea(), ChordGridArea(), practice_.get(), practice);
    }
    staff_->show();
    staff_->raise();
    staff_->activateWindow();
}

// Placed as the others are, clear of the main window's grids.
void ToolWindows::OpenExercises()
{
    if (!exercises_) {
        exercises_ = std::make_unique<ExerciseWindow>(main_.Shown(), main_);
        PlaceToolWindow(*exercises_, main_, GridsArea(), ChordGridArea(), nullptr, std::nullopt);
    }
    exercises_->show();
    exercises_->raise();
    exercises_->activateWindow();
}

void ToolWindows::CloseAll()
{
    if (exercises_)
        exercises_->close();
    if (practice_)
        practice_->close();
    if (staff_)
        staff_->close();
}

void CreateProgramWindows()
{
    Application->CreateForm(Form1);
    new ToolWindows(*Form1);
}

ToolWindows* ToolWindowsOf(const TForm1& main)
{
    return main.findChild<ToolWindows*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace ui

#include "ui/tool_windows.h"

#include "controls/application.h"
#include "ui/main_form.h"
#include "ui/practice_window.h"
#include "ui/staff_window.h"

namespace ui {

ToolWindows::ToolWindows(TForm1& main) : QObject(&main), main_(main)
{
    connect(main.PracticeButton, &QPushButton::clicked, this,
            [this] { Application->Dispatch([this] { OpenPractice(); }); });
    connect(main.StaffButton, &QPushButton::clicked, this,
            [this] { Application->Dispatch([this] { OpenStaff(); }); });
    connect(&main, &TForm1::Closing, this, &ToolWindows::CloseAll);
    // The tool windows work with the main window's view and requests: they go before
    // any of the main window does.
    connect(&main, &TForm1::Ending, this, [this] {
        practice_.reset();
        staff_.reset();
    });
}

ToolWindows::~ToolWindows() = default;

void ToolWindows::OpenPractice()
{
    if (!practice_) {
        practice_ = std::make_unique<PracticeWindow>(main_.Shown(), main_);
        practice_->PlaceBeside(main_);
    }
    practice_->show();
    practice_->raise();
    practice_->activateWindow();
}

void ToolWindows::OpenStaff()
{
    if (!staff_) {
        staff_ = std::make_unique<StaffWindow>(main_.Shown());
        staff_->PlaceBeside(main_);
    }
    staff_->show();
    staff_->raise();
    staff_->activateWindow();
}

void ToolWindows::CloseAll()
{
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

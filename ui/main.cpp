#include "controls/application.h"
#include "ui/tool_windows.h"

int main()
{
    Application->Initialize();
    ui::CreateProgramWindows();
    return Application->Run();
}

#include "controls/application.h"
#include "ui/main_form.h"

int main()
{
    Application->Initialize();
    Application->CreateForm(Form1);
    return Application->Run();
}

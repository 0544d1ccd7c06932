#include "controls/form.h"

#include "controls/application.h"
#include "controls/text.h"

TForm::TForm()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
}

TForm::~TForm() = default;

std::string TForm::Caption() const
{
    return windowTitle().toStdString();
}

void TForm::SetCaption(std::string_view caption)
{
    setWindowTitle(ToQString(caption));
}

void TForm::SetBounds(int left, int top, int clientWidth, int clientHeight)
{
    move(left, top);
    setFixedSize(clientWidth, clientHeight);
}

void TForm::DoCreate()
{
    Application->Dispatch(OnCreate);
}

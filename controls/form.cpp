#include "controls/form.h"

#include "controls/application.h"
#include "controls/text.h"

#include <QAccessibleWidget>

namespace {

// Qt describes a plain top-level widget to screen readers as a filler; a window of
// ours is a window (a frame), named by its caption.
QAccessibleInterface* FormAccessible(const QString& /*className*/, QObject* object)
{
    if (auto* form = dynamic_cast<TForm*>(object))
        return new QAccessibleWidget(form, QAccessible::Window);
    return nullptr;
}

} // namespace

TForm::TForm()
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(FormAccessible);
        return true;
    }();
    (void)factoryInstalled;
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
    Application->Dispatch([this] { emit Created(); });
}

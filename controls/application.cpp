#include "controls/application.h"

#include "controls/form.h"

#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTranslator>

namespace {

bool IsPopupWidget(QObject* object)
{
    if (object == nullptr || !object->isWidgetType())
        return false;
    const QWidget* window = static_cast<QWidget*>(object)->window();
    return window != nullptr && window->windowType() == Qt::Popup;
}

TApplication theApplication;

} // namespace

// Catches, as a last resort, an exception that a Qt event handler lets escape
// before it can unwind any further through Qt, and counts the events that a popup
// is handling.
class EventLoopApplication final : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        const bool popup = IsPopupWidget(receiver);
        theApplication.popupEvents_ += popup ? 1 : 0;
        bool result = false;
        Application->Dispatch([&] { result = QApplication::notify(receiver, event); });
        theApplication.popupEvents_ -= popup ? 1 : 0;
        return result;
    }
};

TApplication* const Application = &theApplication;

QString TextFontFamily()
{
    return QStringLiteral("Liberation Sans");
}

TApplication::TApplication() = default;

TApplication::~TApplication() = default;

void TApplication::Initialize()
{
    if (qtApplication_)
        return;
    qtApplication_ = std::make_unique<EventLoopApplication>(argc_, argv_);
    QApplication::setApplicationName(QString::fromStdString(Title));
    // One look on every desktop, and the closest free match to the 8-point
    // sans-serif face the window was designed with.
    QApplication::setStyle(QStringLiteral("Fusion"));
    // The fonts the build put inside the program, where the system lacks them.
    for (const QString& name : QDir(QStringLiteral(":/fonts")).entryList(QDir::Files))
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/") + name);
    QFont font(TextFontFamily());
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    QApplication::setFont(font);
    // Qt's own dialogs (saving and printing a file, the buttons of a message box) speak
    // Portuguese like the rest of the program, whatever the desktop's language.
    auto* translator = new QTranslator(qtApplication_.get());
    if (translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
}

int TApplication::Run()
{
    int exitCode = 0;
    if (!forms_.empty()) {
        forms_.front()->show();
        exitCode = QApplication::exec();
    }
    Finalize();
    return exitCode;
}

void TApplication::Finalize()
{
    forms_.clear();
    qtApplication_.reset();
}

void TApplication::Dispatch(const std::function<void()>& handler) noexcept
{
    if (!handler)
        return;
    try {
        handler();
    } catch (const std::exception& error) {
        HandleException(error);
    } catch (...) {
        ShowError(QStringLiteral("Ocorreu um erro desconhecido."));
    }
}

void TApplication::HandleException(const std::exception& error) noexcept
{
    ShowError(QString::fromUtf8(error.what()));
}

void TApplication::ShowError(const QString& message) noexcept
{
    if (InPopupEvent() && qApp != nullptr) {
        // Shown from the event loop, once the popup's handling has unwound.
        QMetaObject::invokeMethod(
            qApp, [this, message] { ShowError(message); }, Qt::QueuedConnection);
        return;
    }
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(Title), message, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.exec();
}

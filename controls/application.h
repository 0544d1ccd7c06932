#pragma once

#include <QApplication>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TForm;

// The application object: sets up Qt, creates the windows, runs the message loop
// and shows every exception that escapes an event handler in an error box.
//
// Qt's widget libraries are built without exception support, so no exception may
// unwind through Qt's frames. Every control therefore calls its event handlers
// through Dispatch, which catches what the handler throws and shows it with
// HandleException; an overridden QApplication::notify catches whatever still gets
// that far. Nothing else in the program catches exceptions.
//
// An error raised while a popup (a context menu, a list's drop-down) handles an event
// is shown once that handling has returned: the popup may still be closing itself
// on the stack below the handler, and a modal box run from there would let its
// deferred deletion happen under it.
class TApplication
{
public:
    TApplication();
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // Creates the Qt application with the program's style and font. Call once,
    // before any window is created.
    void Initialize();

    // Creates a window of class T, stores it in reference and keeps it until the
    // message loop ends. The first window created is the main window.
    template <class T> void CreateForm(T*& reference)
    {
        auto form = std::make_unique<T>();
        reference = form.get();
        forms_.push_back(std::move(form));
    }

    // Shows the main window and runs the message loop until it is closed; then
    // destroys the windows and Qt's application object. Returns the exit code.
    int Run();

    // Destroys the windows and Qt's application object (done by Run at its end;
    // for programs that drive the event loop themselves, such as tests).
    void Finalize();

    // Runs an event handler; an exception escaping it is shown by HandleException
    // and the message loop goes on.
    void Dispatch(const std::function<void()>& handler) noexcept;

    // The default exception display: a modal box with an OK button and a stop
    // icon, titled with Title, holding the exception's message. Inside a popup's
    // event handling the box is queued, and shown when the event loop next runs.
    void HandleException(const std::exception& error) noexcept;

    // Whether an event addressed to a popup window is being handled.
    bool InPopupEvent() const { return popupEvents_ > 0; }

    // The application's title, used on the error box.
    std::string Title = "Tonivel";

private:
    friend class EventLoopApplication;

    void ShowError(const QString& message) noexcept;

    int argc_ = 1;
    char programName_[8] = "tonivel";
    char* argv_[2] = {programName_, nullptr};
    std::unique_ptr<QApplication> qtApplication_;
    std::vector<std::unique_ptr<TForm>> forms_;
    int popupEvents_ = 0; // popup events being handled, nested
};

// The one application object.
extern TApplication* const Application;

// A window's event handler as a slot: connected to a control's signal, it runs the
// handler through Application->Dispatch, so that what it throws reaches the error box.
template <class Window> auto Handler(Window* window, void (Window::*handler)())
{
    return
        [window, handler] { Application->Dispatch([window, handler] { (window->*handler)(); }); };
}

// The sans-serif face of every text the program shows, on screen and on paper: its
// letter widths are close to the face the main window was designed with.
QString TextFontFamily();

#pragma once

#include <QWidget>

#include <string>
#include <string_view>

// A fixed-size dialog-like top-level window: title bar with a close button, no
// minimise or maximise box. Escape does not close it. Screen readers meet it as a
// window named by its caption. Its controls are its Qt children and live as long
// as it does.
class TForm : public QWidget
{
    Q_OBJECT

public:
    TForm();
    ~TForm() override;

    std::string Caption() const;
    void SetCaption(std::string_view caption);

    // Window position on the screen (of the frame) and the size of its client area.
    void SetBounds(int left, int top, int clientWidth, int clientHeight);

signals:
    // Emitted once, through Application->Dispatch, after the derived window has built
    // its controls (see DoCreate).
    void Created();

protected:
    // Called by the derived window's constructor after its controls are built.
    void DoCreate();
};

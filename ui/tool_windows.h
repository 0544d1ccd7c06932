#pragma once

#include <QObject>
#include <QRect>

#include <memory>

class TForm1;
class PracticeWindow;
class StaffWindow;
class ExerciseWindow;

namespace ui {

// The one place that knows all the program's windows: the main window's tool buttons
// open the practice and the staff windows, each made on its first click, put beside
// the main window and kept (with what it holds) until the main window goes. They
// learn what the main window shows from its published view, and the practice asks
// it for keys and sounds through MainWindowRequests.
class ToolWindows : public QObject
{
    Q_OBJECT

public:
    // Wires main's tool buttons; a child of main, whose tool windows close when main
    // closes and go first when it goes.
    explicit ToolWindows(TForm1& main);
    ~ToolWindows() override;

    void OpenPractice();
    void OpenStaff();
    void OpenExercises();

    // Null until the window's button has first opened it.
    PracticeWindow* Practice() const { return practice_.get(); }
    StaffWindow* Staff() const { return staff_.get(); }
    ExerciseWindow* Exercises() const { return exercises_.get(); }

private:
    void CloseAll();
    // The main window's chord grid, and both its grids, in global pixels.
    QRect ChordGridArea() const;
    QRect GridsArea() const;

    TForm1& main_;
    std::unique_ptr<PracticeWindow> practice_;
    std::unique_ptr<StaffWindow> staff_;
    std::unique_ptr<ExerciseWindow> exercises_;
};

// Makes the program's main window, Form1, kept by Application, with its tool windows.
void CreateProgramWindows();

// The tool windows made for a main window; null if none were.
ToolWindows* ToolWindowsOf(const TForm1& main);

} // namespace ui

#pragma once

#include <QDialog>

class QCloseEvent;
class QKeyEvent;
class QShowEvent;

namespace tolvik {

class TForm1;

// A window that the main window opens with itself disabled (Options, About):
// its close box hides it and gives the main window back, and Esc does
// nothing, since there is nothing to cancel.
class TChildWindow : public QDialog {
public:
    explicit TChildWindow(TForm1& form1) : Form1(form1) {}

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    TForm1& Form1;
};

} // namespace tolvik

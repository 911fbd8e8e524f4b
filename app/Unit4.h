#pragma once

#include <QDialog>

class QLabel;

namespace tolvik {

// The calibration notice, on screen while the start-up calibration holds the
// GUI thread. The program shows and hides it; the user cannot close it.
class TForm4 final : public QDialog {
    Q_OBJECT

public:
    // Kept above owner, the main window, while it is shown.
    explicit TForm4(QWidget& owner);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget& Owner;
};

} // namespace tolvik

#pragma once

#include "app/ChildWindow.h"
#include "icsp/Wiring.h"

#include <vector>

class QComboBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace tolvik {

class TForm1;

// The Options window: which parallel port carries the programming lines,
// and through which board. The choices live in the widgets only; a run
// reads the port at its start, every line command the board.
class TForm2 final : public TChildWindow {
    Q_OBJECT

public:
    explicit TForm2(TForm1& form1);

    // 1 for LPT1, 2 for LPT2, 0 when neither is selected.
    int SelectedPort() const;

    void BitBtn1Click();

    // The board the lines go through: the presets, then the user's board
    // files that hold (read again each time the window opens); the
    // window's own board by default.
    const TWiring& SelectedWiring() const;
    QComboBox* BoardBox = nullptr;

    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QPushButton* BitBtn1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ListBoards();
    std::vector<TWiring> BoardWirings; // by BoardBox index
};

} // namespace tolvik

#pragma once

#include "app/ChildWindow.h"

class QGroupBox;
class QPushButton;
class QRadioButton;

namespace tolvik {

class TForm1;

// The Options window: which parallel port carries the programming lines,
// what the run command programs and at what timing. Each choice lives in
// its radio buttons only; a command reads it at its start.
class TForm2 final : public TChildWindow {
    Q_OBJECT

public:
    explicit TForm2(TForm1& form1);

    // 1 for LPT1, 2 for LPT2, 0 when neither is selected.
    int SelectedPort() const;
    // The run command programs the whole chip rather than as the window
    // always has (program memory and the configuration word).
    bool WholeChipChosen() const;
    // The chips' own timing limits for the whole-chip run and the commands
    // that read the chip; the window's run keeps its own timing.
    bool FastTimingChosen() const;

    void BitBtn1Click();

    QGroupBox* GroupBox1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QGroupBox* ProgrammingBox = nullptr;
    QRadioButton* ProgramAsSpecified = nullptr;
    QRadioButton* ProgramWholeChip = nullptr;
    QGroupBox* TimingBox = nullptr;
    QRadioButton* TimingAsSpecified = nullptr;
    QRadioButton* TimingFast = nullptr;
};

} // namespace tolvik

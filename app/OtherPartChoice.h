#pragma once

#include "icsp/Parts.h"

class QButtonGroup;
class QComboBox;
class QRadioButton;
class QWidget;

namespace tolvik {

// The parts beside the window's two radio buttons: a third radio button,
// "Other", with a list of every other part of the table beside it. Picking
// from the list selects the radio button, so the list never names a part
// the window does not use.
class TOtherPartChoice {
public:
    // Placed under the SELECT frame at (left, top), its button joining the group.
    TOtherPartChoice(QWidget* parent, QButtonGroup& group, int left, int top);

    bool Selected() const;
    // The part the list shows; meaningful when Selected().
    const TPart& Part() const;
    // Selects the part; false for one the list does not hold.
    bool Select(const TPart& part);
    // Greyed with the part buttons while a command runs.
    void SetEnabled(bool enabled);
    // Whether every part's name shows whole in the closed list.
    bool NameFits() const;

    QRadioButton* Button = nullptr;
    QComboBox* List = nullptr;
};

} // namespace tolvik

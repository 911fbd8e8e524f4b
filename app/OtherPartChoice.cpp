#include "app/OtherPartChoice.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QRadioButton>

namespace tolvik {
namespace {
// The parts the window's own radio buttons stand for.
bool HasItsOwnButton(const TPart& part) {
    return &part == &PartNamed("PIC16F877") || &part == &PartNamed("PIC16F877A");
}
} // namespace

TOtherPartChoice::TOtherPartChoice(QWidget* parent, QButtonGroup& group, int left, int top) {
    Button = new QRadioButton(QStringLiteral("Other"), parent);
    Button->setGeometry(left, top + 2, 56, 17);
    group.addButton(Button);
    List = new QComboBox(parent);
    List->setGeometry(left + 58, top, 88, 21);
    for (const TPart& part : Parts())
        if (!HasItsOwnButton(part))
            List->addItem(QString::fromLatin1(part.Name).insert(6, QLatin1Char(' ')),
                          QString::fromLatin1(part.Name));
    QObject::connect(List, &QComboBox::activated, Button, [this] { Button->setChecked(true); });
}

bool TOtherPartChoice::Selected() const {
    return Button->isChecked();
}

const TPart& TOtherPartChoice::Part() const {
    return PartNamed(List->currentData().toString().toStdString());
}

bool TOtherPartChoice::Select(const TPart& part) {
    const int index = List->findData(QString::fromLatin1(part.Name));
    if (index < 0)
        return false;
    List->setCurrentIndex(index);
    Button->setChecked(true);
    return true;
}

} // namespace tolvik

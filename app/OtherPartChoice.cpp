#include "app/OtherPartChoice.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QComboBox>
#include <QFontMetrics>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyleOptionComboBox>

namespace tolvik {
namespace {

// The parts the window's own radio buttons stand for.
bool HasItsOwnButton(const TPart& part) {
    return &part == &PartNamed("PIC16F877") || &part == &PartNamed("PIC16F877A");
}

// Some styles open a list over its current item, so that the item under the
// pointer is another part than the one the user aimed at: this list always
// drops down below its box.
class TDropDownStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_ComboBox_Popup)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// The room between the Other button and the gauge's "Programming" label.
constexpr int ListRight = 178;
constexpr int SmallestPixels = 8;

} // namespace

TOtherPartChoice::TOtherPartChoice(QWidget* parent, QButtonGroup& group, int left, int top) {
    Button = new QRadioButton(QStringLiteral("Other"), parent);
    Button->adjustSize();
    Button->setGeometry(left, top + 2, Button->width(), 17);
    group.addButton(Button);
    List = new QComboBox(parent);
    auto* dropDown = new TDropDownStyle;
    dropDown->setParent(List); // goes with the list
    List->setStyle(dropDown);
    for (const TPart& part : Parts())
        if (!HasItsOwnButton(part))
            List->addItem(QString::fromLatin1(part.Name), QString::fromLatin1(part.Name));
    const int listLeft = Button->geometry().right() + 3;
    List->setGeometry(listLeft, top, ListRight - listLeft, 21);
    // The widest name must show whole in the box: a smaller type where the
    // room is short rather than "PIC16F 87" for every part.
    QFont font = List->font();
    for (int pixels = QFontInfo(font).pixelSize(); pixels >= SmallestPixels; --pixels) {
        font.setPixelSize(pixels);
        List->setFont(font);
        if (NameFits())
            break;
    }
    QObject::connect(List, &QComboBox::activated, Button, [this] { Button->setChecked(true); });
}

bool TOtherPartChoice::NameFits() const {
    QStyleOptionComboBox option;
    option.initFrom(List);
    option.editable = false;
    const QRect text =
        List->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, List);
    const QFontMetrics metrics(List->font());
    for (int i = 0; i < List->count(); ++i)
        if (metrics.horizontalAdvance(List->itemText(i)) > text.width())
            return false;
    return true;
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

void TOtherPartChoice::SetEnabled(bool enabled) {
    Button->setEnabled(enabled);
    List->setEnabled(enabled);
}

} // namespace tolvik

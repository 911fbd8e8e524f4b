#include "app/Options.h"

#include "app/Utolvik.h"
#include "app/WindowPlace.h"
#include "icsp/LptPorts.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>

namespace tolvik {

TForm2::TForm2(TForm1& form1) : TChildWindow(form1) {
    UseDialogBorder(*this);
    setWindowTitle(QStringLiteral("Options"));
    setFixedSize(261, 161);

    GroupBox1 = new QGroupBox(QStringLiteral("Port setting"), this);
    GroupBox1->setGeometry(53, 21, 150, 85);
    RadioButton1 = new QRadioButton(QStringLiteral("LPT 1 ( 378H )"), GroupBox1);
    RadioButton1->setGeometry(13, 26, 120, 17);
    RadioButton2 = new QRadioButton(QStringLiteral("LPT 2 ( 278H )"), GroupBox1);
    RadioButton2->setGeometry(13, 59, 120, 17);
    RadioButton1->setChecked(true);

    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton),
                              QStringLiteral("OK"), this);
    BitBtn1->setGeometry(98, 122, 60, 31);
    BitBtn1->setDefault(true);
    BitBtn1->setAutoDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm2::BitBtn1Click);
    CentreOnScreen(*this);
}

int TForm2::SelectedPort() const {
    if (RadioButton1->isChecked())
        return 1;
    if (RadioButton2->isChecked())
        return 2;
    return 0;
}

void TForm2::BitBtn1Click() {
    hide();
    Form1.setEnabled(true);
    // Reported only: the port in use changes at the start of the next run.
    switch (SelectedPort()) {
    case 1:
        Form1.ShowPortStatus(1, Lpt1Base);
        break;
    case 2:
        Form1.ShowPortStatus(2, Lpt2Base);
        break;
    default:
        break;
    }
}

} // namespace tolvik

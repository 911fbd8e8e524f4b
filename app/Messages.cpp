#include "app/Messages.h"

#include <QMessageBox>
#include <QPushButton>

namespace tolvik {

QString ScreenText(const std::string& text) {
    QString s = QString::fromUtf8(text);
    s.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return s;
}

void ShowMessageBox(QWidget* parent, const std::string& text, const std::string& detail) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("TOLVIK"), ScreenText(text),
                    QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    if (!detail.empty()) {
        box.setDetailedText(QString::fromUtf8(detail));
        // The details button keeps focus once clicked; Enter must still be OK.
        for (QPushButton* button : box.findChildren<QPushButton*>()) {
            if (box.buttonRole(button) != QMessageBox::AcceptRole) {
                button->setAutoDefault(false);
                button->setDefault(false);
            }
        }
    }
    box.exec();
}

} // namespace tolvik

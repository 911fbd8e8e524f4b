/*
 * Builds a fixed-size notice centred on the screen, asks for it to be kept above its owner at each
 * show, and turns down the user's close requests, leaving hide() to the program.
 */
#include "app/Unit4.h"

#include "app/WindowPlace.h"

#include <QCloseEvent>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>

namespace tolvik {

TForm4::TForm4(QWidget& owner) : Owner(owner) {
    // A title and no buttons at all.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("Time calibrate"));
    setFixedSize(279, 134);

    QFont large = font();
    large.setPixelSize(19);
    Label1 = new QLabel(QStringLiteral("Timer Calibrating....."), this);
    Label1->setFont(large);
    Label1->move(56, 24);
    // Sized after the font is set, since adjustSize measures with the current font.
    Label1->adjustSize();
    Label2 = new QLabel(QStringLiteral("3 sec"), this);
    Label2->setFont(large);
    Label2->move(104, 64);
    Label2->adjustSize();
    CentreOnScreen(*this);
}

void TForm4::showEvent(QShowEvent* event) {
    KeepAbove(*this, Owner);
    QDialog::showEvent(event);
}

void TForm4::closeEvent(QCloseEvent* event) {
    event->ignore();
}

void TForm4::keyPressEvent(QKeyEvent* event) {
    // QDialog turns Escape into reject(), so the key stops here; other keys keep their default
    // handling.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tolvik

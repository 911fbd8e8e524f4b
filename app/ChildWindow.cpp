/*
 * Closing hides the dialog and then enables the main window again; opening passes both windows to
 * KeepAbove first.
 */
#include "app/ChildWindow.h"

#include "app/Utolvik.h"
#include "app/WindowPlace.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace tolvik {

void TChildWindow::showEvent(QShowEvent* event) {
    KeepAbove(*this, Form1);
    QDialog::showEvent(event);
}

void TChildWindow::closeEvent(QCloseEvent* event) {
    hide();
    Form1.setEnabled(true);
    event->accept();
}

void TChildWindow::keyPressEvent(QKeyEvent* event) {
    // QDialog would answer Escape with reject(), which hides the dialog without a closeEvent and
    // so would leave Form1 disabled.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace tolvik

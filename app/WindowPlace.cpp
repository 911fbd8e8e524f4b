#include "app/WindowPlace.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace tolvik {

void CentreOnScreen(QWidget& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return;
    const QRect free = screen->availableGeometry();
    const QSize size = window.sizeHint().expandedTo(window.size());
    window.move(free.center() - QPoint(size.width() / 2, size.height() / 2));
}

void KeepAbove(QWidget& window, QWidget& owner) {
    QWindow* handle = window.windowHandle();
    QWindow* ownerHandle = owner.window()->windowHandle();
    if (handle != nullptr && ownerHandle != nullptr && handle != ownerHandle)
        handle->setTransientParent(ownerHandle);
}

void UseDialogBorder(QWidget& window) {
    window.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
}

} // namespace tolvik

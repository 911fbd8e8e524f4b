#include "app/InputGate.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QWindow>

namespace tolvik {

TInputGate::TInputGate(QWidget* stopButton, std::function<void()> onStop)
    : StopButton(stopButton), OnStop(std::move(onStop)) {
    QCoreApplication::instance()->installEventFilter(this);
}

TInputGate::~TInputGate() {
    QCoreApplication::instance()->removeEventFilter(this);
}

bool TInputGate::AsksToStop(QObject* watched, QEvent* event) const {
    if (!OnStop)
        return false;
    // A window system's key comes first as a shortcut override: dropped,
    // it never becomes a key press.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)
        return static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    // Taken where the window system delivers it, before any widget sees it.
    if (event->type() != QEvent::MouseButtonPress || StopButton == nullptr ||
        qobject_cast<QWindow*>(watched) == nullptr)
        return false;
    const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
    const QWidget* hit = QApplication::widgetAt(global.toPoint());
    return hit != nullptr && (hit == StopButton || StopButton->isAncestorOf(hit));
}

bool TInputGate::ForMenus(QObject* watched, QEvent* event) {
    const auto isMenu = [](const QWidget* widget) {
        for (; widget != nullptr; widget = widget->parentWidget())
            if (qobject_cast<const QMenuBar*>(widget) != nullptr ||
                qobject_cast<const QMenu*>(widget) != nullptr)
                return true;
        return false;
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        if (auto* widget = qobject_cast<QWidget*>(watched))
            return isMenu(widget);
        if (qobject_cast<QWindow*>(watched) == nullptr)
            return false;
        // A menu open takes every click, also the one that closes it.
        if (qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr)
            return true;
        const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
        return isMenu(QApplication::widgetAt(global.toPoint()));
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
        // Keys move through an open menu and Esc closes it.
        return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
    default:
        return false;
    }
}

bool TInputGate::eventFilter(QObject* watched, QEvent* event) {
    if (Open)
        return false;
    if (ForMenus(watched, event))
        return false;
    if (AsksToStop(watched, event))
        OnStop();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::TabletMove:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace tolvik

#pragma once

class QWidget;

namespace tolvik {

// Places a window in the middle of its screen's free area.
void CentreOnScreen(QWidget& window);

// The title-bar buttons of the small windows: a close box and nothing else.
void UseDialogBorder(QWidget& window);

// Asks the desktop to keep window above owner (transient for it), without
// making it a child widget: a child would be disabled with the main window.
// Call when window is about to be shown.
void KeepAbove(QWidget& window, QWidget& owner);

} // namespace tolvik

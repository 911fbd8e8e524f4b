#pragma once

// The probe as a drag source: a file dragged onto a window as a file
// manager drags it, its name given through the XdndSelection.
#include <string>

namespace xprobe {

// Drags the file (an absolute path) over the middle of the shown window
// TITLE by the XDND protocol, proposing ACTION ("copy", or "move" with a
// copy offered too, as a file manager's drag with Shift held) for it as
// text/uri-list, and drops it there when the window takes it. Prints the
// window's answers, one line each: "taken ACTION" or "refused" for the
// drag over it, then "finished ACTION" or "finished refused" for the drop,
// and how often the window read the file's name. 0 once the window has
// answered to the end (refused or finished), 1 when it does not answer.
int DragFile(const std::string& path, const std::string& title, const std::string& action);

} // namespace xprobe

#pragma once

#include <QString>

#include <string>

class QWidget;

namespace tolvik {

// A message text as shown on screen: its line breaks (LF CR, CR LF, or CR
// alone) become Qt's LF.
QString ScreenText(const std::string& text);

// A modal message box with one OK button; the detail, when not empty, is
// offered behind the box's details button. Returns when the box is dismissed.
void ShowMessageBox(QWidget* parent, const std::string& text, const std::string& detail = {});

} // namespace tolvik

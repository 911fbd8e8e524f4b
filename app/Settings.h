#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

namespace tolvik {

// What the window remembers between runs of the program, in the user's
// QSettings store (tolvik/tolvik): the Options window's choices, the files
// opened last and the folder they were in. A value never stored, or one
// that no longer fits, gives the window's start-up default.
struct TRemembered {
    int Port = 1; // 1 or 2
    bool WholeChip = false;
    bool FastTiming = false;
    QString Board; // the parallel port's board, by its name in Options; empty: the first
    QString Host = QStringLiteral("lpt"); // the host's name, as --host takes it
    // For each other host, by name: its own setting (the GPIO chip, the
    // adapter) and its board's name in Options.
    QMap<QString, QString> HostSettings;
    QMap<QString, QString> HostBoards;
    QStringList RecentFiles; // full names, the newest first
    QString LastFolder;
};

constexpr int RecentFilesKept = 6;

TRemembered LoadRemembered();
void SaveOptions(const TRemembered& remembered);
// The file opened now goes to the top of the recent files, its folder
// becomes the last folder; both are stored at once.
void RememberOpened(const QString& fullName);
// A file that no longer opens leaves the list.
void ForgetRecent(const QString& fullName);
void RememberFolder(const QString& folder);

} // namespace tolvik

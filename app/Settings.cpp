#include "app/Settings.h"

#include <QFileInfo>
#include <QSettings>

namespace tolvik {
namespace {

QSettings Store() {
    return QSettings(QStringLiteral("tolvik"), QStringLiteral("tolvik"));
}

} // namespace

TRemembered LoadRemembered() {
    const QSettings store = Store();
    TRemembered r;
    const int port = store.value(QStringLiteral("options/port"), 1).toInt();
    r.Port = port == 2 ? 2 : 1;
    r.WholeChip = store.value(QStringLiteral("options/wholeChip"), false).toBool();
    r.FastTiming = store.value(QStringLiteral("options/fastTiming"), false).toBool();
    r.Board = store.value(QStringLiteral("options/board")).toString();
    r.RecentFiles = store.value(QStringLiteral("files/recent")).toStringList();
    while (r.RecentFiles.size() > RecentFilesKept)
        r.RecentFiles.removeLast();
    r.LastFolder = store.value(QStringLiteral("files/lastFolder")).toString();
    return r;
}

void SaveOptions(const TRemembered& remembered) {
    QSettings store = Store();
    store.setValue(QStringLiteral("options/port"), remembered.Port);
    store.setValue(QStringLiteral("options/wholeChip"), remembered.WholeChip);
    store.setValue(QStringLiteral("options/fastTiming"), remembered.FastTiming);
    store.setValue(QStringLiteral("options/board"), remembered.Board);
}

void RememberOpened(const QString& fullName) {
    QSettings store = Store();
    QStringList recent = store.value(QStringLiteral("files/recent")).toStringList();
    recent.removeAll(fullName);
    recent.prepend(fullName);
    while (recent.size() > RecentFilesKept)
        recent.removeLast();
    store.setValue(QStringLiteral("files/recent"), recent);
    store.setValue(QStringLiteral("files/lastFolder"), QFileInfo(fullName).absolutePath());
}

void ForgetRecent(const QString& fullName) {
    QSettings store = Store();
    QStringList recent = store.value(QStringLiteral("files/recent")).toStringList();
    recent.removeAll(fullName);
    store.setValue(QStringLiteral("files/recent"), recent);
}

void RememberFolder(const QString& folder) {
    Store().setValue(QStringLiteral("files/lastFolder"), folder);
}

} // namespace tolvik

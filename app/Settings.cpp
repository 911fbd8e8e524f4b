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
    r.Host = store.value(QStringLiteral("options/host"), r.Host).toString();
    for (const auto& [key, map] :
         {std::pair{QStringLiteral("options/hostSetting/"), &r.HostSettings},
          std::pair{QStringLiteral("options/hostBoard/"), &r.HostBoards}}) {
        for (const QString& name : store.allKeys()) {
            if (name.startsWith(key))
                map->insert(name.mid(key.size()), store.value(name).toString());
        }
    }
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
    store.setValue(QStringLiteral("options/host"), remembered.Host);
    for (auto it = remembered.HostSettings.cbegin(); it != remembered.HostSettings.cend(); ++it)
        store.setValue(QStringLiteral("options/hostSetting/") + it.key(), it.value());
    for (auto it = remembered.HostBoards.cbegin(); it != remembered.HostBoards.cend(); ++it)
        store.setValue(QStringLiteral("options/hostBoard/") + it.key(), it.value());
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

#include "platform/tray_host.h"

#include <QDBusConnectionInterface>
#include <QStringList>

#include <unistd.h>

namespace platform {

bool trayIconIsStatusNotifierItem(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    // Qt shows a tray icon as an item only when a host is there, and then owns one name of the
    // item protocol's form per icon: "org.kde.StatusNotifierItem-<pid>-<n>".
    const QString ours = QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(::getpid());
    const QStringList names = bus.interface()->registeredServiceNames().value();
    for (const QString& name : names)
        if (name.startsWith(ours))
            return true;
    return false;
}

}  // namespace platform

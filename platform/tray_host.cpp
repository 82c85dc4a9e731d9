#include "platform/tray_host.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QStringList>

#include <unistd.h>

namespace platform {

bool trayIconIsStatusNotifierItem(const QDBusConnection& bus)
{
    if (!bus.isConnected() || !bus.interface())
        return false;
    // Qt registers an icon it shows as an item with the watcher, from a connection of its own, by
    // that connection's unique name (Qt 6.4) or by a name of the protocol's form: ask the watcher
    // for its items and the bus whose process each belongs to.
    QDBusMessage get = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.StatusNotifierWatcher"), QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("RegisteredStatusNotifierItems");
    const QDBusMessage reply = QDBusConnection(bus).call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    const QStringList items = reply.arguments().first().value<QDBusVariant>().variant().toStringList();
    for (const QString& item : items) {
        // An entry is a bus name, possibly followed by the item's object path.
        const QString service = item.section(u'/', 0, 0);
        if (!service.isEmpty() && bus.interface()->servicePid(service).value() == uint(::getpid()))
            return true;
    }
    return false;
}

}  // namespace platform

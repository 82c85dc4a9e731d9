// Which kind of notification area shows this process's tray icon: the D-Bus StatusNotifierItem
// hosts (Plasma, AppIndicator, most current panels) report a click as an activation and never as
// a double click, unlike the X11 system tray.
#pragma once

#include <QDBusConnection>

namespace platform {

// Whether this process's tray icon is shown as a StatusNotifierItem on `bus`.
bool trayIconIsStatusNotifierItem(const QDBusConnection& bus = QDBusConnection::sessionBus());

}  // namespace platform

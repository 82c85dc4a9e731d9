// Which kind of notification area shows this process's tray icon: the D-Bus StatusNotifierItem
// hosts (Plasma, AppIndicator, most current panels) report a click as an activation and never as
// a double click, unlike the X11 system tray.
#pragma once

#include <QDBusConnection>

namespace platform {

// Whether a tray icon of this process is shown as a StatusNotifierItem on `bus`. Asks the host's
// watcher: never call it while the host may wait for this process (inside a call from the host).
bool trayIconIsStatusNotifierItem(const QDBusConnection& bus = QDBusConnection::sessionBus());

}  // namespace platform

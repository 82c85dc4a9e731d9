/*
 * Reports a start that cannot go on: the message always goes to stderr, and a critical message box
 * follows only when DISPLAY or WAYLAND_DISPLAY is set and the Qt platform is not offscreen or
 * minimal.
 */
#include "app/last_chance.h"

#include <QApplication>
#include <QMessageBox>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace app {

namespace {

bool displayAvailable()
{
    const QByteArray platformName = qgetenv("QT_QPA_PLATFORM");
    if (platformName.startsWith("offscreen") || platformName.startsWith("minimal"))
        return false;
    return qEnvironmentVariableIsSet("DISPLAY") || qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
}

}  // namespace

void showLastChanceError(int argc, char* argv[], std::string_view message)
{
    std::fprintf(stderr, "Application Error: %.*s\n", static_cast<int>(message.size()), message.data());
    if (!displayAvailable())
        return;
    // The box needs a QApplication, so one is built here and is gone when the function returns.
    QApplication application(argc, argv);
    QMessageBox::critical(nullptr, QStringLiteral("Application Error"),
                          QString::fromUtf8(message.data(), static_cast<qsizetype>(message.size())));
}

}  // namespace app

#include "tests/support/qt_warnings.h"

#include <gtest/gtest.h>

#include <QLatin1StringView>

#include <array>
#include <atomic>
#include <cstring>

namespace lumbra::test {

namespace {

std::atomic<QtMessageHandler> previousHandler = nullptr;

void checkMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if ((type == QtWarningMsg || type == QtCriticalMsg) && !harmlessQtWarning(context.category, message))
        ADD_FAILURE() << "unexpected Qt " << (type == QtWarningMsg ? "warning" : "critical message")
                      << (context.category ? " (" + std::string(context.category) + ")" : std::string()) << ": "
                      << message.toStdString();
    if (const QtMessageHandler previous = previousHandler.load())
        previous(type, context, message);
}

}  // namespace

bool harmlessQtWarning(const char* category, const QString& message)
{
    // The pages' own console: what a page script logs is the page's business.
    if (category && std::strcmp(category, "js") == 0)
        return true;
    static constexpr std::array<QLatin1StringView, 6> knownStarts{
        // No session in a test run.
        QLatin1StringView("QStandardPaths: XDG_RUNTIME_DIR not set"),
        // The web engine on the offscreen platform, with the GPU switched off, draws in software.
        QLatin1StringView("No suitable graphics backend found"),
        // The offscreen platform cannot raise windows or pass on size hints.
        QLatin1StringView("This plugin does not support"),
        // A tray icon on a platform without a notification area.
        QLatin1StringView("QObject::connect: No such signal QPlatformNativeInterface::systemTrayWindowChanged"),
        // The picture decoder reporting the broken pictures that tests feed it.
        QLatin1StringView("libpng "),
        // The engine asks the hidden page's window, which never takes focus, to activate when the
        // view of a new renderer comes up (a renderer that died and was started again).
        QLatin1StringView("requestActivate() called for "),
    };
    for (const QLatin1StringView start : knownStarts)
        if (message.startsWith(start))
            return true;
    return false;
}

QtWarningGuard::QtWarningGuard()
{
    previousHandler = qInstallMessageHandler(checkMessage);
}

QtWarningGuard::~QtWarningGuard()
{
    qInstallMessageHandler(previousHandler.exchange(nullptr));
}

}  // namespace lumbra::test

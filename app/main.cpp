// Program body of Lumbra5: the emulation value, the single-instance check, the main window and its loop.
#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <memory>

#include "app/browser_emulation.h"
#include "app/command_line.h"
#include "app/frm_main.h"
#include "app/last_chance.h"
#include "app/window_access.h"
#include "page/engine_flags.h"
#include "platform/heap.h"
#include "platform/registry.h"
#include "platform/system.h"

namespace {

// The domain part is ours; every build must use the same complete name.
constexpr std::string_view kInstanceMutexName = "www.lumbra.invalid-8AEEC543-1CDC-42BB-95E0-3D5F3A22043C";

}  // namespace

int main(int argc, char* argv[])
{
    // --help and --version answer before anything else: no settings are touched, no window opens.
    QStringList options;
    for (int i = 1; i < argc; ++i)
        options << QString::fromLocal8Bit(argv[i]);
    if (const auto answer = app::commandLineAnswer(options)) {
        std::fputs(answer->first.toUtf8().constData(), stdout);
        return answer->second;
    }

    auto registry = platform::makeHiveRegistry(platform::defaultRegistryLocations());
    try {
        app::writeBrowserEmulationValue(*registry, argc > 0 ? argv[0] : "Lumbra5");
    } catch (const std::exception& error) {
        app::showLastChanceError(argc, argv, error.what());
        return 1;
    }

    page::switchOffEngineMediaControls();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // Before the application: the platform's bridge asks for the application's interface as it starts.
    app::installMainWindowAccessibility();
    QApplication application(argc, argv);
    try {
        if (!platform::IsFirstInstance(kInstanceMutexName))
            return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Lumbra5: %s\n", error.what());
        return 1;
    }

    // Wayland desktops find the window's icon and menu entry by this name (the installed lumbra5.desktop).
    QGuiApplication::setDesktopFileName(QStringLiteral("lumbra5"));
    QGuiApplication::setQuitOnLastWindowClosed(false);
    app::TfrmMain frmMain(*registry, QCoreApplication::arguments());
    frmMain.show();
    platform::FreedHeapReturn freedHeap;
    QTimer heapCheck;
    heapCheck.setTimerType(Qt::VeryCoarseTimer);
    heapCheck.callOnTimeout([&freedHeap] { freedHeap.check(); });
    heapCheck.start(std::chrono::seconds(20));
    QApplication::exec();
    return 0;
}

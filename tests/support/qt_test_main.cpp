// The main of every test program that runs inside a Qt application: one application for the whole
// run, made only when tests actually run (listing them needs no display), on the offscreen platform
// unless the environment names another. A Qt warning that no test expects fails the run.
#include "tests/support/qt_warnings.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The web engine's sandbox cannot start as root, and there is no GPU offscreen.
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    const lumbra::test::QtWarningGuard guard;
    return RUN_ALL_TESTS();
}

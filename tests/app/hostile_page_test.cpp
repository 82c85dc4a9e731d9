// The real main window in this process on a service page that works against it: while the page's
// script hangs, hiding and quitting still act at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include "app/frm_main.h"
#include "platform/registry.h"
#include "mainwindow/main_form.h"
#include "tests/support/private_home.h"

namespace {

// Names a song, lets the window start reading it, then keeps its script thread busy for a minute:
// every page call from then on waits in vain.
constexpr char kHangingPage[] = R"(<!doctype html><html><head><title>百度随心听</title></head><body>
<div id="playerpanel-songname-wrapper">Hung Song</div>
<div id="playerpanel-lyrics"><div>la</div></div>
<div id="playerpanel-timeinfo">-03:00</div>
<script>
setTimeout(() => {
  document.title = 'Hung Song';
  setTimeout(() => { const end = Date.now() + 60000; while (Date.now() < end) {} }, 200);
}, 300);
</script></body></html>)";

TEST(HostilePage, HideAndQuitActWithinASecondWhileThePageScriptHangs)
{
    const test_support::PrivateHome home;
    ASSERT_TRUE(home.isValid());
    QFile page(home.filePath(QStringLiteral("hang.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(kHangingPage);
    page.close();
    qputenv("LUMBRA_SERVICE_URL", QUrl::fromLocalFile(page.fileName()).toString().toUtf8());

    auto registry = platform::makeHiveRegistry(platform::defaultRegistryLocations());
    auto window = std::make_unique<app::TfrmMain>(*registry, QStringList{QStringLiteral("Lumbra5")});
    window->show();

    // Everything below happens from timers, inside whatever page call is waiting at that moment.
    QElapsedTimer hangSeen;
    qint64 hideTook = -1;
    qint64 quitAsked = -1;
    QElapsedTimer quitClock;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        if (!hangSeen.isValid()) {
            if (window->waitingOnPage())
                hangSeen.start();
            return;
        }
        // Let the page call wait a while, so ticks pile up behind it as they would for a user.
        if (hideTook < 0 && hangSeen.elapsed() > 3000) {
            QElapsedTimer clock;
            clock.start();
            window->form().btnltFmPlayTop_Close->click();
            while (window->isVisible() && !window->isMinimized() && clock.elapsed() < 5000)
                QCoreApplication::processEvents();
            hideTook = clock.elapsed();
            window->TrayIcon1DblClick();
            return;
        }
        if (hideTook >= 0 && quitAsked < 0 && hangSeen.elapsed() > 6000) {
            quitAsked = hangSeen.elapsed();
            quitClock.start();
            window->Nclose->trigger();
        }
    });
    watch.start();
    QTimer::singleShot(60000, &watch, [] { QCoreApplication::exit(2); });
    const int code = QApplication::exec();
    const qint64 quitTook = quitClock.isValid() ? quitClock.elapsed() : -1;
    watch.stop();

    ASSERT_TRUE(hangSeen.isValid()) << "the window never waited on the page";
    EXPECT_EQ(code, 0) << "the program did not end on quit";
    EXPECT_GE(hideTook, 0);
    EXPECT_LT(hideTook, 1000) << "hiding waited behind the page";
    ASSERT_GE(quitTook, 0);
    EXPECT_LT(quitTook, 1000) << "quit waited behind the page";
    window.reset();
}

}  // namespace

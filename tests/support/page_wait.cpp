#include "tests/support/page_wait.h"

#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>

#include "page/page_host.h"

namespace test_support {

// A real event loop, which sleeps in the poll and wakes at once for the next event: the web engine
// serves a load in many small steps, each needing a turn of the loop, and a loop that sleeps a fixed
// time between turns (Qt's qWaitFor sleeps 10 ms) slows a page's retried load down many times over.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    if (done())
        return true;
    QEventLoop loop;
    QTimer look;
    look.setInterval(2);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    look.start();
    deadline.start(timeoutMs);
    loop.exec();
    return done();
}

bool navigateAndWait(page::PageHost& host, const QString& address, int timeoutMs)
{
    bool loaded = false;
    bool ok = false;
    const auto connection = QObject::connect(host.webPage(), &QWebEnginePage::loadFinished, host.webPage(),
                                             [&](bool success) {
                                                 loaded = true;
                                                 ok = success;
                                             });
    host.Navigate(address);
    waitUntil([&] { return loaded; }, timeoutMs);
    QObject::disconnect(connection);
    return ok;
}

}  // namespace test_support

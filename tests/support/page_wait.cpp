#include "tests/support/page_wait.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QWebEnginePage>

#include "page/page_host.h"

namespace test_support {

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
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

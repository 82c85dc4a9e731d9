#include "tests/support/page_wait.h"

#include <QWebEnginePage>
#include <QtCore/qtestsupport_core.h>

#include "page/page_host.h"

namespace test_support {

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    return QTest::qWaitFor(done, timeoutMs);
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

#include "player/cover_download.h"

#include "net/plain_requests.h"

#include <QEventLoop>
#include <QMetaObject>

#include <stdexcept>
#include <thread>

namespace player {

QByteArray downloadCover(const QString& address, const CoverLimits& limits,
                         std::shared_ptr<std::atomic<bool>> cancel)
{
    std::optional<net::HttpRequest> request = net::plainGetRequest(address.toStdString());
    if (!request)
        throw std::runtime_error("unusable cover address");
    request->connectTimeoutMs = long(limits.connect.count());
    request->totalTimeoutMs = long(limits.whole.count());
    request->maxBodyBytes = limits.maxBytes;
    if (!cancel)
        cancel = std::make_shared<std::atomic<bool>>(false);

    // The worker owns copies of everything it touches; the loop only learns that it is done.
    QEventLoop loop;
    net::HttpResult result;
    std::atomic<bool> done = false;
    std::thread worker([&loop, &result, &done, req = std::move(*request), cancel] {
        net::HttpResult got = net::perform(req, [&cancel] { return cancel->load(); });
        result = std::move(got);
        done = true;
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The worker posts its quit only after writing the result, and the loop object outlives it.
    loop.exec();
    // The loop also ends when the application quits: then the transfer is not waited out.
    if (!done)
        cancel->store(true);
    worker.join();

    if (!result.ok)
        throw std::runtime_error("cover download failed: " + result.error);
    return QByteArray(result.body.data(), qsizetype(result.body.size()));
}

}  // namespace player

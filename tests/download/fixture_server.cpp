/*
 * Runs an httplib server on a loopback port that the system picks, listening on a thread of its
 * own, plus a Gate that route handlers on the server's threads can block on until the test opens
 * it. Routes go in before start(); the destructor stops the server and then joins its thread.
 */
#include "tests/download/fixture_server.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace download::test {

FixtureServer::FixtureServer() = default;

FixtureServer::~FixtureServer()
{
    // Stop must come first: listen_after_bind only returns once the server stops, so joining
    // before it would wait for ever.
    m_server.stop();
    if (m_thread.joinable())
        m_thread.join();
}

void FixtureServer::start()
{
    // The browser keeps its connections open; a short keep-alive lets the server stop quickly.
    m_server.set_keep_alive_timeout(1);
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
}

void Gate::open()
{
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
    }
    m_opened.notify_all();
}

bool Gate::isOpen() const
{
    const std::lock_guard lock(m_mutex);
    return m_open;
}

void Gate::wait()
{
    std::unique_lock lock(m_mutex);
    // The predicate lets wait() return at once when open() already ran, and it also covers
    // spurious wake-ups.
    m_opened.wait(lock, [this] { return m_open; });
}

bool Gate::waitOpen(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_opened.wait_for(lock, limit, [this] { return m_open; });
}

QString FixtureServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path);
}

}  // namespace download::test

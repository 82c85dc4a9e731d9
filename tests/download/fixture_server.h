// A small web server on 127.0.0.1 for the download tests, run on a thread of its own.
#pragma once

#include "tests/support/page_wait.h"

#include <httplib.h>

#include <QString>

#include <thread>

namespace download::test {

class FixtureServer {
public:
    FixtureServer();
    ~FixtureServer();
    FixtureServer(const FixtureServer&) = delete;
    FixtureServer& operator=(const FixtureServer&) = delete;

    // Add routes before start().
    httplib::Server& routes() { return m_server; }
    void start();
    int port() const { return m_port; }
    QString url(const QString& path) const;
    QString url(const char* path) const { return url(QString::fromUtf8(path)); }

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
};

// Runs the event loop until pred holds or the time is up; true when it held.
using test_support::waitUntil;

}  // namespace download::test

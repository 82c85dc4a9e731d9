// A small web server on 127.0.0.1 for the download tests, run on a thread of its own.
#pragma once

#include "tests/support/page_wait.h"

#include <httplib.h>

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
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

// Holds a server's answers back until the test lets them go: the server's threads wait on it.
class Gate {
public:
    void open();
    bool isOpen() const;
    void wait();
    // Waits until the gate opens or the time is up; true when it is open.
    bool waitOpen(std::chrono::milliseconds limit);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
};

// Opens the gate when the test leaves, also after a failed check, so held answers end and the
// server can stop. Made after the server starts, so it goes before the server.
class OpenOnExit {
public:
    explicit OpenOnExit(Gate& gate) : m_gate(gate) {}
    ~OpenOnExit() { m_gate.open(); }
    OpenOnExit(const OpenOnExit&) = delete;
    OpenOnExit& operator=(const OpenOnExit&) = delete;

private:
    Gate& m_gate;
};

// Runs the event loop until pred holds or the time is up; true when it held.
using test_support::waitUntil;

}  // namespace download::test

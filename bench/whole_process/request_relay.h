// A loopback relay in front of a local web server that writes one line per request, so a script can
// see from outside when a program reached the page and what it asked for:
//   req <arrived epoch ms> <answered epoch ms> <status> <page|plain> <path>
// "plain" marks requests that are not the web engine's own (the program's cover download).
//
// Pausing, the same way for every program: the relay adds one script to each HTML page it passes on.
// Once the page has loaded, the script waits on GET /bench/pause-wait; GET /bench/pause answers every
// waiting page, whose script then clicks the page's own play/pause control if the page is playing.
// A waiting page costs no wake-ups: its request simply stays open.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace bench {

class RequestRelay {
public:
    // Listens on a free port of 127.0.0.1 and forwards every GET to 127.0.0.1:targetPort. A path
    // that starts with hiddenPrefix (the target's secret folder, "/<secret>") is logged without it.
    RequestRelay(int targetPort, std::FILE* log, std::string hiddenPrefix = {});
    ~RequestRelay();
    RequestRelay(const RequestRelay&) = delete;
    RequestRelay& operator=(const RequestRelay&) = delete;

    int port() const;
    // Makes every page that waits on /bench/pause-wait pause; returns how many were waiting.
    int pauseWaitingPages();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

long long epochMs();

}  // namespace bench

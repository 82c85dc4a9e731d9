// A tiny HTTP server on 127.0.0.1 for tests: it keeps every request's exact bytes and answers each
// with what the test's handler returns, so a test can check what a client really put on the wire.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testing_net {

class RawServer {
public:
    // The handler gets the whole request (head and body) and returns the whole response; nullopt
    // holds the connection open without a word until the server stops.
    using Handler = std::function<std::optional<std::string>(const std::string& request)>;

    // Listens on the given port, or on one the system picks; throws when it cannot listen.
    explicit RawServer(Handler handler, int port = 0);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int port() const { return m_port; }
    std::string url(const std::string& path = "/") const;

    std::vector<std::string> requests() const;
    // Waits (generously) until at least `count` requests have arrived.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(30)) const;

    // A canned response with the given status line and body.
    static std::string response(int status, const std::string& body = {}, const std::string& extraHeaders = {});

    // After the handler's answer (a head without a length), the body goes on for ever: filler
    // bytes until the client hangs up or the server stops.
    void setEndlessBody(bool endless) { m_endless = endless; }
    // Bytes of filler sent so far.
    std::uint64_t fillerSent() const { return m_filler.load(); }

private:
    void serve();
    void handle(int client);

    void sendFiller(int client);

    Handler m_handler;
    std::atomic<bool> m_endless = false;
    std::atomic<std::uint64_t> m_filler = 0;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    std::vector<int> m_held;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_arrived;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// A port on 127.0.0.1 where nothing listens, so a connection is refused.
int refusingPort();

// The request with its User-Agent line taken out, for whole-request comparisons.
std::string withoutUserAgent(const std::string& request);

}  // namespace testing_net

#include "bench/whole_process/request_relay.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace bench {

long long epochMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

struct RequestRelay::Impl {
    httplib::Server server;
    std::thread thread;
    std::atomic<bool> finished{false};
    int port = 0;
    int targetPort = 0;
    std::FILE* log = nullptr;
    std::mutex logMutex;
};

namespace {

// The web engine asks for pictures with its own Accept list; the program's downloader sends its
// fixed "text/html, */*".
const char* requester(const httplib::Request& req)
{
    return req.get_header_value("Accept") == "text/html, */*" ? "plain" : "page";
}

}  // namespace

RequestRelay::RequestRelay(int targetPort, std::FILE* log) : m_impl(std::make_unique<Impl>())
{
    Impl& d = *m_impl;
    d.targetPort = targetPort;
    d.log = log;
    d.server.Get(".*", [&d](const httplib::Request& req, httplib::Response& res) {
        const long long arrived = epochMs();
        // The whole body is fetched and this server cuts any range the page asked for, so a
        // range is never applied twice.
        httplib::Client client("127.0.0.1", d.targetPort);
        client.set_connection_timeout(5);
        client.set_read_timeout(30);
        httplib::Headers headers;
        for (const char* name : {"Accept", "User-Agent", "Accept-Language"}) {
            if (req.has_header(name))
                headers.emplace(name, req.get_header_value(name));
        }
        const auto answer = client.Get(req.target, headers);
        if (!answer) {
            res.status = 502;
        } else {
            res.status = answer->status;
            for (const char* name : {"Cache-Control", "Content-Disposition", "Location"}) {
                if (answer->has_header(name))
                    res.set_header(name, answer->get_header_value(name));
            }
            const std::string type = answer->get_header_value("Content-Type");
            res.set_content(answer->body, type.empty() ? "application/octet-stream" : type);
        }
        const long long answered = epochMs();
        std::lock_guard lock(d.logMutex);
        std::fprintf(d.log, "req %lld %lld %d %s %s\n", arrived, answered, res.status, requester(req),
                     req.target.c_str());
        std::fflush(d.log);
    });
    // A short idle limit lets the relay stop soon while a page still holds a connection open.
    d.server.set_keep_alive_timeout(1);
    d.port = d.server.bind_to_any_port("127.0.0.1");
    if (d.port > 0)
        d.thread = std::thread([&d] {
            d.server.listen_after_bind();
            d.finished = true;
        });
}

RequestRelay::~RequestRelay()
{
    Impl& d = *m_impl;
    if (!d.thread.joinable())
        return;
    // stop() only reaches a server that is already listening, so repeat it until the thread ends.
    while (!d.finished) {
        d.server.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    d.thread.join();
}

int RequestRelay::port() const
{
    return m_impl->port;
}

}  // namespace bench

#include "bench/whole_process/request_relay.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>

namespace bench {

long long epochMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

namespace {

// Where the request lines go; one writer at a time, as requests are answered on many threads.
struct RequestLog {
    std::FILE* file = nullptr;
    std::string hiddenPrefix;
    std::mutex mutex;
};

}  // namespace

struct RequestRelay::Impl {
    httplib::Server server;
    std::thread thread;
    std::atomic<bool> finished{false};
    int port = 0;
    int targetPort = 0;
    RequestLog log;
    // Pause requests so far, and the pages waiting for the next one.
    std::mutex pauseMutex;
    std::condition_variable pauseChanged;
    long long pauses = 0;
    int waiting = 0;
    bool stopping = false;
};

namespace {

// The web engine asks for pictures with its own Accept list; the program's downloader sends its
// fixed "text/html, */*".
const char* requester(const httplib::Request& req)
{
    return req.get_header_value("Accept") == "text/html, */*" ? "plain" : "page";
}

// Added before </body> of every HTML page; see request_relay.h.
constexpr std::string_view kPauseScript = R"(<script>
window.addEventListener('load', function () {
  fetch('/bench/pause-wait', { cache: 'no-store' }).then(function (r) { return r.text(); }).then(function (t) {
    var play = document.getElementById('playerpanel-btnplay');
    if (t === 'pause' && play && play.classList.contains('is-playing')) play.click();
  }).catch(function () {});
});
</script>
)";

// A waiting page is answered "timeout" after this long and does nothing.
constexpr auto kLongestPauseWait = std::chrono::minutes(15);

void addPauseScript(std::string& body)
{
    const std::size_t end = body.rfind("</body>");
    if (end != std::string::npos)
        body.insert(end, kPauseScript);
}

void logRequest(RequestLog& log, long long arrived, const httplib::Request& req, int status)
{
    std::string_view path = req.target;
    if (!log.hiddenPrefix.empty() && path.starts_with(log.hiddenPrefix))
        path.remove_prefix(log.hiddenPrefix.size());
    std::lock_guard lock(log.mutex);
    std::fprintf(log.file, "req %lld %lld %d %s %.*s\n", arrived, epochMs(), status, requester(req),
                 static_cast<int>(path.size()), path.data());
    std::fflush(log.file);
}

}  // namespace

RequestRelay::RequestRelay(int targetPort, std::FILE* log, std::string hiddenPrefix) : m_impl(std::make_unique<Impl>())
{
    Impl& d = *m_impl;
    d.targetPort = targetPort;
    d.log.file = log;
    d.log.hiddenPrefix = std::move(hiddenPrefix);
    d.server.Get("/bench/pause-wait", [&d](const httplib::Request& req, httplib::Response& res) {
        const long long arrived = epochMs();
        std::unique_lock lock(d.pauseMutex);
        const long long seen = d.pauses;
        ++d.waiting;
        const bool paused = d.pauseChanged.wait_for(lock, kLongestPauseWait,
                                                    [&] { return d.pauses != seen || d.stopping; })
                            && !d.stopping;
        --d.waiting;
        lock.unlock();
        res.set_header("Cache-Control", "no-store");
        res.status = 200;
        res.set_content(paused ? "pause" : "timeout", "text/plain");
        logRequest(d.log, arrived, req, res.status);
    });
    d.server.Get("/bench/pause", [this, &d](const httplib::Request& req, httplib::Response& res) {
        const long long arrived = epochMs();
        res.status = 200;
        res.set_content(std::to_string(pauseWaitingPages()) + "\n", "text/plain");
        logRequest(d.log, arrived, req, res.status);
    });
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
            std::string body = answer->body;
            if (type.starts_with("text/html"))
                addPauseScript(body);
            res.set_content(std::move(body), type.empty() ? "application/octet-stream" : type);
        }
        logRequest(d.log, arrived, req, res.status);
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
    {
        std::lock_guard lock(d.pauseMutex);
        d.stopping = true;
    }
    d.pauseChanged.notify_all();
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

int RequestRelay::pauseWaitingPages()
{
    Impl& d = *m_impl;
    int waiting = 0;
    {
        std::lock_guard lock(d.pauseMutex);
        ++d.pauses;
        waiting = d.waiting;
    }
    d.pauseChanged.notify_all();
    return waiting;
}

}  // namespace bench

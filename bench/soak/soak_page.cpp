// The soak fixture server on 127.0.0.1: the fast-switching page, its covers, and one line per event:
//   url http://127.0.0.1:<port>/
//   song <epoch ms> <number>                       the page started song <number>
//   req <epoch ms> <status> <page|plain> <path>    a cover was asked for ("plain": not by the web engine)
// Ends on SIGINT or SIGTERM.
//   bench_soak_page [--interval MS]
#include <httplib.h>

#include <QBuffer>
#include <QColor>
#include <QImage>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/soak/soak_page_html.h"

namespace {

constexpr int kCovers = 8;

long long epochMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Covers of distinct colours and patterns, so each decode and hand-over does real work.
std::vector<std::string> makeCovers()
{
    std::vector<std::string> covers;
    for (int c = 0; c < kCovers; ++c) {
        QImage image(240, 240, QImage::Format_RGB32);
        const QColor base = QColor::fromHsv(c * 360 / kCovers, 160, 220);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const bool stripe = ((x + y * (c + 1)) / 24) % 2 == 0;
                image.setPixelColor(x, y, stripe ? base : base.darker(130 + (x * 40) / image.width()));
            }
        }
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        covers.emplace_back(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    return covers;
}

}  // namespace

int main(int argc, char* argv[])
{
    int intervalMs = 300;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::string_view(argv[i]) == "--interval") {
            intervalMs = std::max(50, std::atoi(argv[i + 1]));
        } else {
            std::fprintf(stderr, "usage: bench_soak_page [--interval MS]\n");
            return 2;
        }
    }

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    const std::vector<std::string> covers = makeCovers();
    const std::string page = soak::pageHtml(intervalMs, kCovers);
    std::mutex logMutex;
    const auto logLine = [&logMutex](const std::string& line) {
        std::lock_guard lock(logMutex);
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
    };

    httplib::Server server;
    server.Get("/", [&page](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "no-store");
        res.set_content(page, "text/html; charset=utf-8");
    });
    server.Get("/song", [&logLine](const httplib::Request& req, httplib::Response& res) {
        logLine("song " + std::to_string(epochMs()) + " " + req.get_param_value("n") + "\n");
        res.status = 204;
    });
    server.Get(R"(/cover/(\d+))", [&covers, &logLine](const httplib::Request& req, httplib::Response& res) {
        const auto index = static_cast<std::size_t>(std::stoul(req.matches[1].str()));
        if (index >= covers.size()) {
            res.status = 404;
        } else {
            res.status = 200;
            res.set_content(covers[index], "image/png");
        }
        const bool plain = req.get_header_value("Accept") == "text/html, */*";
        logLine("req " + std::to_string(epochMs()) + " " + std::to_string(res.status) + (plain ? " plain " : " page ")
                + req.path + "\n");
    });

    // A short idle limit lets the server stop soon while the page still holds a connection open.
    server.set_keep_alive_timeout(1);
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        std::fprintf(stderr, "no port\n");
        return 1;
    }
    std::atomic<bool> finished{false};
    std::thread listener([&server, &finished] {
        server.listen_after_bind();
        finished = true;
    });
    logLine("url http://127.0.0.1:" + std::to_string(port) + "/\n");

    int signal = 0;
    sigwait(&stopSignals, &signal);
    // stop() only reaches a server that is already listening, so repeat it until the thread ends.
    while (!finished) {
        server.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    listener.join();
    return 0;
}

#include "station/station.h"

#include "station/access_token.h"
#include "station/default_cover.h"
#include "station/library.h"
#include "station/text_util.h"
#include "station/web_assets.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace station {
namespace {

void replaceAll(std::string &text, std::string_view key, std::string_view value)
{
    // The search resumes after the inserted value, so a value that itself holds the key is not
    // scanned again.
    for (auto pos = text.find(key); pos != std::string::npos; pos = text.find(key, pos + value.size()))
        text.replace(pos, key.size(), value);
}

int idOf(const httplib::Request &req)
{
    try {
        // matches[1] is the route's first regex capture. The routes allow digits only, so stoi
        // fails only on overflow, which gives -1.
        return std::stoi(req.matches[1].str());
    } catch (const std::exception &) {
        return -1;
    }
}

// A file name for the saved song: the title with the file's own extension, ASCII fallback for old clients.
std::string contentDisposition(const Song &song)
{
    // The title plus the file's extension: title "Song" and file "a.flac" give "Song.flac".
    const std::string name = song.title + song.file.extension().string();
    std::string ascii;
    for (char c : name)
        ascii.push_back((static_cast<unsigned char>(c) < 0x80 && c != '"' && c != '\\' && c != '/') ? c : '_');
    return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + percentEncode(name);
}

void sendFile(httplib::Response &res, const fs::path &path, const std::string &mime)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    auto in = std::make_shared<std::ifstream>(path, std::ios::binary);
    // A file whose size cannot be read, or that will not open, answers 404 with no body.
    if (ec || !*in) {
        res.status = 404;
        return;
    }
    // The stream is held by a shared_ptr captured in the provider, so it stays open for as long as
    // httplib keeps the provider after sendFile returns.
    res.set_content_provider(static_cast<std::size_t>(size), mime,
                             [in](std::size_t offset, std::size_t length, httplib::DataSink &sink) {
                                 char buffer[64 * 1024];
                                 // clear() drops the eof or fail state left by an earlier short
                                 // read, so the seek works. Each call seeks to its own offset.
                                 in->clear();
                                 in->seekg(static_cast<std::streamoff>(offset));
                                 // One call reads at most one 64 KiB buffer.
                                 const auto want = std::min(length, sizeof buffer);
                                 in->read(buffer, static_cast<std::streamsize>(want));
                                 const auto got = in->gcount();
                                 // Reading nothing, past the end or on an error, returns false and
                                 // ends the transfer.
                                 if (got <= 0)
                                     return false;
                                 return sink.write(buffer, static_cast<std::size_t>(got));
                             });
}

// A lyric line for the page: [time, text], and where the file gives them its words as
// [time, piece] (the pieces make up the text) with the time that closes them, and its translation.
nlohmann::json lineJson(const LrcLine &line)
{
    // A plain line at 1500 ms reading "hi" becomes [1500, "hi"].
    nlohmann::json json = nlohmann::json::array({line.timeMs, line.text});
    if (line.words.empty() && line.translation.empty())
        return json;
    nlohmann::json extra = nlohmann::json::object();
    if (!line.words.empty()) {
        nlohmann::json words = nlohmann::json::array();
        for (std::size_t i = 0; i < line.words.size(); ++i) {
            const std::size_t begin = line.words[i].begin;
            // Word i runs to the next word's begin and the last word to the end of the text: for
            // "ab cd" with words at 0 and 3, the pieces are "ab " and "cd".
            const std::size_t end = i + 1 < line.words.size() ? line.words[i + 1].begin : line.text.size();
            words.push_back({line.words[i].timeMs, line.text.substr(begin, end - begin)});
        }
        extra["words"] = std::move(words);
        if (line.endMs >= 0)
            extra["end"] = line.endMs;
    }
    if (!line.translation.empty())
        extra["translation"] = line.translation;
    // The extras are sent as a third element, an object.
    json.push_back(std::move(extra));
    return json;
}

}  // namespace

struct Station::Impl {
    httplib::Server server;
    std::thread thread;
    int port = -1;
    std::string token;
    std::string base;  // "/<token>/", the path every address of the station starts with
    // stopping is written by the destructor and read by the thread before it listens. finished is
    // set by the thread, or by the constructor when it gives up, and the destructor polls it.
    std::atomic<bool> stopping{false};
    std::atomic<bool> finished{false};

    std::mutex mutex;
    std::condition_variable scanned;
    // Guarded by mutex and set only once, after library and defaultCover are in place.
    bool ready = false;
    Library library;
    std::string defaultCover;

    void scan(const StationOptions &options);
    const Library &waitForLibrary();
    void routes();
};

void Station::Impl::scan(const StationOptions &options)
{
    // An empty option falls back to the default folder.
    Library lib = Library::scan(options.musicDir.empty() ? defaultMusicDir() : options.musicDir);
    if (const std::string summary = lib.leftOutSummary(); !summary.empty())
        std::cerr << "station: " << summary << '\n';
    // The demo set is used only when the music folder gives an empty library.
    if (lib.empty())
        lib = Library::scan(options.demoDir.empty() ? defaultDemoDir() : options.demoDir);
    // The cover is built before the lock is taken, so the lock covers only the moves.
    std::string cover = defaultCoverPng();
    std::lock_guard lock(mutex);
    library = std::move(lib);
    defaultCover = std::move(cover);
    ready = true;
    scanned.notify_all();
}

const Library &Station::Impl::waitForLibrary()
{
    std::unique_lock lock(mutex);
    // scan runs only once, so once ready is set the library is not written again, and the returned
    // reference can be read without the lock.
    scanned.wait(lock, [this] { return ready; });
    return library;
}

void Station::Impl::routes()
{
    // A request without the secret is turned away before anything else of it is looked at, so
    // another local account learns nothing of the library, not even which addresses exist.
    // Only pages that reached us by our own loopback name are answered: a web site that points
    // its host name at 127.0.0.1 (DNS rebinding) cannot read the user's library through it.
    server.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        // The token check comes first: an address without it gets a bare 404, whether or not a
        // route exists.
        if (!pathCarriesToken(req.path, token)) {
            res.status = 404;
            return httplib::Server::HandlerResponse::Handled;
        }
        const std::string host = req.get_header_value("Host");
        const std::string p = ":" + std::to_string(port);
        if (host == "127.0.0.1" + p || host == "localhost" + p)
            return httplib::Server::HandlerResponse::Unhandled;
        res.status = 403;
        return httplib::Server::HandlerResponse::Handled;
    });

    const auto html = [](httplib::Response &res, std::string body) {
        res.set_header("Cache-Control", "no-store");
        res.set_content(std::move(body), "text/html; charset=utf-8");
    };

    // The bare secret without its closing "/" would resolve the page's own addresses one folder up.
    server.Get(base.substr(0, base.size() - 1), [this](const httplib::Request &, httplib::Response &res) {
        res.set_redirect(base, 301);
    });
    server.Get(base, [this, html](const httplib::Request &, httplib::Response &res) {
        std::string page(web::indexHtml());
        replaceAll(page, "{{BASE}}", base);
        // The page waits for the scan to finish before the channel list goes in.
        replaceAll(page, "{{CHANNELS}}", waitForLibrary().channelListHtml());
        html(res, std::move(page));
    });
    server.Get(base + "player.css", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(std::string(web::playerCss()), "text/css; charset=utf-8");
    });
    server.Get(base + "player.js", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(std::string(web::playerJs()), "text/javascript; charset=utf-8");
    });
    server.Get(base + "favicon.svg", [](const httplib::Request &, httplib::Response &res) {
        res.set_content(std::string(web::faviconSvg()), "image/svg+xml");
    });
    server.Get(base + "api/library", [this](const httplib::Request &, httplib::Response &res) {
        res.set_header("Cache-Control", "no-store");
        res.set_content(waitForLibrary().toJson(base), "application/json; charset=utf-8");
    });
    server.Get(base + R"(api/lyrics/(\d+))", [this](const httplib::Request &req, httplib::Response &res) {
        const Song *song = waitForLibrary().song(idOf(req));
        if (!song) {
            res.status = 404;
            return;
        }
        nlohmann::json lines = nlohmann::json::array();
        const Lrc lrc = lyricsFor(*song);
        for (const auto &line : lrc.lines)
            lines.push_back(lineJson(line));
        // error_handler_t::replace turns invalid UTF-8 in the lyric texts into replacement
        // characters, where dump would otherwise throw.
        res.set_content(nlohmann::json{{"lines", lines}, {"timed", lrc.timed}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                        "application/json; charset=utf-8");
    });
    server.Get(base + R"(media/(\d+))", [this](const httplib::Request &req, httplib::Response &res) {
        const Song *song = waitForLibrary().song(idOf(req));
        if (!song) {
            res.status = 404;
            return;
        }
        sendFile(res, song->file, song->mimeType);
    });
    server.Get(base + R"(cover/(\d+))", [this](const httplib::Request &req, httplib::Response &res) {
        const Song *song = waitForLibrary().song(idOf(req));
        if (!song) {
            res.status = 404;
            return;
        }
        if (auto pic = coverFor(*song))
            res.set_content(std::move(pic->data), pic->mimeType.empty() ? "image/jpeg" : pic->mimeType);
        else
            res.set_content(defaultCover, "image/png");
    });
    // Shared by the song page and the download page. The tag texts are HTML-escaped, while base
    // and the numeric id go in as they are.
    const auto songPage = [this, html](const httplib::Request &req, httplib::Response &res, std::string_view tpl) {
        const Song *song = waitForLibrary().song(idOf(req));
        if (!song) {
            res.status = 404;
            // A missing song gets a small HTML page with status 404, not an empty response.
            html(res, "<!DOCTYPE html><meta charset=\"utf-8\"><title>找不到这首歌</title><p>找不到这首歌。</p>");
            return;
        }
        std::string page(tpl);
        replaceAll(page, "{{BASE}}", base);
        replaceAll(page, "{{ID}}", std::to_string(song->id));
        replaceAll(page, "{{TITLE}}", htmlEscape(song->title));
        replaceAll(page, "{{ARTIST}}", htmlEscape(song->artist));
        replaceAll(page, "{{ALBUM}}", htmlEscape(song->album));
        replaceAll(page, "{{CHANNEL}}", htmlEscape(waitForLibrary().channels()[static_cast<std::size_t>(song->channel)].name));
        html(res, std::move(page));
    };
    server.Get(base + R"(song/(\d+))", [songPage](const httplib::Request &req, httplib::Response &res) {
        songPage(req, res, web::songHtml());
    });
    server.Get(base + R"(song/(\d+)/download)", [songPage](const httplib::Request &req, httplib::Response &res) {
        songPage(req, res, web::downloadHtml());
    });
    // The download link answers with a redirect to the file itself, which is sent as an attachment.
    server.Get(base + R"(get/(\d+))", [this](const httplib::Request &req, httplib::Response &res) {
        const Song *song = waitForLibrary().song(idOf(req));
        if (!song) {
            res.status = 404;
            return;
        }
        // The title goes into the path, percent-encoded, so the saved name ends with it. The files
        // route reads only the id.
        res.set_redirect(base + "files/" + std::to_string(song->id) + "/" + percentEncode(song->title)
                             + song->file.extension().string(),
                         302);
    });
    // The name segment after the id is matched but never read.
    server.Get(base + R"(files/(\d+)/[^/]*)", [this](const httplib::Request &req, httplib::Response &res) {
        const Song *song = waitForLibrary().song(idOf(req));
        if (!song) {
            res.status = 404;
            return;
        }
        res.set_header("Content-Disposition", contentDisposition(*song));
        sendFile(res, song->file, song->mimeType);
    });
}

Station::Station(StationOptions options) : m_impl(std::make_unique<Impl>())
{
    Impl &d = *m_impl;
    try {
        // If the token cannot be made, finished is set and port stays -1, so isRunning is false
        // and the destructor's loop ends at once.
        d.token = makeAccessToken();
    } catch (const std::system_error &error) {
        std::cerr << "station: " << error.what() << '\n';
        d.finished = true;
        return;
    }
    d.base = "/" + d.token + "/";
    d.routes();
    // Short idle and write limits let the destructor end soon even while the page keeps a
    // connection open or has stopped reading a song it paused.
    d.server.set_keep_alive_timeout(1);
    d.server.set_write_timeout(3, 0);
    // The system picks a free port on the loopback address; a failure gives a value of 0 or less.
    d.port = d.server.bind_to_any_port("127.0.0.1");
    if (d.port <= 0) {
        d.finished = true;
        return;
    }
    // The thread captures d by reference. That holds because the destructor joins the thread
    // before Impl is freed.
    d.thread = std::thread([&d, options = std::move(options)] {
        d.scan(options);
        // If the destructor has already begun, the server never starts listening.
        if (!d.stopping)
            d.server.listen_after_bind();
        d.finished = true;
    });
}

Station::~Station()
{
    Impl &d = *m_impl;
    d.stopping = true;
    // stop() only reaches a server that is already listening, so repeat it until the thread ends.
    while (!d.finished) {
        d.server.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // There is no thread to join when the constructor returned early.
    if (d.thread.joinable())
        d.thread.join();
}

// True only while the server is bound and its thread has not ended.
bool Station::isRunning() const { return m_impl->port > 0 && !m_impl->finished; }

int Station::port() const { return m_impl->port; }

std::string Station::url() const { return "http://127.0.0.1:" + std::to_string(m_impl->port) + m_impl->base; }

}  // namespace station

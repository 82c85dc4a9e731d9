/*
 * Builds the environment that the player tests share. It creates a temporary program folder with
 * skin pictures, a fake cover server, a fake report server, a fake network interface and a
 * registry for the report sources. It shows the main scene in a 734x500 window and creates a
 * hidden page host. SetUp builds the player objects on these pieces and wires title changes, the
 * read timer and the volume bar through the handler gate, as the main window does. TearDown stops
 * the timers and destroys the player objects before the host, window, gate and scene they refer
 * to. Tests write a PlayerPage with open(), drive it with runInPage and setPageTitle, and read
 * outcomes from the click log and the servers' recorded requests.
 */
#include "tests/player/player_fixture.h"

#include "platform/registry.h"

#include <QBuffer>
#include <QEventLoop>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QWebEnginePage>

#include <fstream>
#include <thread>

using namespace Qt::StringLiterals;

namespace player_test {

// Runs a nested event loop for ms milliseconds, so timers, page callbacks and other queued events
// are processed while the test waits.
void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Creates a 4x4 image of one colour encoded as PNG. colourOf reads back pixel (0,0), so each test
// picture is told apart by its colour alone.
QByteArray pngOf(QColor color)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QColor colourOf(const scene::Picture& picture)
{
    // A null picture gives an invalid QColor, which differs from every colour the fixture writes.
    if (picture.isNull())
        return {};
    return QColor::fromRgba(picture.image().pixel(0, 0));
}

QString PlayerPage::html() const
{
    // An id listed in missing drops its whole element, which is how tests make a read of that
    // element fail.
    auto element = [this](const QString& id, const QString& inner) {
        return missing.count(id) ? QString() : u"<div id=\"%1\">%2</div>\n"_s.arg(id, inner);
    };
    QString body;
    body += element(u"playerpanel-songname-wrapper"_s, song);
    body += element(u"playerpanel-albumname-wrapper"_s, album);
    body += element(u"playerpanel-artistname-wrapper"_s, artist);
    body += element(u"currentchannel-text"_s, channel);
    body += element(u"playerpanel-timeinfo"_s, time);
    // The cover's holder is not an img, so the page itself never asks the cover server.
    body += element(u"playerpanel-coverimg"_s, u"<a><span src=\"%1\"></span></a>"_s.arg(cover));
    // Clickable elements log their name through rec() into #log, which clicks() reads back.
    auto clickable = [this](const QString& id, const QString& what) {
        return missing.count(id) ? QString()
                                 : u"<div id=\"%1\" onclick=\"rec('%2')\">%2</div>\n"_s.arg(id, what);
    };
    body += clickable(u"playerpanel-btnplay"_s, u"play"_s);
    body += clickable(u"playerpanel-btnskip"_s, u"skip"_s);
    body += element(u"playerpanel-prev-song-img"_s, u"<span onclick=\"rec('prev')\">prev</span>"_s);
    body += element(u"channellist-bottom"_s, channelHtml);
    // The two spots sit at fixed page positions and log on mousedown, so only a mouse press at
    // those coordinates records "mute" or "volume". %3 places the page's own script after the
    // body.
    return uR"x(<!DOCTYPE html><html><head><meta charset="utf-8"><title>%1</title>
<style>body{margin:0} .spot{position:absolute;width:20px;height:20px;background:#ccc}</style>
<script>function rec(what){document.getElementById('log').textContent += what + ';';}</script></head>
<body><div id="log"></div>
<div class="spot" style="left:322px;top:388px" onmousedown="rec('mute')"></div>
<div class="spot" style="left:418px;top:388px" onmousedown="rec('volume')"></div>
%2<script>%3</script></body></html>)x"_s.arg(title, body, script);
}

namespace {

// Writes an interface folder named eth0 with address, index, type, length and flags files; SetUp
// hands its parent folder to the report sources as interfacesFolder.
void writeInterface(const std::filesystem::path& root)
{
    const auto dir = root / "eth0";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "address") << "00:e0:4c:68:12:ab\n";
    std::ofstream(dir / "ifindex") << "2\n";
    std::ofstream(dir / "type") << "1\n";
    std::ofstream(dir / "addr_len") << "6\n";
    std::ofstream(dir / "flags") << "0x1003\n";
}

std::string pathOf(const std::string& request)
{
    const auto start = request.find(' ');
    const auto end = request.find(' ', start + 1);
    return request.substr(start + 1, end - start - 1);
}

}  // namespace

void NowPlayingFixture::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    m_programFolder = m_dir.path() + u"/program/"_s;
    QDir().mkpath(m_programFolder + u"skin"_s);
    // Each skin file is a PNG of its own colour, so a glyph's colour tells which file was loaded.
    const std::pair<const char*, QColor> skins[] = {
        {"play.png", kPlayPicture}, {"pause.png", kPausePicture},
        {"volume_on.png", kVolumeOnPicture}, {"volume_off.png", kVolumeOffPicture}};
    for (const auto& [file, colour] : skins) {
        QFile out(m_programFolder + u"skin/"_s + QString::fromLatin1(file));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(pngOf(colour));
    }

    // The cover server answers by path. /a.png and /b.png return covers A and B, /slow.png returns
    // B after m_slowCoverMs, /garbage returns a body that is not a picture, /hang gets no answer,
    // and any other path gets a 404.
    m_covers = std::make_unique<testing_net::RawServer>([this](const std::string& request)
                                                            -> std::optional<std::string> {
        const std::string path = pathOf(request);
        auto png = [](QColor c) {
            const QByteArray bytes = pngOf(c);
            return testing_net::RawServer::response(200, bytes.toStdString(), "Content-Type: image/png\r\n");
        };
        if (path == "/a.png")
            return png(kCoverA);
        if (path == "/b.png")
            return png(kCoverB);
        if (path == "/slow.png") {
            // A slow server is one that answers late: the delay is the fixture, on the server's thread.
            std::this_thread::sleep_for(std::chrono::milliseconds(m_slowCoverMs.load()));
            return png(kCoverB);
        }
        if (path == "/garbage")
            return testing_net::RawServer::response(200, "this is no picture");
        if (path == "/hang")
            return std::nullopt;
        return testing_net::RawServer::response(404, "no such cover");
    });
    // Every report is accepted with 200 "ok"; reportsWithStatus counts the reports from this
    // server's request log.
    m_reports = std::make_unique<testing_net::RawServer>([](const std::string&) {
        return testing_net::RawServer::response(200, "ok");
    });

    const std::filesystem::path base = m_dir.path().toStdString();
    writeInterface(base / "net");
    platform::RegistryLocations locations;
    locations.userHive = base / "config" / "user.reg";
    locations.machineHive = base / "config" / "machine.reg";
    locations.autostartDir = base / "config" / "autostart";
    // userDir gives an empty string for any name.
    locations.userDir = [](std::string_view) { return std::string(); };
    auto sources = std::make_shared<report::ReportSources>();
    sources->interfacesFolder = base / "net";
    sources->registry = platform::makeHiveRegistry(locations);
    sources->playStatusUrl = m_reports->url("/status");

    QStringList problems;
    m_scene = mainwindow::loadMainScene(&problems);
    // Any problem loading the scene fails the setup and lists the problems.
    ASSERT_TRUE(problems.isEmpty()) << problems.join(u", "_s).toStdString();
    f = &m_scene->form;
    m_window = std::make_unique<QWidget>();
    m_window->resize(734, 500);
    m_view = std::make_unique<scene::SceneView>(m_scene->scene, m_window.get());
    m_view->setGeometry(0, 0, 734, 500);
    m_gate = std::make_unique<page::HandlerGate>();
    m_host = page::PageHost::createHidden(m_window.get(), m_gate.get());
    m_window->show();

    // Only the intervals are set here; the timers are not started. The read repeats every 1000 ms,
    // the interval the tests call "every second".
    m_tmrHtmlDocEnd.setInterval(1000);
    m_tmrLrcStart.setInterval(500);
    m_trayPlaying = true;

    m_transitions = std::make_unique<mainwindow::PanelTransitions>(*f);
    // The tray callback only records the mark in m_trayPlaying, which the tests check.
    m_playback = std::make_unique<player::PlaybackControls>(*f, *m_host, m_tmrLrcStart, m_tmrHtmlDocEnd,
                                                            [this](bool playing) { m_trayPlaying = playing; },
                                                            m_programFolder);
    m_channels = std::make_unique<player::ChannelList>(
        *f, *m_host, *m_transitions, *m_playback,
        [gate = m_gate.get()](std::function<void()> handler) { gate->run(std::move(handler)); });
    m_nowPlaying = std::make_unique<player::NowPlaying>(*f, *m_host, m_tmrHtmlDocEnd, m_tmrLrcStart, *m_playback,
                                                      *m_channels, [this] { return m_lyricIndex; },
                                                      std::move(sources));

    // Wired as the main window wires them: every handler through the gate.
    QObject::connect(m_host.get(), &page::PageHost::titleChanged, m_host.get(), [this](const QString& title) {
        m_gate->run([this, title] { m_nowPlaying->wbParseTitleChange(title); });
    });
    QObject::connect(&m_tmrHtmlDocEnd, &QTimer::timeout, m_host.get(), [this] {
        // m_docTicks counts every tick, while m_startedTicks counts only the ticks that found no
        // read running. The hang test compares m_startedTicks with the number of cover requests.
        ++m_docTicks;
        m_startedTicks += !m_nowPlaying->reading();
        m_gate->run([this] { m_nowPlaying->tmrHtmlDocEndTimer(); });
    });
    f->VolumeTrackBar->setHandler(scene::SceneEvent::Change, [this](scene::Element&) {
        m_gate->run([this] { m_playback->VolumeTrackBarChange(); });
    });
}

void NowPlayingFixture::TearDown()
{
    // The timers stop first so that no tick reaches an object being destroyed. The objects holding
    // references are reset before the host, window, gate and scene.
    m_tmrHtmlDocEnd.stop();
    m_tmrLrcStart.stop();
    m_nowPlaying.reset();
    m_channels.reset();
    m_playback.reset();
    m_transitions.reset();
    m_host.reset();
    m_view.reset();
    m_window.reset();
    m_gate.reset();
    m_scene.reset();
    m_covers.reset();
    m_reports.reset();
}

void NowPlayingFixture::open(const PlayerPage& page)
{
    // The page always goes to player.html and the file is truncated, so each open replaces the
    // previous page.
    const QString path = m_dir.filePath(u"player.html"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(page.html().toUtf8());
    file.close();
    ASSERT_TRUE(test_support::navigateAndWait(*m_host, QUrl::fromLocalFile(path).toString()));
}

void NowPlayingFixture::setPageTitle(const QString& title)
{
    // The title is passed to the page as a single-quoted JavaScript string.
    runInPage(u"document.title = %1;"_s.arg(u"'"_s + title + u"'"_s));
}

void NowPlayingFixture::runInPage(const QString& script)
{
    // runJavaScript without a callback returns before the page has run the script.
    m_host->webPage()->runJavaScript(script);
}

void NowPlayingFixture::runInPageAndWait(const QString& script)
{
    // Shared: the page may answer after a failed wait has left this frame.
    auto ran = std::make_shared<bool>(false);
    m_host->webPage()->runJavaScript(script, [ran](const QVariant&) { *ran = true; });
    ASSERT_TRUE(waitUntil([&] { return *ran; })) << "the page did not run the script";
}

QString NowPlayingFixture::clicks()
{
    // Returns the log element's text, for example "play;skip;", or an empty string when the page
    // has no log element.
    const auto log = m_host->ElementById(u"log"_s);
    return log ? m_host->innerText(*log) : QString();
}

int NowPlayingFixture::reportsWithStatus(const std::string& status) const
{
    int count = 0;
    for (const std::string& request : m_reports->requests()) {
        // The body is whatever follows the blank line that ends the headers; a report counts when
        // its body contains "status=" followed by the given status.
        const std::string body = request.substr(request.find("\r\n\r\n") + 4);
        if (body.find("status=" + status) != std::string::npos)
            ++count;
    }
    return count;
}

int NowPlayingFixture::coverRequests(const std::string& path) const
{
    int count = 0;
    for (const std::string& request : m_covers->requests())
        count += pathOf(request) == path;
    return count;
}

}  // namespace player_test

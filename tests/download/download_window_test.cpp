// The download button end to end in real QtWebEngine pages: the window opens on the song's
// download page, takes the page's download over and fetches the file into the download folder.
#include "tests/download/fixture_server.h"
#include "tests/download/folder_files.h"

#include "download/download_controller.h"
#include "download/song_file.h"
#include "net/http_client.h"
#include "page/handler_gate.h"
#include "page/page_error.h"
#include "page/page_host.h"
#include "mainwindow/main_scene.h"
#include "station/station.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <atomic>
#include <mutex>
#include <set>
#include <chrono>

using namespace download;
using namespace download::test;
using namespace Qt::StringLiterals;

namespace {

// The main window's parts the download button works with, and the controller under test.
class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.isValid());
        m_savePath = m_folder.filePath(u"songs"_s);
        ASSERT_TRUE(QDir().mkpath(m_savePath));
        m_mainWindow = std::make_unique<QWidget>();
        m_mainWindow->resize(734, 500);
        m_gate = std::make_unique<page::HandlerGate>();
        m_wbParse = page::PageHost::createHidden(m_mainWindow.get(), m_gate.get());
        m_mainWindow->show();
        m_scene = mainwindow::loadMainScene();
        RetryPolicy retry;
        retry.attempts = 3;
        m_controller = std::make_unique<DownloadController>(
            m_scene->form, *m_wbParse, [this] { return m_savePath; }, retry);
    }

    void TearDown() override
    {
        m_controller.reset();
        m_wbParse.reset();
        m_mainWindow.reset();
    }

    void openServicePage(const QString& url)
    {
        ASSERT_TRUE(test_support::navigateAndWait(*m_wbParse, url)) << url.toStdString();
    }

    // Clicks the download button with `title` shown as the current song; gives the new window
    // and records the addresses its browser goes to.
    Tdownload* click(const QString& title, QStringList* navigations)
    {
        m_scene->form.txtSongTitle->setText(title);
        m_controller->btnDownloadClick();
        Tdownload* window = m_controller->windows().download();
        if (navigations)
            QObject::connect(window->EmbeddedWB1, &page::PageHost::navigationStarting, window,
                             [navigations](const QUrl& url, bool) { navigations->append(url.toString()); });
        return window;
    }

    bool transfersEnded(int timeoutMs = 60000)
    {
        return waitUntil([&] { return m_controller->windows().runningTransfers() == 0; }, timeoutMs);
    }

    // Waits until the window has answered a download its page started. The window answers with a
    // queued call made when the request comes; the one this waits for is queued behind it.
    static bool downloadAnswered(Tdownload* window)
    {
        bool answered = false;
        const auto connection = QObject::connect(
            window->EmbeddedWB1->profile(), &QWebEngineProfile::downloadRequested, window,
            [&answered, window](QWebEngineDownloadRequest* request) {
                if (request->page() == window->EmbeddedWB1->webPage())
                    QMetaObject::invokeMethod(window, [&answered] { answered = true; }, Qt::QueuedConnection);
            });
        const bool done = waitUntil([&] { return answered; });
        QObject::disconnect(connection);
        return done;
    }

    QTemporaryDir m_folder;
    QString m_savePath;
    std::unique_ptr<QWidget> m_mainWindow;
    std::unique_ptr<page::HandlerGate> m_gate;
    std::unique_ptr<page::PageHost> m_wbParse;
    std::unique_ptr<mainwindow::MainScene> m_scene;
    std::unique_ptr<DownloadController> m_controller;
};

TEST_F(DownloadTest, StationSongArrivesUnderItsSafeTitleAndEachClickOpensANewerWindow)
{
    QTemporaryDir noMusic;
    station::Station station({noMusic.path().toStdString(), LUMBRA_STATION_DEMO_DIR});
    ASSERT_TRUE(station.isRunning());
    openServicePage(QString::fromStdString(station.url()));
    QString songLink;
    ASSERT_TRUE(waitUntil([&] {
        const auto link = m_wbParse->ElementById(u"playerpanel-songname"_s);
        songLink = link ? m_wbParse->ElementAttribute(*link, u"href"_s) : QString();
        return songLink.contains(u"/song/"_s);
    })) << "the station plays a song";

    const struct {
        QString title;
        QString fileName;
    } cases[] = {
        {u"../../x"_s, u".._.._x.mp3"_s},
        {u"a/b:c?"_s, u"a_b:c?.mp3"_s},
    };
    QStringList expectedFiles;
    Tdownload* previous = nullptr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        QStringList navigations;
        Tdownload* window = click(c.title, &navigations);
        ASSERT_NE(window, previous) << "a further window";
        previous = window;
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->windowTitle(), u"鹿鸣音乐下载"_s);
        EXPECT_EQ(window->size(), QSize(755, 368));

        const QString songFile = m_savePath + u'/' + c.fileName;
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(songFile); }, 60000))
            << songFile.toStdString() << " after " << navigations.join(u' ').toStdString();
        ASSERT_TRUE(transfersEnded());
        ASSERT_FALSE(navigations.isEmpty());
        EXPECT_EQ(navigations.first(), downloadPageAddress(songLink)) << "opens on the song's download page";

        // The very file the station serves for the address the browser went to last.
        net::HttpRequest get;
        get.url = window->downloadURL().toStdString();
        get.followRedirects = true;
        const net::HttpResult served = net::perform(get);
        ASSERT_TRUE(served.ok) << served.error;
        EXPECT_GT(served.body.size(), 0u);
        EXPECT_EQ(contentOf(songFile).toStdString(), served.body);

        EXPECT_TRUE(waitUntil([&] { return window->pb1->maximum() == 3000000 && window->pb1->value() == 3000000; }))
            << "the bar shows the finished transfer as full";
        EXPECT_EQ(window->pnlRoot->geometry(), QRect(2, 314, 750, 54));
        EXPECT_EQ(window->lblName->text(), c.title);
        EXPECT_EQ(window->lblName->geometry().right() + 1, 161);
        expectedFiles << c.fileName;
    }
    expectedFiles.sort();
    EXPECT_EQ(filesIn(m_savePath), expectedFiles);
    EXPECT_EQ(filesIn(m_folder.path()), QStringList{u"songs"_s}) << "nothing lands outside the folder";
    EXPECT_EQ(m_controller->windows().count(), 2u);
    EXPECT_EQ(m_controller->windows().download(), previous);
}

// A service of the tests' own: the song page, download pages with and without a redirect, a
// file that needs the page's cookie, one that fails after the browser's request, one that trickles.
class FixtureDownloadTest : public DownloadTest {
protected:
    void SetUp() override
    {
        DownloadTest::SetUp();
        auto& r = m_server.routes();
        r.Get("/player", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("<!DOCTYPE html><html><body>"
                            "<a id='playerpanel-songname' href='/song/7?ch=1'>Song</a></body></html>",
                            "text/html");
        });
        r.Get(R"(/song/(\d+)/download)", [](const httplib::Request& req, httplib::Response& res) {
            const std::string id = req.matches[1];
            // 8: a plain link to the file; 11: an <a download> link; 12: one to a data: address;
            // the others: the download link redirects to the file.
            const std::string target = id == "8"    ? "/direct/8"
                                       : id == "11" ? "/direct/11"
                                       : id == "12" ? "data:audio/mpeg;base64,SUQzBAA="
                                                    : "/get/" + id;
            const bool attribute = id == "11" || id == "12";
            res.set_header("Set-Cookie", "sid=s" + id + "; Path=/");
            res.set_content("<!DOCTYPE html><html><body><a id='go' href='" + target + "'"
                                + (attribute ? " download='song.mp3'" : "")
                                + ">download</a><script>setTimeout(function () {"
                                + (attribute ? " document.getElementById('go').click();"
                                             : " location.href = document.getElementById('go').href;")
                                + " }, 200);</script></body></html>",
                            "text/html");
        });
        // Each visit hands out a link to the file that works once, as services with expiring
        // download links do.
        r.Get(R"(/get/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            ++m_getHits;
            res.set_redirect("/files/" + std::string(req.matches[1]) + "/song.mp3?t=" + std::to_string(++m_tokens),
                             302);
        });
        r.Get(R"(/direct/(\d+))", [this](const httplib::Request&, httplib::Response& res) {
            ++m_directHits;
            attachment(res, std::string(1000, 'd'));
        });
        r.Get(R"(/files/(\d+)/song.mp3)", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string id = req.matches[1];
            const int hit = ++m_fileHits;
            {
                const std::lock_guard lock(m_mutex);
                if (!m_usedTokens.insert(req.get_param_value("t")).second) {
                    res.status = 403;
                    return;
                }
            }
            if (id == "7") {
                if (req.get_header_value("Cookie").find("sid=s7") == std::string::npos) {
                    res.status = 403;
                    return;
                }
                attachment(res, m_song);
            } else if (id == "14") {
                attachment(res, m_otherSong);
            } else if (id == "9") {
                if (hit == 1)
                    attachment(res, m_song);
                else
                    res.status = 500;
            } else if (id == "10") {
                res.set_header("Content-Disposition", "attachment; filename=\"song.mp3\"");
                res.set_chunked_content_provider("audio/mpeg", [this](size_t, httplib::DataSink& sink) {
                    // The trickle's pace: 1000 bytes each 50 ms keeps the transfer running for
                    // as long as the test needs it, and the end of the test cuts the wait short.
                    if (m_stopping.waitOpen(std::chrono::milliseconds(50)))
                        return false;
                    return sink.write(m_song.data(), 1000);
                });
            } else if (id == "13") {
                // An expired link's answer: a web page, sent as an attachment.
                res.set_header("Content-Disposition", "attachment; filename=\"song.mp3\"");
                res.set_content("<!DOCTYPE html><html><body>This link has expired.</body></html>", "text/html");
            }
        });
        m_server.start();
    }

    void TearDown() override
    {
        m_stopping.open();
        DownloadTest::TearDown();
    }

    static void attachment(httplib::Response& res, const std::string& body)
    {
        res.set_header("Content-Disposition", "attachment; filename=\"song.mp3\"");
        res.set_content(body, "audio/mpeg");
    }

    // Clicks the download button on the fixture's player page whose song link is made to point at `id`.
    Tdownload* clickFor(int id, const QString& title)
    {
        openServicePage(m_server.url("/player"));
        m_wbParse->webPage()->runJavaScript(
            u"document.getElementById('playerpanel-songname').setAttribute('href', '/song/%1?ch=1')"_s.arg(id));
        waitUntil([&] {
            const auto link = m_wbParse->ElementById(u"playerpanel-songname"_s);
            return link && m_wbParse->ElementAttribute(*link, u"href"_s).contains(u"/song/%1"_s.arg(id));
        });
        return click(title, nullptr);
    }

    const std::string m_song = std::string(300000, 'm');
    const std::string m_otherSong = std::string(200000, 'n');
    std::atomic<int> m_getHits = 0;
    std::atomic<int> m_tokens = 0;
    std::mutex m_mutex;
    std::set<std::string> m_usedTokens;
    std::atomic<int> m_directHits = 0;
    std::atomic<int> m_fileHits = 0;
    Gate m_stopping;
    FixtureServer m_server;
};

// The address the download page navigated to, not the one it was redirected to: that link worked
// once, for the browser, and the transfer follows the redirect itself to a fresh one.
TEST_F(FixtureDownloadTest, RedirectedDownloadIsFetchedFromThePreRedirectAddressWithThePagesCookies)
{
    Tdownload* window = clickFor(7, u"小雨"_s);
    const QString songFile = m_savePath + u"/小雨.mp3"_s;
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(songFile); })) << "403 without the page's cookie";
    ASSERT_TRUE(transfersEnded());
    EXPECT_EQ(contentOf(songFile).toStdString(), m_song);
    EXPECT_EQ(window->downloadURL(), m_server.url("/get/7"));
    EXPECT_EQ(m_getHits.load(), 2) << "the browser, then the transfer";
    EXPECT_EQ(m_fileHits.load(), 2);
    EXPECT_EQ(filesIn(m_savePath), QStringList{u"小雨.mp3"_s});
    EXPECT_TRUE(waitUntil([&] { return window->lblState->text() == u"下载完成：小雨.mp3"_s; }))
        << window->lblState->text().toStdString();
}

// Both windows' browsers share one profile, so each hears of the other's downloads too.
TEST_F(FixtureDownloadTest, TwoWindowsEachKeepTheirOwnDownload)
{
    Tdownload* first = clickFor(7, u"甲"_s);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(m_savePath + u"/甲.mp3"_s); }));
    ASSERT_TRUE(transfersEnded());
    Tdownload* second = clickFor(14, u"乙"_s);
    ASSERT_NE(first, second);
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(m_savePath + u"/乙.mp3"_s); }));
    ASSERT_TRUE(transfersEnded());

    EXPECT_EQ(first->lblName->text(), u"甲"_s) << "the first window took the second one's download";
    EXPECT_EQ(second->lblName->text(), u"乙"_s);
    EXPECT_EQ(first->downloadURL(), m_server.url("/get/7"));
    EXPECT_EQ(second->downloadURL(), m_server.url("/get/14"));
    EXPECT_EQ(contentOf(m_savePath + u"/甲.mp3"_s).toStdString(), m_song);
    EXPECT_EQ(contentOf(m_savePath + u"/乙.mp3"_s).toStdString(), m_otherSong);
    EXPECT_EQ(filesIn(m_savePath), (QStringList{u"乙.mp3"_s, u"甲.mp3"_s}));
}

// Downloads that no redirect started: a plain link to the file, an <a download> link, a data:
// address. Each address differs from the page loaded last, and none of them is a redirect.
TEST_F(FixtureDownloadTest, DownloadsWithoutRedirectAreDropped)
{
    const struct {
        int id;
        int directHits;
    } cases[] = {{8, 1}, {11, 1}, {12, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        m_directHits = 0;
        Tdownload* window = clickFor(c.id, u"小雨"_s);
        QStringList navigations;
        QObject::connect(window->EmbeddedWB1, &page::PageHost::navigationStarting, window,
                         [&navigations](const QUrl& url, bool) { navigations.append(url.toString()); });
        ASSERT_TRUE(downloadAnswered(window));
        EXPECT_TRUE(filesIn(m_savePath).isEmpty());
        EXPECT_EQ(window->pnlRoot->y(), 370) << "the panel stays down";
        EXPECT_EQ(window->lblName->text(), u"lblName"_s);
        EXPECT_EQ(m_controller->windows().runningTransfers(), 0);
        EXPECT_EQ(m_directHits.load(), c.directHits) << "nobody fetched it again";
        QObject::disconnect(window->EmbeddedWB1, nullptr, window, nullptr);
    }
}

TEST_F(FixtureDownloadTest, WebPageAnswerIsNoSongAndTheWindowSaysSo)
{
    Tdownload* window = clickFor(13, u"小雨"_s);
    ASSERT_TRUE(waitUntil([&] { return m_fileHits >= 2; }));
    ASSERT_TRUE(transfersEnded());
    EXPECT_EQ(m_fileHits.load(), 2) << "the browser's request and one attempt: repeating cannot help";
    EXPECT_TRUE(filesIn(m_savePath).isEmpty());
    EXPECT_TRUE(waitUntil([&] { return window->lblState->text() == u"下载失败：服务器给的是网页，不是歌曲"_s; }))
        << window->lblState->text().toStdString();
    EXPECT_EQ(window->pb1->value(), 0);
}

TEST_F(FixtureDownloadTest, FailingTransferStopsAfterItsAttemptsAndLeavesNoSong)
{
    Tdownload* window = clickFor(9, u"小雨"_s);
    ASSERT_TRUE(waitUntil([&] { return m_fileHits >= 1 + 3; }));
    ASSERT_TRUE(transfersEnded()) << "transfer and poller end";
    // The words come last of what the poller says.
    EXPECT_TRUE(waitUntil([&] { return window->lblState->text() == u"下载失败：服务器拒绝了下载"_s; }))
        << window->lblState->text().toStdString();
    EXPECT_EQ(m_fileHits.load(), 1 + 3) << "the browser's request, then three attempts";
    EXPECT_TRUE(filesIn(m_savePath).isEmpty());
    EXPECT_EQ(window->pb1->value(), 0);
}

TEST_F(FixtureDownloadTest, ProgramEndDuringATransferStopsItCleanly)
{
    Tdownload* window = clickFor(10, u"小雨"_s);
    const QString part = m_savePath + u"/小雨.mp3.part"_s;
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(part).size() >= 3000; }));
    EXPECT_TRUE(waitUntil([&] { return window->pb1->maximum() == 3000000 && window->pb1->value() > 0; }))
        << "the bar follows the part file";
    window->btnDownClick();
    EXPECT_EQ(window->pnlRoot->y(), 371);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(m_controller->windows().count(), 1u) << "closing only hides";
    const qint64 before = QFileInfo(part).size();
    EXPECT_TRUE(waitUntil([&] { return QFileInfo(part).size() > before; })) << "neither stops the transfer";

    // The end waits for its transfers to stop and clean up.
    m_controller.reset();
    EXPECT_TRUE(filesIn(m_savePath).isEmpty()) << "no song and no part file after the end";
}

TEST_F(FixtureDownloadTest, PageWithoutSongLinkEndsTheHandlerAndLeavesTheWindowOpen)
{
    openServicePage(m_server.url("/player"));
    m_wbParse->webPage()->runJavaScript(u"document.getElementById('playerpanel-songname').remove()"_s);
    ASSERT_TRUE(waitUntil([&] { return !m_wbParse->ElementById(u"playerpanel-songname"_s); }));
    EXPECT_THROW(m_controller->btnDownloadClick(), page::PageError);
    ASSERT_EQ(m_controller->windows().count(), 1u);
    EXPECT_TRUE(m_controller->windows().download()->isVisible());
}

}  // namespace

// The transfer thread and its poller against servers on 127.0.0.1: bounded attempts, nothing left
// after a failure, the browser's cookies kept to the site they belong to.
#include "tests/download/fixture_server.h"
#include "tests/download/folder_files.h"

#include "download/transfer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <map>
#include <mutex>

#include <sys/mount.h>

using namespace download;
using namespace download::test;

namespace {

// The control and the outcome are shared with both threads; the test reads the outcome only after
// running() reaches zero.
struct Started {
    std::shared_ptr<TransferControl> control = std::make_shared<TransferControl>();
    std::shared_ptr<TransferOutcome> outcome = std::make_shared<TransferOutcome>();
};

// The same outcome and control go to a TProcess, which reports to the bar and the optional label
// through a ProgressLink, and to a TDownloadThread given the address, target path and cookie
// string.
Started startTransfer(const QString& url, const QString& path, QProgressBar* bar, std::string cookies = {},
                      RetryPolicy policy = {}, QLabel* state = nullptr)
{
    Started s;
    TProcess::Create(s.outcome, std::make_shared<ProgressLink>(bar, state), s.control);
    TDownloadThread::Create({url, path, std::move(cookies), "test"}, s.outcome, s.control, policy);
    return s;
}

// A small file system of its own: a tmpfs mounted on a temporary folder (the tests run as root),
// so "disk full" and "read-only" are the kernel's real answers.
class SmallDisk {
public:
    // When mounting fails, mounted() stays false and the test asserts on it, instead of quietly
    // writing into the plain temporary folder. The options set the size, and "ro" makes it
    // read-only.
    explicit SmallDisk(const char* options)
    {
        m_mounted = ::mount("tmpfs", m_folder.path().toUtf8().constData(), "tmpfs", 0, options) == 0;
    }
    ~SmallDisk()
    {
        // A detached unmount still succeeds while a file there is open, and it only runs when the
        // mount succeeded.
        if (m_mounted)
            ::umount2(m_folder.path().toUtf8().constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return m_mounted; }
    QString path() const { return m_folder.path(); }

private:
    // Declared first, so the folder exists before the mount and is removed only after the
    // destructor body has unmounted it.
    QTemporaryDir m_folder;
    bool m_mounted = false;
};

}  // namespace

// Every request gets a 500 with a 5000-byte body, so each of the 4 allowed attempts reaches the
// server and then fails.
TEST(Transfer, FailingServerIsTriedABoundedNumberOfTimesAndLeavesNothing)
{
    std::atomic<int> hits = 0;
    FixtureServer server;
    server.routes().Get("/files/song.mp3", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        res.status = 500;
        res.set_content(std::string(5000, 'e'), "text/plain");
    });
    server.start();
    QTemporaryDir dir;
    QProgressBar bar;
    RetryPolicy policy;
    policy.attempts = 4;
    const QString path = dir.filePath(QStringLiteral("song.mp3"));
    const Started s = startTransfer(server.url("/files/song.mp3"), path, &bar, {}, policy);

    ASSERT_TRUE(waitUntil([&] { return s.control->running() == 0; })) << "transfer and poller end";
    EXPECT_TRUE(s.outcome->finished);
    EXPECT_FALSE(s.outcome->succeeded);
    EXPECT_EQ(hits.load(), 4);
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        << "neither the song nor its part file stays";
    // The poller has ended, so every update it made is in the queue: deliver them all, then look.
    QCoreApplication::sendPostedEvents();
    // After a failure the bar is expected to be back at zero, on the poller's scale.
    EXPECT_EQ(bar.maximum(), TProcess::kBarMaximum);
    EXPECT_EQ(bar.value(), 0);
}

// The body is only 200000 bytes, yet the bar must still reach its full maximum.
TEST(Transfer, CompleteFileIsRenamedAndBarFillsEvenWhenSmall)
{
    const std::string body(200000, 's');
    FixtureServer server;
    server.routes().Get("/files/song.mp3", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(body, "audio/mpeg");
    });
    server.start();
    QTemporaryDir dir;
    QProgressBar bar;
    const QString path = dir.filePath(QStringLiteral("song.mp3"));
    const Started s = startTransfer(server.url("/files/song.mp3"), path, &bar);

    ASSERT_TRUE(waitUntil([&] { return s.control->running() == 0; }));
    EXPECT_TRUE(s.outcome->succeeded);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toStdString(), body);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
    // Polled, because the bar's updates arrive as posted events that the event loop delivers.
    EXPECT_TRUE(waitUntil([&] { return bar.maximum() == TProcess::kBarMaximum && bar.value() == bar.maximum(); }));
}

TEST(Transfer, CookiesGoToTheirSiteAndNotAlongARedirectToAnotherHost)
{
    std::mutex mutex;
    std::map<std::string, std::string> cookieSeen;
    FixtureServer server;
    const auto record = [&](const httplib::Request& req) {
        // Handlers run on the server's threads, so the map is only touched under the mutex.
        const std::lock_guard lock(mutex);
        // With no Cookie header, get_header_value gives an empty string, which is why an empty
        // value below means none was sent.
        cookieSeen[req.path] = req.get_header_value("Cookie");
    };
    server.routes().Get("/get", [&](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.set_redirect("http://localhost:" + std::to_string(server.port()) + "/files/song.mp3", 302);
    });
    server.routes().Get("/files/song.mp3", [&](const httplib::Request& req, httplib::Response& res) {
        record(req);
        res.set_content("tune", "audio/mpeg");
    });
    server.start();
    QTemporaryDir dir;
    QProgressBar bar;
    const QString path = dir.filePath(QStringLiteral("song.mp3"));
    const Started s = startTransfer(server.url("/get"), path, &bar, "sid=abc; lang=zh");

    ASSERT_TRUE(waitUntil([&] { return s.control->running() == 0; }));
    EXPECT_TRUE(s.outcome->succeeded);
    const std::lock_guard lock(mutex);
    EXPECT_EQ(cookieSeen["/get"], "sid=abc; lang=zh");
    // contains() shows the redirected request really arrived, so the empty value means no header
    // was sent, not a missing request.
    ASSERT_TRUE(cookieSeen.contains("/files/song.mp3"));
    EXPECT_EQ(cookieSeen["/files/song.mp3"], "");
}

TEST(Transfer, OnlyWebAddressesAreFetched)
{
    QTemporaryDir dir;
    QFile secret(dir.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("private");
    secret.close();
    QProgressBar bar;
    RetryPolicy policy;
    policy.attempts = 2;
    const QString path = dir.filePath(QStringLiteral("song.mp3"));
    // A file: address to a real local file must fail, and nothing of it may reach the song's path.
    const Started s = startTransfer(QUrl::fromLocalFile(secret.fileName()).toString(), path, &bar, {}, policy);

    ASSERT_TRUE(waitUntil([&] { return s.control->running() == 0; }));
    EXPECT_FALSE(s.outcome->succeeded);
    EXPECT_FALSE(QFile::exists(path));
}

// Every way a transfer can fail leaves nothing under the song's name and says why in words; only
// failures that a new attempt may mend are tried again.
TEST(Transfer, FailuresLeaveNothingAndSayWhy)
{
    // 1000000 bytes is far more than the 256k tmpfs holds, which gives a real disk-full error.
    const std::string song(1000000, 's');
    Gate stopping;
    std::atomic<int> hits = 0;
    FixtureServer server;
    auto& r = server.routes();
    r.Get("/song.mp3", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        res.set_content(song, "audio/mpeg");
    });
    r.Get("/stall.mp3", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        // The handler sends 1000 bytes and then blocks until the test ends, so only the 1000 ms
        // stall limit ends each attempt.
        res.set_chunked_content_provider("audio/mpeg", [&](size_t offset, httplib::DataSink& sink) {
            if (offset == 0)
                return sink.write(song.data(), 1000);
            stopping.wait();
            return false;
        });
    });
    r.Get("/cut.mp3", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        // The length announced is the full 1000000 bytes, but only 1000 are sent.
        res.set_content_provider(song.size(), "audio/mpeg", [&](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset == 0)
                sink.write(song.data(), 1000);
            return false;  // the connection is dropped short of the announced length
        });
    });
    r.Get("/expired.mp3", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        res.set_content("<p>This link has expired.</p>", "text/html; charset=utf-8");
    });
    r.Get("/disguised.mp3", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        res.set_content("\xEF\xBB\xBF\r\n  <!DOCTYPE html><html><body>Log in first</body></html>",
                        "application/octet-stream");
    });
    r.Get("/gone.mp3", [&](const httplib::Request&, httplib::Response& res) {
        ++hits;
        res.status = 404;
    });
    server.start();
    // Declared after the server, so it is destroyed first: blocked stall handlers are released
    // before the server stops and joins.
    const OpenOnExit unblock{stopping};

    SmallDisk full("size=256k");
    SmallDisk readOnly("size=256k,ro");
    ASSERT_TRUE(full.mounted() && readOnly.mounted()) << "mounting a tmpfs needs root";
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("no-such-folder"));

    const struct {
        const char* name;
        const char* path;
        QString folder;
        TransferFailure failure;
        // The counts encode the rules. An unwritable or missing folder fails before any request,
        // giving 0. A full disk and a web page are not retried, giving 1. A stall, a cut and a 404
        // use both attempts, giving 2.
        int hits;  // with two attempts allowed
    } cases[] = {
        {"full disk", "/song.mp3", full.path(), TransferFailure::diskFull, 1},
        {"read-only folder", "/song.mp3", readOnly.path(), TransferFailure::folderUnwritable, 0},
        {"missing folder", "/song.mp3", missing, TransferFailure::folderMissing, 0},
        {"stall", "/stall.mp3", dir.path(), TransferFailure::stalled, 2},
        {"cut", "/cut.mp3", dir.path(), TransferFailure::interrupted, 2},
        {"web page by its type", "/expired.mp3", dir.path(), TransferFailure::webPage, 1},
        {"web page by its first bytes", "/disguised.mp3", dir.path(), TransferFailure::webPage, 1},
        {"refused", "/gone.mp3", dir.path(), TransferFailure::refused, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter is shared by every route, so it starts again for each case.
        hits = 0;
        QProgressBar bar;
        QLabel state;
        RetryPolicy policy;
        policy.attempts = 2;
        policy.stallLimit = std::chrono::milliseconds(1000);
        const QString path = c.folder + QStringLiteral("/小雨.mp3");
        const Started s = startTransfer(server.url(c.path), path, &bar, {}, policy, &state);

        // The limit is 30 seconds, because each stall case waits out the 1000 ms limit on both
        // attempts.
        ASSERT_TRUE(waitUntil([&] { return s.control->running() == 0; }, 30000));
        EXPECT_FALSE(s.outcome->succeeded);
        EXPECT_EQ(s.outcome->failure.load(), c.failure);
        EXPECT_EQ(hits.load(), c.hits);
        // filesIn lists hidden entries too, so a leftover part file also fails the check.
        EXPECT_TRUE(filesIn(c.folder).isEmpty()) << filesIn(c.folder).join(u' ').toStdString();
        // The label's text arrives through the event loop, so it is polled.
        EXPECT_TRUE(waitUntil([&] { return state.text() == failureText(c.failure); }))
            << state.text().toStdString();
        EXPECT_TRUE(state.text().startsWith(QStringLiteral("下载失败：")));
        EXPECT_EQ(bar.value(), 0);
    }
}

// Two downloads of one title at once write their own part files, and a finished song never
// replaces a file already in the folder: it takes the next free name, as browsers do.
TEST(Transfer, SameTitleTwiceAndAnExistingFileEachKeepTheirOwnFile)
{
    const std::string song(200000, 's');
    Gate release;
    FixtureServer server;
    // The digit in the path fills the body, so each saved file shows which request wrote it.
    server.routes().Get(R"(/song/(\d))", [&](const httplib::Request& req, httplib::Response& res) {
        const char mark = req.matches[1].str()[0];
        // The first 100000 bytes go out at once, and later chunks wait for the gate. Both
        // transfers are therefore still running, with their part files on disk, when the folder is
        // checked.
        res.set_chunked_content_provider("audio/mpeg", [&, mark](size_t offset, httplib::DataSink& sink) {
            if (offset >= song.size()) {
                sink.done();
                return true;
            }
            if (offset > 0)
                release.wait();
            const std::string chunk(100000, mark);
            return sink.write(chunk.data(), chunk.size());
        });
    });
    server.start();
    const OpenOnExit unblock{release};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("小雨.mp3"));
    QFile existing(path);
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("the user's own file");
    existing.close();

    QProgressBar firstBar, secondBar;
    QLabel firstState, secondState;
    const Started first = startTransfer(server.url("/song/1"), path, &firstBar, {}, {}, &firstState);
    const Started second = startTransfer(server.url("/song/2"), path, &secondBar, {}, {}, &secondState);
    // The existing file plus two part files. Which transfer got the numbered part name is not
    // checked.
    ASSERT_TRUE(waitUntil([&] { return filesIn(dir.path()).size() == 3; }))
        << filesIn(dir.path()).join(u' ').toStdString();
    EXPECT_EQ(filesIn(dir.path()), (QStringList{QStringLiteral("小雨 (2).mp3.part"), QStringLiteral("小雨.mp3"),
                                                QStringLiteral("小雨.mp3.part")}));
    release.open();
    ASSERT_TRUE(waitUntil([&] { return first.control->running() == 0 && second.control->running() == 0; }));
    ASSERT_TRUE(first.outcome->succeeded && second.outcome->succeeded);

    // The finished songs take (2) and (3) because the existing "小雨.mp3" stays untouched.
    EXPECT_EQ(filesIn(dir.path()), (QStringList{QStringLiteral("小雨 (2).mp3"), QStringLiteral("小雨 (3).mp3"),
                                                QStringLiteral("小雨.mp3")}));
    EXPECT_EQ(contentOf(path), QByteArray("the user's own file"));
    const QString firstSaved = first.outcome->savedPath();
    const QString secondSaved = second.outcome->savedPath();
    // The saved paths come from each outcome, since the order in which the two finished is not
    // fixed.
    EXPECT_NE(firstSaved, secondSaved);
    EXPECT_EQ(contentOf(firstSaved), QByteArray(200000, '1'));
    EXPECT_EQ(contentOf(secondSaved), QByteArray(200000, '2'));
    EXPECT_TRUE(waitUntil([&] { return firstState.text() == successText(firstSaved); }));
    // The success text names the numbered file, not the title's plain name.
    EXPECT_TRUE(firstState.text().startsWith(QStringLiteral("下载完成：小雨 (")));
    EXPECT_TRUE(waitUntil([&] { return secondState.text() == successText(secondSaved); }));
}

// The transfer thread and its poller against servers on 127.0.0.1: bounded attempts, nothing left
// after a failure, the browser's cookies kept to the site they belong to.
#include "tests/download/fixture_server.h"

#include "download/transfer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <map>
#include <mutex>

using namespace download;
using namespace download::test;

namespace {

struct Started {
    std::shared_ptr<TransferControl> control = std::make_shared<TransferControl>();
    std::shared_ptr<TransferOutcome> outcome = std::make_shared<TransferOutcome>();
};

Started startTransfer(const QString& url, const QString& path, QProgressBar* bar, std::string cookies = {},
                      RetryPolicy policy = {})
{
    Started s;
    TProcess::Create(path, s.outcome, std::make_shared<ProgressLink>(bar), s.control);
    TDownloadThread::Create({url, path, std::move(cookies), "test"}, s.outcome, s.control, policy);
    return s;
}

}  // namespace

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
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(bar.value(), 0);
}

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
    EXPECT_TRUE(waitUntil([&] { return bar.maximum() == TProcess::kBarMaximum && bar.value() == bar.maximum(); }));
}

TEST(Transfer, CookiesGoToTheirSiteAndNotAlongARedirectToAnotherHost)
{
    std::mutex mutex;
    std::map<std::string, std::string> cookieSeen;
    FixtureServer server;
    const auto record = [&](const httplib::Request& req) {
        const std::lock_guard lock(mutex);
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
    const Started s = startTransfer(QUrl::fromLocalFile(secret.fileName()).toString(), path, &bar, {}, policy);

    ASSERT_TRUE(waitUntil([&] { return s.control->running() == 0; }));
    EXPECT_FALSE(s.outcome->succeeded);
    EXPECT_FALSE(QFile::exists(path));
}

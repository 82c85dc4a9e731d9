// The hidden page through real proxies on 127.0.0.1: switching while the page runs, logins, and off.
#include "settings/page_proxy.h"

#include "tests/net/raw_server.h"

#include <QEventLoop>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using testing_net::RawServer;
using namespace std::chrono_literals;

// A name no resolver knows: only a proxy can answer it, and the engine never bypasses it.
const QUrl testPage(QStringLiteral("http://radio.lumbra-proxy-test.invalid/player"));

// A proxy that answers every request itself with a page titled by its name, after a Basic login
// when it has one.
class TestProxy {
public:
    explicit TestProxy(std::string name, std::string basicLogin = {})
        : m_server([this, name = std::move(name), login = std::move(basicLogin)](const std::string& request) {
              ++m_requests;
              if (!login.empty() && request.find("\r\nProxy-Authorization: Basic " + login + "\r\n") == std::string::npos)
                  return RawServer::response(407, "login first", "Proxy-Authenticate: Basic realm=\"radio\"\r\n");
              return RawServer::response(200, "<html><head><title>" + name + "</title></head></html>",
                                         "Content-Type: text/html\r\n");
          })
    {
    }
    quint16 port() const { return static_cast<quint16>(m_server.port()); }
    int requests() const { return m_requests; }

private:
    std::atomic<int> m_requests{0};
    RawServer m_server;
};

class PageProxyTest : public testing::Test {
protected:
    void use(const settings::ProxyConfiguration& configuration)
    {
        proxy.apply(configuration);
        ASSERT_TRUE(proxy.waitUntilInForce(30s));
    }

    // The title of the loaded page, or "failed".
    QString load()
    {
        QEventLoop loop;
        bool finished = false;
        bool ok = false;
        auto connection = QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, [&](bool result) {
            finished = true;
            ok = result;
            loop.quit();
        });
        QTimer::singleShot(60s, &loop, &QEventLoop::quit);
        page.load(testPage);
        if (!finished)
            loop.exec();
        QObject::disconnect(connection);
        return finished && ok ? page.title() : QStringLiteral("failed");
    }

    static settings::ProxyConfiguration through(const TestProxy& server, QString user = {}, QString password = {})
    {
        return {true, QStringLiteral("127.0.0.1"), server.port(), std::move(user), std::move(password)};
    }

    void TearDown() override { proxy.apply({}); }

    QWebEngineProfile profile;  // off the record, as the profiles must outlive the proxy object
    settings::PageProxy proxy;
    QWebEnginePage page{&profile};
};

TEST_F(PageProxyTest, EveryChangeReachesTheRunningPageAtOnce)
{
    TestProxy a("A"), b("B");
    proxy.attach(&page);
    struct Step {
        const char* what;
        settings::ProxyConfiguration configuration;
        const char* served;
    };
    const std::vector<Step> steps{
        {"first proxy", through(a), "A"},
        {"second proxy", through(b), "B"},
        {"off: the system's setting cannot reach a made-up host", {}, "failed"},
        {"on again", through(a), "A"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        use(step.configuration);
        EXPECT_EQ(load(), QString::fromUtf8(step.served));
        EXPECT_EQ(load(), QString::fromUtf8(step.served)) << "a second load goes the same way";
    }
    // Two changes in a row: the last one counts.
    proxy.apply(through(b));
    use(through(a));
    EXPECT_EQ(load(), QStringLiteral("A"));
}

TEST_F(PageProxyTest, GivesTheNameAndPasswordWhenTheProxyAsks)
{
    const std::string login = QByteArray("radio:s3cret 密").toBase64().toStdString();
    proxy.attach(&page);
    {
        TestProxy guarded("L", login);
        use(through(guarded, QStringLiteral("radio"), QStringLiteral("s3cret 密")));
        EXPECT_EQ(load(), QStringLiteral("L"));
    }
    {
        TestProxy guarded("L", login);
        use(through(guarded, QStringLiteral("radio"), QStringLiteral("wrong")));
        EXPECT_NE(load(), QStringLiteral("L"));
        EXPECT_LE(guarded.requests(), 10) << "a refused login is not answered for ever";
        // The right password typed afterwards is taken without a restart.
        use(through(guarded, QStringLiteral("radio"), QStringLiteral("s3cret 密")));
        EXPECT_EQ(load(), QStringLiteral("L"));
    }
}

TEST_F(PageProxyTest, AnUnattachedPageCancelsTheLogin)
{
    TestProxy guarded("L", QByteArray("radio:pw").toBase64().toStdString());
    use(through(guarded, QStringLiteral("radio"), QStringLiteral("pw")));
    EXPECT_NE(load(), QStringLiteral("L"));
}

}  // namespace

// The page's requests go through the configured proxy, which may change while the page runs,
// and the proxy gets the user name and password when it asks for them.
#include "tests/page/page_fixture.h"

#include <QNetworkProxy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace page::test {
namespace {

// A proxy on 127.0.0.1 that records each request head and answers every address with a small
// page titled after the proxy, or asks for credentials first when it has some.
class RecordingProxy : public QObject {
public:
    RecordingProxy(QString name, QByteArray credentials = {})
        : m_name(std::move(name)), m_credentials(std::move(credentials))
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    int port() const { return m_server.serverPort(); }
    bool sawRequest(const QByteArray& line) const
    {
        return std::any_of(heads.begin(), heads.end(), [&](const QByteArray& head) { return head.startsWith(line); });
    }
    QList<QByteArray> heads;

private:
    void serve(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end);
        buffer.remove(0, end + 4);
        heads << head;
        const bool proxied = head.startsWith("GET http://radio.invalid/");
        const bool authorised = m_credentials.isEmpty() || !proxied ||
                                head.contains("Proxy-Authorization: Basic " + m_credentials.toBase64());
        QByteArray answer;
        if (!authorised) {
            answer = "HTTP/1.1 407 Proxy Authentication Required\r\n"
                     "Proxy-Authenticate: Basic realm=\"test\"\r\nContent-Length: 0\r\n\r\n";
        } else {
            const QByteArray body = "<!DOCTYPE html><title>" + m_name.toUtf8() + "</title><p id=a>" +
                                    m_name.toUtf8() + "</p>";
            answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n" + body;
        }
        socket->write(answer);
    }

    QString m_name;
    QByteArray m_credentials;
    QTcpServer m_server;
    std::map<QTcpSocket*, QByteArray> m_buffers;
};

using ProxyTest = PageFixture;

TEST_F(ProxyTest, RequestsGoThroughTheProxySetWhileThePageRunsWithItsCredentials)
{
    open(u"start.html"_s, u"<title>start</title><p id=a>start</p>"_s);  // the engine runs already
    RecordingProxy first(u"first"_s);
    RecordingProxy second(u"second"_s, "listener:s3cr\xc3\xa9t");

    // The engine notices a new proxy at the next request; loopback requests never use a proxy,
    // so one to the proxy's own port makes it look without anything leaving this machine.
    m_host->setProxyConfiguration(true, u"127.0.0.1"_s, first.port(), {}, {});
    openUrl(QUrl(u"http://127.0.0.1:%1/look"_s.arg(first.port())));
    openUrl(QUrl(u"http://radio.invalid/one"_s));
    EXPECT_EQ(textOf(u"a"_s), u"first"_s);
    ASSERT_GE(first.heads.size(), 2);
    EXPECT_TRUE(first.sawRequest("GET http://radio.invalid/one HTTP/1.1"));

    m_host->setProxyConfiguration(true, u"127.0.0.1"_s, second.port(), u"listener"_s, u"s3crét"_s);
    openUrl(QUrl(u"http://127.0.0.1:%1/look"_s.arg(second.port())));
    const auto firstSeen = first.heads.size();
    openUrl(QUrl(u"http://radio.invalid/two"_s));
    EXPECT_EQ(textOf(u"a"_s), u"second"_s);
    EXPECT_EQ(first.heads.size(), firstSeen);
    EXPECT_TRUE(second.sawRequest("GET http://radio.invalid/two HTTP/1.1"));  // page served only with the credentials
}

}  // namespace
}  // namespace page::test

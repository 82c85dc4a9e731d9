// Transfers and checks of the agent against real servers on 127.0.0.1: the request it sends,
// decoding, redirects, limits, HTTPS with a test authority, FTP through vsftpd, and the installer
// decision with its signature.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "updater/agent.h"
#include "updater/http_get.h"
#include "tests/updater/test_support.h"

using namespace upfetch;
using namespace upfetch_test;

namespace {

void sendAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0)
            return;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

std::string response(std::string_view status, std::string_view body, std::string_view extra = {})
{
    return "HTTP/1.0 " + std::string(status) + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
           std::string(extra) + "\r\n" + std::string(body);
}

TransferSettings quick(std::uint64_t maxBytes = 1 << 20)
{
    TransferSettings settings;
    settings.limits = {5000, 3000, maxBytes};
    return settings;
}

}  // namespace

TEST(HttpGet, SendsTheAgentsRequestAndTakesAnyStatus)
{
    RawServer server([](int fd, const std::string&) { sendAll(fd, response("404 Not Found", "<html>gone</html>")); });
    const std::string url = " http://user:secret@127.0.0.1:" + std::to_string(server.port()) + "/a b/%41*?q=1+2\r\n";
    const HttpGetResult result = HttpGet(url, quick());
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.body, "<html>gone</html>");
    ASSERT_EQ(server.requests().size(), 1u);
    const std::string head = server.requests().front();
    // No accepted types, the decoding's own header, and no user or password: they are for FTP only.
    EXPECT_EQ(head.substr(0, head.find("\r\n\r\n") + 4),
              "GET /a%20b/%2541%2A?q=1%2B2 HTTP/1.0\r\n"
              "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"
              "User-Agent: Lumbra Internet Utils\r\n"
              "Accept-Encoding: gzip,deflate\r\n"
              "\r\n");
}

TEST(HttpGet, DecodesGzipAndFollowsRedirectsOnlyToWebAddresses)
{
    static const unsigned char gzipped[] = {0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0xab, 0x56,
                                            0x4a, 0xaf, 0x52, 0xb2, 0x52, 0xca, 0x48, 0xcd, 0xc9, 0xc9, 0x57, 0xaa,
                                            0x05, 0x00, 0x8b, 0xf5, 0xb2, 0xab, 0x0e, 0x00, 0x00, 0x00};
    RawServer server([](int fd, const std::string& head) {
        const std::string target = head.substr(4, head.find(' ', 4) - 4);
        if (target == "/moved")
            sendAll(fd, response("302 Found", "", "Location: /packed\r\n"));
        else if (target == "/to-file")
            sendAll(fd, response("302 Found", "", "Location: file:///etc/passwd\r\n"));
        else if (target == "/to-ftp")
            sendAll(fd, response("302 Found", "", "Location: ftp://127.0.0.1/x\r\n"));
        else
            sendAll(fd, response("200 OK", std::string_view(reinterpret_cast<const char*>(gzipped), sizeof gzipped),
                                 "Content-Encoding: gzip\r\n"));
    });
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    EXPECT_EQ(HttpGet(base + "/moved", quick()).body, R"({"gz":"hello"})");
    EXPECT_FALSE(HttpGet(base + "/to-file", quick()).ok);
    EXPECT_FALSE(HttpGet(base + "/to-ftp", quick()).ok);
    for (const char* url : {"file:///etc/passwd", "gopher://127.0.0.1/", "127.0.0.1/x", "http://"})
        EXPECT_FALSE(HttpGet(url, quick()).ok) << url;
}

TEST(HttpGet, EndlessAndSilentServersCannotHoldIt)
{
    RawServer endless([](int fd, const std::string&) {
        sendAll(fd, "HTTP/1.0 200 OK\r\n\r\n");
        const std::string chunk(64 * 1024, '{');
        for (int i = 0; i < 100000; ++i) {
            if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL) <= 0)
                return;
        }
    });
    const HttpGetResult capped = HttpGet("http://127.0.0.1:" + std::to_string(endless.port()) + "/", quick(256 * 1024));
    EXPECT_FALSE(capped.ok);
    EXPECT_LE(capped.body.size(), 256u * 1024u);

    SilentServer silent;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(HttpGet("http://127.0.0.1:" + std::to_string(silent.port()) + "/", quick()).ok);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));

    // A termination request abandons a transfer at once instead of waiting for the limit.
    TransferSettings abandoned = quick();
    abandoned.limits.totalTimeoutMs = 600000;
    abandoned.abandon = [] { return true; };
    EXPECT_FALSE(HttpGet("http://127.0.0.1:" + std::to_string(silent.port()) + "/", abandoned).ok);
}

TEST(HttpGet, HttpsTrustsOnlyAVerifiedCertificate)
{
    TempDir dir;
    const TestCertificates certificates(dir.path());
    WebServer server(certificates);
    server.routes().Get("/answer", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"version":"1.2.3.4"})", "application/json");
    });
    server.start();

    TransferSettings trusting = quick();
    trusting.caFile = certificates.caFile.string();
    const HttpGetResult verified = HttpGet(server.url("/answer"), trusting);
    EXPECT_TRUE(verified.ok);
    EXPECT_EQ(verified.body, R"({"version":"1.2.3.4"})");
    // The system's store does not know the test authority: the server is not trusted.
    EXPECT_FALSE(HttpGet(server.url("/answer"), quick()).ok);
}

TEST(HttpGet, FtpLogsOnWithTheAddressesUser)
{
    FtpServer ftp;
    writeFile(ftp.root() / "my setup.bin", "installer bytes");
    const std::string hostPort = "127.0.0.1:" + std::to_string(ftp.port());
    for (const std::string& url : {"ftp://" + hostPort + "/my setup.bin", "FTP://anonymous:guest@" + hostPort + "/my setup.bin"}) {
        const HttpGetResult result = HttpGet(url, quick());
        EXPECT_TRUE(result.ok) << url;
        EXPECT_EQ(result.body, "installer bytes") << url;
    }
    // This server knows no other user, so a transfer with one proves the user is sent.
    EXPECT_FALSE(HttpGet("ftp://someone:pw@" + hostPort + "/my setup.bin", quick()).ok);
    EXPECT_FALSE(HttpGet("ftp://" + hostPort + "/missing.bin", quick()).ok);
}

// The agent's check, in process, against a server whose answer and installer each test sets.
class AgentCheck : public testing::Test {
protected:
    void SetUp() override
    {
        m_server.routes().Get("/answer", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            ++m_answers;
            res.set_content(m_answer, "application/json");
        });
        m_server.routes().Get("/setup.bin", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            res.set_content(m_installer, "application/octet-stream");
        });
        m_server.start();
        m_installer = installerScript(m_record);
    }

    void announce(const std::string& version, const std::string& signature, const std::string& url = {})
    {
        std::lock_guard lock(m_mutex);
        m_answer = nlohmann::json{{"version", version},
                                  {"downloadUrl", url.empty() ? m_server.url("/setup.bin") : url},
                                  {"signature", signature}}
                       .dump();
    }

    Agent makeAgent(const std::string& mainProgram = FAKE_MAIN_PROGRAM)
    {
        AgentConfig config = defaultAgentConfig();
        config.answer.limits = config.installer.limits = {5000, 10000, 1 << 20};
        config.publicKey = *publicKeyFromBase64(m_key.publicKeyBase64());
        config.tempFolder = m_temp.path();
        return Agent(config, mainProgram, m_server.url("/answer"));
    }

    TempDir m_temp;
    TempDir m_work;
    std::filesystem::path m_record = m_work.path() / "record";
    SigningKey m_key;
    std::mutex m_mutex;
    std::string m_answer;
    std::string m_installer;
    int m_answers = 0;
    WebServer m_server;  // last: it stops before what its handlers use goes away
};

TEST_F(AgentCheck, RunsOnlyAProperlySignedNewerInstaller)
{
    SigningKey otherKey;
    const std::string good = m_key.signInstaller("5.1.0.13", m_installer);
    struct Case {
        const char* name;
        std::string version;
        std::string signature;
    };
    const Case refused[] = {
        {"same version", "5.1.0.12", m_key.signInstaller("5.1.0.12", m_installer)},
        {"older version", "5.0.9.99", m_key.signInstaller("5.0.9.99", m_installer)},
        {"no signature", "5.1.0.13", ""},
        {"not Base64", "5.1.0.13", "not a signature"},
        {"other key", "5.1.0.13", otherKey.signInstaller("5.1.0.13", m_installer)},
        {"signed for another version", "5.1.0.14", good},
        {"signed for other bytes", "5.1.0.13", m_key.signInstaller("5.1.0.13", m_installer + " ")},
    };
    Agent agent = makeAgent();
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        announce(c.version, c.signature);
        agent.CheckForUpdate();
        EXPECT_FALSE(agent.quitRequested());
        EXPECT_FALSE(agent.downloadStarted());
        EXPECT_FALSE(std::filesystem::exists(m_record));
        // A rejected installer does not stay behind.
        EXPECT_TRUE(std::filesystem::is_empty(m_temp.path()));
    }
    EXPECT_EQ(agent.downloadUrl(), m_server.url("/setup.bin"));

    announce("5.1.0.13", good);
    agent.CheckForUpdate();
    EXPECT_TRUE(agent.quitRequested());
    EXPECT_FALSE(agent.downloadStarted());
    ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(m_record); }));
    EXPECT_EQ(readFile(m_record), "1 /SILENT\n");
    struct stat info {};
    ASSERT_EQ(::stat(agent.installerPath().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(readFile(agent.installerPath()), m_installer);
}

TEST_F(AgentCheck, FailedDownloadStopsDownloadsForTheRun)
{
    // 0.exe is taken, so the generator's second name is used; the transfer to a closed port fails.
    writeFile(m_temp.path() / "0.exe", "someone else's");
    announce("5.1.0.13", m_key.signInstaller("5.1.0.13", m_installer),
             "http://127.0.0.1:" + std::to_string(freePort()) + "/setup.bin");
    Agent agent = makeAgent();
    agent.CheckForUpdate();
    EXPECT_EQ(agent.installerPath(), (m_temp.path() / "67387906.exe").string());
    EXPECT_TRUE(agent.downloadStarted());
    EXPECT_FALSE(std::filesystem::exists(agent.installerPath())) << "a failed transfer leaves nothing behind";
    EXPECT_EQ(readFile(m_temp.path() / "0.exe"), "someone else's");

    announce("5.1.0.13", m_key.signInstaller("5.1.0.13", m_installer));
    agent.CheckForUpdate();
    EXPECT_EQ(agent.downloadUrl(), m_server.url("/setup.bin"));
    EXPECT_FALSE(agent.quitRequested());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_temp.path()), {}), 1);
}

TEST_F(AgentCheck, AFailedTransferLeavesNoPartialInstallerBehind)
{
    m_server.routes().Get("/huge.bin", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(3 << 20, 'x'), "application/octet-stream");
    });
    const std::string cases[] = {
        "http://127.0.0.1:" + std::to_string(freePort()) + "/setup.bin",  // nobody listens
        m_server.url("/huge.bin"),                                        // past the installer cap
        m_server.url("/missing.bin"),                                     // 404
    };
    for (const std::string& url : cases) {
        SCOPED_TRACE(url);
        announce("5.1.0.13", m_key.signInstaller("5.1.0.13", m_installer), url);
        Agent agent = makeAgent();
        agent.CheckForUpdate();
        EXPECT_FALSE(agent.quitRequested());
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_temp.path()), {}), 0);
    }
}

TEST_F(AgentCheck, UnusableAnswersKeepTheLastAddress)
{
    announce("5.1.0.12", "", "http://127.0.0.1:1/first");
    Agent agent = makeAgent();
    agent.CheckForUpdate();
    EXPECT_EQ(agent.downloadUrl(), "http://127.0.0.1:1/first");
    for (const char* body : {"", "<html>Server Error</html>", R"({"downloadUrl":"http://cut)"}) {
        {
            std::lock_guard lock(m_mutex);
            m_answer = body;
        }
        agent.CheckForUpdate();
        EXPECT_EQ(agent.downloadUrl(), "http://127.0.0.1:1/first") << body;
    }
    EXPECT_FALSE(agent.downloadStarted());
}

TEST_F(AgentCheck, MissingMainProgramCountsAsVersionZero)
{
    // No version at all counts as 1.0.0.0, which is above a file without a version.
    {
        std::lock_guard lock(m_mutex);
        m_answer = nlohmann::json{{"downloadUrl", m_server.url("/setup.bin")},
                                  {"signature", m_key.signInstaller("", m_installer)}}
                       .dump();
    }
    Agent agent = makeAgent((m_work.path() / "no-such-program").string());
    agent.CheckForUpdate();
    EXPECT_TRUE(agent.quitRequested());
    EXPECT_TRUE(waitFor([&] { return std::filesystem::exists(m_record); }));
}

// The agent as a process: its command line, single instance, signals, and whole update runs over
// HTTP, HTTPS and FTP against servers on 127.0.0.1, with short check intervals.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <fstream>
#include <functional>
#include <optional>
#include <utility>

#include "updater/agent_loop.h"
#include "tests/updater/test_support.h"

using namespace upfetch_test;

namespace {

// Whether some process holds the abstract socket of that name.
bool instanceHeld(const std::string& name)
{
    std::ifstream table("/proc/net/unix");
    std::string line;
    while (std::getline(table, line)) {
        if (line.size() >= name.size() + 1 && line.compare(line.size() - name.size() - 1, std::string::npos, "@" + name) == 0)
            return true;
    }
    return false;
}

std::string uniqueInstance()
{
    static std::atomic<int> counter{0};
    return "upfetch-test/" + std::to_string(::getpid()) + "/" + std::to_string(counter++);
}

class AgentRun : public testing::Test {
protected:
    void SetUp() override
    {
        m_installer = installerScript(m_record);
        m_server.routes().Get("/answer", [this](const httplib::Request&, httplib::Response& res) {
            ++m_answers;
            res.set_content(answer(), "application/json");
        });
        m_server.routes().Get("/setup.bin", [this](const httplib::Request&, httplib::Response& res) {
            // The agent has its file open by now; a hook of the test may swap what its name points to.
            std::function<void()> hook;
            {
                std::lock_guard lock(m_mutex);
                hook = std::exchange(m_beforeServing, nullptr);
            }
            if (hook)
                hook();
            res.set_content(m_installer, "application/octet-stream");
        });
        m_server.routes().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html><body>404 Not Found</body></html>", "text/html");
        });
        m_server.routes().Get("/endless", [this](const httplib::Request&, httplib::Response& res) {
            ++m_answers;
            res.set_chunked_content_provider("application/json", [](std::size_t, httplib::DataSink& sink) {
                const std::string chunk(64 * 1024, ' ');
                return sink.write(chunk.data(), chunk.size());
            });
        });
        m_server.start();
    }

    std::string answer()
    {
        std::lock_guard lock(m_mutex);
        return m_answer;
    }

    void announce(const std::string& version, const std::string& signature, const std::string& url)
    {
        std::lock_guard lock(m_mutex);
        m_answer = "{\"version\":\"" + version + "\",\"downloadUrl\":\"" + url + "\",\"signature\":\"" + signature +
                   "\"}\r\n<!-- served by the test -->";
    }

    // `publicKey` empty: no override, the agent checks with its built-in release key.
    std::unique_ptr<Process> startAgent(const std::string& answerUrl, const std::string& firstMs = "100",
                                        const std::string& caFile = {}, std::optional<std::string> publicKey = {})
    {
        return std::make_unique<Process>(
            std::vector<std::string>{UPFETCH_PROGRAM, base64(FAKE_MAIN_PROGRAM), base64(answerUrl)},
            std::vector<std::string>{"TMPDIR=" + m_temp.path().string(),
                                     "LUMBRA_UPDATE_PUBKEY=" + publicKey.value_or(m_key.publicKeyBase64()),
                                     "LUMBRA_UPFETCH_FIRST_MS=" + firstMs, "LUMBRA_UPFETCH_PERIOD_MS=300",
                                     "LUMBRA_UPFETCH_INSTANCE=" + m_instance, "LUMBRA_CA_FILE=" + caFile});
    }

    void expectInstalled(Process& agent)
    {
        EXPECT_EQ(agent.waitForExit(), 0);
        ASSERT_TRUE(waitFor([&] { return std::filesystem::exists(m_record); }));
        EXPECT_EQ(readFile(m_record), "1 /SILENT\n");
        struct stat info {};
        ASSERT_EQ(::stat((m_temp.path() / "0.exe").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        // The installer still runs, yet the agent's single-instance socket is gone with the agent.
        EXPECT_FALSE(instanceHeld(m_instance));
    }

    TempDir m_temp;
    TempDir m_work;
    std::filesystem::path m_record = m_work.path() / "record";
    std::string m_instance = uniqueInstance();
    SigningKey m_key;
    std::string m_installer;
    std::atomic<int> m_answers{0};
    std::mutex m_mutex;
    std::string m_answer;
    std::function<void()> m_beforeServing;  // set before the agent starts, run at the first installer request
    WebServer m_server;  // last: it stops before what its handlers use goes away
};

}  // namespace

TEST(AgentCommandLine, NoArgumentEndsAtOnce)
{
    Process agent({UPFETCH_PROGRAM}, {"LUMBRA_UPFETCH_FIRST_MS=1"});
    EXPECT_EQ(agent.waitForExit(std::chrono::seconds(10)), 0);
}

TEST_F(AgentRun, SecondAgentEndsAtOnceAndTheFirstEndsOnSignals)
{
    for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        auto first = startAgent(m_server.url("/answer"), "600000");
        ASSERT_TRUE(waitFor([&] { return instanceHeld(m_instance); }));
        Process second({UPFETCH_PROGRAM, base64("x"), base64("y")}, {"LUMBRA_UPFETCH_INSTANCE=" + m_instance});
        EXPECT_EQ(second.waitForExit(std::chrono::seconds(10)), 0);
        EXPECT_TRUE(first->running());
        first->signal(signal);
        EXPECT_EQ(first->waitForExit(), 0);
    }
}

TEST_F(AgentRun, InstallsANewerVersionOverHttp)
{
    announce("5.1.0.13", m_key.signInstaller("5.1.0.13", m_installer), m_server.url("/setup.bin"));
    auto agent = startAgent(m_server.url("/answer"));
    expectInstalled(*agent);
}

TEST_F(AgentRun, InstallsANewerVersionOverHttps)
{
    const TestCertificates certificates(m_work.path());
    WebServer secure(certificates);
    secure.routes().Get("/answer", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(answer(), "application/json");
    });
    secure.routes().Get("/setup.bin", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(m_installer, "application/octet-stream");
    });
    secure.start();
    announce("255.0.0.0", m_key.signInstaller("255.0.0.0", m_installer), secure.url("/setup.bin"));
    auto agent = startAgent(secure.url("/answer"), "100", certificates.caFile.string());
    expectInstalled(*agent);
}

TEST_F(AgentRun, InstallsANewerVersionOverFtp)
{
    FtpServer ftp;
    const std::string base = "ftp://anonymous:guest@127.0.0.1:" + std::to_string(ftp.port());
    writeFile(ftp.root() / "setup.bin", m_installer);
    announce("5.1.0.300", m_key.signInstaller("5.1.0.300", m_installer), base + "/setup.bin");
    writeFile(ftp.root() / "answer.json", answer());
    auto agent = startAgent(base + "/answer.json");
    expectInstalled(*agent);
}

TEST_F(AgentRun, NothingRunsAndTheAgentStays)
{
    SilentServer silent;
    const std::string good = m_key.signInstaller("5.1.0.13", m_installer);
    struct Case {
        const char* name;
        std::string version;
        std::string signature;
        std::string downloadUrl;
        std::string answerUrl;
    };
    const Case cases[] = {
        {"same version", "5.1.0.12", m_key.signInstaller("5.1.0.12", m_installer), "/setup.bin", "/answer"},
        {"lower version", "5.1.0.11", m_key.signInstaller("5.1.0.11", m_installer), "/setup.bin", "/answer"},
        {"bad signature", "5.1.0.13", good.substr(0, 10) + "AAAA" + good.substr(14), "/setup.bin", "/answer"},
        {"error page instead of the installer", "5.1.0.13", good, "/missing", "/answer"},
        {"endless answer", "5.1.0.13", good, "/setup.bin", "/endless"},
        {"silent server", "5.1.0.13", good, "/setup.bin", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        announce(c.version, c.signature, m_server.url(c.downloadUrl));
        m_answers = 0;
        const std::string answerUrl =
            c.answerUrl.empty() ? "http://127.0.0.1:" + std::to_string(silent.port()) + "/answer" : m_server.url(c.answerUrl);
        auto agent = startAgent(answerUrl);
        // A server that never answers gives nothing to wait for: the agent has a second to go wrong.
        if (c.answerUrl.empty())
            std::this_thread::sleep_for(std::chrono::seconds(1));
        else
            ASSERT_TRUE(waitFor([&] { return m_answers >= 3; })) << "the periodic check does not run";
        EXPECT_TRUE(agent->running());
        EXPECT_FALSE(std::filesystem::exists(m_record));
        // Rejected installers do not stay behind (one may be in transfer at any moment).
        EXPECT_TRUE(waitFor([&] { return std::filesystem::is_empty(m_temp.path()); }));
        // Also while a transfer hangs, the agent ends promptly when asked.
        agent->signal(SIGTERM);
        EXPECT_EQ(agent->waitForExit(std::chrono::seconds(20)), 0);
    }
}

// Every other test sets its own key; without one, the release key built into the agent decides.
TEST_F(AgentRun, WithoutAKeyOverrideATestSignedInstallerIsRefused)
{
    announce("5.1.0.13", m_key.signInstaller("5.1.0.13", m_installer), m_server.url("/setup.bin"));
    auto agent = startAgent(m_server.url("/answer"), "100", {}, std::string());
    ASSERT_TRUE(waitFor([&] { return m_answers >= 3; })) << "the periodic check does not run";
    EXPECT_TRUE(agent->running());
    EXPECT_FALSE(std::filesystem::exists(m_record));
    EXPECT_TRUE(waitFor([&] { return std::filesystem::is_empty(m_temp.path()); })) << "the refused file is deleted";
    agent->signal(SIGTERM);
    EXPECT_EQ(agent->waitForExit(), 0);
}

// The installer's name is swapped for another program while the verified file is still open: only
// what was verified may run, so the agent starts nothing and tries again under a new name.
TEST_F(AgentRun, AFileSwappedInUnderTheInstallersNameNeverRuns)
{
    const std::filesystem::path swapped = m_work.path() / "swapped-ran";
    const std::filesystem::path name = m_temp.path() / "0.exe";
    {
        std::lock_guard lock(m_mutex);
        m_beforeServing = [=, this] {
            std::filesystem::rename(name, m_work.path() / "moved-away");
            writeFile(name, "#!/bin/sh\necho ran > '" + swapped.string() + "'\n");
            std::filesystem::permissions(name, std::filesystem::perms::owner_all);
        };
    }
    announce("5.1.0.13", m_key.signInstaller("5.1.0.13", m_installer), m_server.url("/setup.bin"));
    auto agent = startAgent(m_server.url("/answer"));
    EXPECT_EQ(agent->waitForExit(), 0);
    waitFor([&] { return std::filesystem::exists(m_record) || std::filesystem::exists(swapped); });
    // A program that should not run shows only by its mark appearing: it is given a while to.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(std::filesystem::exists(swapped)) << "the swapped-in program ran";
    ASSERT_TRUE(std::filesystem::exists(m_record)) << "the next check installs under a fresh name";
    EXPECT_EQ(readFile(m_record), "1 /SILENT\n");
}

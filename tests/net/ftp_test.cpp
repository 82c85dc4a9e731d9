// FTP transfers with the login in the address, against a real vsftpd on 127.0.0.1.
#include "net/http_client.h"
#include "tests/net/raw_server.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string_view>
#include <thread>

namespace {

const char* const kVsftpd = "/usr/sbin/vsftpd";

bool accepts(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// An anonymous, read-only vsftpd serving one folder, for as long as the object lives.
class FtpServer {
public:
    // Creates a per-process folder, writes a config for an anonymous, read-only daemon on a free
    // loopback port, starts the daemon, then waits until the port accepts.
    FtpServer()
    {
        m_folder = std::filesystem::temp_directory_path() / ("lumbra-ftp-" + std::to_string(getpid()));
        std::filesystem::create_directories(m_folder / "root");
        // The served root and its files get world-readable modes, because the daemon reads them as
        // its unprivileged user.
        std::filesystem::permissions(m_folder / "root", std::filesystem::perms(0755));
        // A port nothing listens on at this moment, handed to the daemon as its own.
        port = testing_net::refusingPort();
        std::ofstream(m_folder / "vsftpd.conf")
            << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\nlisten_port=" << port
            << "\nbackground=NO\nanonymous_enable=YES\nlocal_enable=NO\nwrite_enable=NO\nno_anon_password=NO\n"
               "anon_root=" << (m_folder / "root").string()
            << "\nseccomp_sandbox=NO\nxferlog_enable=NO\nsecure_chroot_dir=/var/run/vsftpd/empty\n"
               "pasv_enable=YES\nnopriv_user=nobody\nftp_username=ftp\n";
        const std::string config = (m_folder / "vsftpd.conf").string();
        char* argv[] = {const_cast<char*>(kVsftpd), const_cast<char*>(config.c_str()), nullptr};
        // A failed spawn leaves m_pid at 0, which skips the wait below and makes running() false.
        if (posix_spawn(&m_pid, kVsftpd, nullptr, nullptr, argv, environ) != 0)
            m_pid = 0;
        // Polls every 50 ms, at most 200 times, so the daemon gets about 10 seconds to start
        // listening.
        for (int i = 0; m_pid && i < 200 && !accepts(port); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Stops the daemon and reaps it before the folder is removed.
    ~FtpServer()
    {
        if (m_pid) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
        std::filesystem::remove_all(m_folder);
    }
    bool running() const { return m_pid && accepts(port); }
    void put(const std::string& name, const std::string& content) const
    {
        std::ofstream(m_folder / "root" / name, std::ios::binary) << content;
        std::filesystem::permissions(m_folder / "root" / name, std::filesystem::perms(0644));
    }

    int port = 0;

private:
    std::filesystem::path m_folder;
    pid_t m_pid = 0;
};

TEST(FtpTransfer, LoginFromTheAddressAndOnlyWhenFtpIsAllowed)
{
    // Running the daemon needs root, its binary and its secure chroot folder.
    if (geteuid() != 0 || !std::filesystem::exists(kVsftpd) || !std::filesystem::exists("/var/run/vsftpd/empty")) {
        // CI installs every tool a test needs; there a missing one is a failure, not a skip.
        if (const char* ci = std::getenv("CI"); ci && std::string_view(ci) == "true")
            FAIL() << "vsftpd (run as root, with its empty folder) is missing";
        GTEST_SKIP() << "vsftpd needs root and its empty folder";
    }
    FtpServer server;
    ASSERT_TRUE(server.running());
    const std::string content(50000, 'f');
    server.put("setup.bin", content);
    const std::string base = "ftp://127.0.0.1:" + std::to_string(server.port);

    net::HttpRequest request;
    request.url = base.substr(0, 6) + "anonymous:pass%40word@" + base.substr(6) + "/setup.bin";
    request.allowedSchemes = {"http", "https", "ftp"};
    request.totalTimeoutMs = 60'000;
    const auto result = net::perform(request);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.body, content);

    auto wrongUser = request;
    // The config has local_enable=NO, so any login other than anonymous is refused.
    wrongUser.url = base.substr(0, 6) + "bob:secret@" + base.substr(6) + "/setup.bin";
    EXPECT_FALSE(net::perform(wrongUser).ok);

    auto missing = request;
    missing.url = base.substr(0, 6) + "anonymous:x@" + base.substr(6) + "/absent.bin";
    EXPECT_FALSE(net::perform(missing).ok);

    auto httpOnly = request;
    // The same working address fails once ftp is no longer in the allowed schemes.
    httpOnly.allowedSchemes = {"http", "https"};
    EXPECT_FALSE(net::perform(httpOnly).ok);
}

}  // namespace

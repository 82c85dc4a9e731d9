// Fixtures for the agent's tests: temporary folders, a signing key made at test time, a test
// certificate authority, web servers (plain, TLS and raw sockets) and vsftpd, all on 127.0.0.1.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

namespace upfetch_test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

std::string base64(std::string_view bytes);
std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, std::string_view bytes);

// Waits until the condition holds; false when it does not within the limit.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(30));

// An Ed25519 key pair made for one test.
class SigningKey {
public:
    SigningKey();
    ~SigningKey();
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;
    std::string publicKeyBase64() const;
    // The "signature" member for an installer of the announced version.
    std::string signInstaller(std::string_view version, std::string_view installer) const;

private:
    struct evp_pkey_st* m_key;
};

// A shell script that writes its arguments to `record` and then lingers a few seconds.
std::string installerScript(const std::filesystem::path& record);

// A certificate authority and a certificate for 127.0.0.1 signed by it, made with the openssl tool.
struct TestCertificates {
    explicit TestCertificates(const std::filesystem::path& folder);
    std::filesystem::path caFile;
    std::filesystem::path certFile;
    std::filesystem::path keyFile;
};

// An HTTP or HTTPS server on 127.0.0.1, serving from its own thread; routes are set before start().
class WebServer {
public:
    WebServer();
    explicit WebServer(const TestCertificates& certificates);
    ~WebServer();
    httplib::Server& routes() { return *m_server; }
    void start();
    int port() const { return m_port; }
    std::string url(std::string_view path) const;

private:
    std::unique_ptr<httplib::Server> m_server;
    std::string m_scheme;
    int m_port = 0;
    std::thread m_thread;
};

// A TCP server on 127.0.0.1 that hands each connection with its request head to a handler.
class RawServer {
public:
    using Handler = std::function<void(int fd, const std::string& requestHead)>;
    explicit RawServer(Handler handler);
    ~RawServer();
    int port() const { return m_port; }
    std::vector<std::string> requests() const;

private:
    int m_listen = -1;
    int m_port = 0;
    Handler m_handler;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::vector<std::thread> m_connections;
};

// A listening socket that never accepts: connections open, and no byte ever comes back.
class SilentServer {
public:
    SilentServer();
    ~SilentServer();
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// vsftpd in the foreground, anonymous and read-only, serving `root()` on 127.0.0.1.
class FtpServer {
public:
    FtpServer();
    ~FtpServer();
    const std::filesystem::path& root() const { return m_root; }
    int port() const { return m_port; }

private:
    TempDir m_dir;
    std::filesystem::path m_root;
    int m_port = 0;
    pid_t m_pid = -1;
};

// A started program with the caller's environment, where `environment` ("NAME=value" entries) replaces
// what it names; the destructor ends the program if it still runs.
class Process {
public:
    Process(const std::vector<std::string>& arguments, const std::vector<std::string>& environment);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    // The exit code once ended within the limit, or -1.
    int waitForExit(std::chrono::milliseconds limit = std::chrono::seconds(30));
    bool running();
    void signal(int number);

private:
    pid_t m_pid = -1;
    int m_status = -1;
    bool m_ended = false;
};

int freePort();

}  // namespace upfetch_test

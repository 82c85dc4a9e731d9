/*
 * Helpers for the updater's tests: temporary folders, file and base64 utilities, an Ed25519 key
 * that signs a version line with an installer digest, certificates made by the openssl tool, and
 * servers on 127.0.0.1. The servers are an httplib web server over HTTP or HTTPS, a raw socket
 * server that records request heads, a listener that never accepts, and a vsftpd child. A Process
 * wrapper runs a program with a merged environment. Each server or process object stops its own
 * threads or child in its destructor.
 */
#include "tests/updater/test_support.h"

#include <algorithm>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

// The process's environment, passed on unchanged to vsftpd and merged into each Process's
// variables.
extern char** environ;

namespace upfetch_test {
namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A socket bound to 127.0.0.1 on a port the system picks, and that port.
std::pair<int, int> bindLoopback()
{
    // Port 0 makes the kernel pick a free port; getsockname then reads back which one.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("cannot bind 127.0.0.1");
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return {fd, ntohs(address.sin_port)};
}

// One connection attempt, true only when something listens; a socket that failed to open makes
// connect fail too.
bool accepts(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(port);
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// Any nonzero status, including a shell that could not start, throws with the command in the
// message.
void run(const std::string& command)
{
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

}  // namespace

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "upfetch-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX inside pattern, which then holds the created folder's path.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string base64(std::string_view bytes)
{
    // Four output characters per three input bytes, rounded up, plus one for the NUL that
    // EVP_EncodeBlock writes; 32 bytes give 4*11+1 = 45, and the returned length of 44 trims the
    // NUL.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::filesystem::path& file, std::string_view bytes)
{
    // An unopenable file writes nothing, and nothing reports it.
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Polls every 20 ms; the last check after the deadline lets a condition met during the final sleep
// still count.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
}

// Each SigningKey generates a fresh key pair, so two objects never share a public key.
SigningKey::SigningKey() : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"))
{
    if (!m_key)
        throw std::runtime_error("no Ed25519 key");
}

SigningKey::~SigningKey()
{
    EVP_PKEY_free(m_key);
}

std::string SigningKey::publicKeyBase64() const
{
    // An Ed25519 public key is 32 raw bytes.
    std::string raw(32, '\0');
    std::size_t length = raw.size();
    EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<unsigned char*>(raw.data()), &length);
    return base64(raw);
}

// The signed message is the version, a newline and the installer's SHA-256 as 64 lowercase hex
// characters. Ed25519 signs the whole message itself, hence no digest type at init, and its
// signature is always 64 bytes.
std::string SigningKey::signInstaller(std::string_view version, std::string_view installer) const
{
    unsigned char digest[32];
    unsigned int digestLength = 0;
    EVP_Digest(installer.data(), installer.size(), digest, &digestLength, EVP_sha256(), nullptr);
    std::string message(version);
    message += '\n';
    constexpr char hex[] = "0123456789abcdef";
    for (unsigned char byte : digest) {
        // High nibble first: the byte 0xA7 becomes "a7".
        message += hex[byte >> 4];
        message += hex[byte & 0x0F];
    }
    std::string signature(64, '\0');
    std::size_t length = signature.size();
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key);
    EVP_DigestSign(context, reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(message.data()), message.size());
    EVP_MD_CTX_free(context);
    return base64(signature);
}

std::string installerScript(const std::filesystem::path& record)
{
    // The script writes its argument count and arguments to a .tmp file, then renames it onto
    // record, so a reader never sees a half-written record. The sleep keeps the process alive for
    // 3 s afterwards.
    return "#!/bin/sh\necho \"$# $*\" > '" + record.string() + ".tmp'\nmv '" + record.string() + ".tmp' '" +
           record.string() + "'\nsleep 3\n";
}

TestCertificates::TestCertificates(const std::filesystem::path& folder)
    : caFile(folder / "ca.pem"), certFile(folder / "server.pem"), keyFile(folder / "server.key")
{
    const std::string f = folder.string();
    const std::string quiet = " 2>/dev/null";
    run("openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 2 -subj '/CN=Upfetch Test CA'"
        " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign"
        " -keyout '" + f + "/ca.key' -out '" + caFile.string() + "'" + quiet);
    run("openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -subj /CN=127.0.0.1"
        " -keyout '" + keyFile.string() + "' -out '" + f + "/server.csr'" + quiet);
    writeFile(folder / "server.ext", "subjectAltName=IP:127.0.0.1\n");
    run("openssl x509 -req -days 2 -in '" + f + "/server.csr' -CA '" + caFile.string() + "' -CAkey '" + f +
        "/ca.key' -CAcreateserial -extfile '" + f + "/server.ext' -out '" + certFile.string() + "'" + quiet);
}

// httplib's SSLServer derives from Server, so one pointer holds either scheme.
WebServer::WebServer() : m_server(std::make_unique<httplib::Server>()), m_scheme("http") {}

WebServer::WebServer(const TestCertificates& certificates)
    : m_server(std::make_unique<httplib::SSLServer>(certificates.certFile.c_str(), certificates.keyFile.c_str())),
      m_scheme("https")
{
}

void WebServer::start()
{
    // Binding on the calling thread makes m_port known before start returns; only the listen loop
    // runs on m_thread.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("web server cannot bind");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // Waits until the listen loop is running, so a request made right after start finds it
    // serving.
    waitFor([this] { return m_server->is_running(); });
}

WebServer::~WebServer()
{
    // stop makes listen_after_bind return, which lets the join below finish.
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

std::string WebServer::url(std::string_view path) const
{
    return m_scheme + "://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

RawServer::RawServer(Handler handler) : m_handler(std::move(handler))
{
    std::tie(m_listen, m_port) = bindLoopback();
    ::listen(m_listen, 16);
    m_thread = std::thread([this] {
        for (;;) {
            // accept4 fails once the destructor shuts the listening socket down, and that ends
            // this loop.
            const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                return;
            std::lock_guard lock(m_mutex);
            // Each connection gets its own thread, stored under the mutex and joined only by the
            // destructor.
            m_connections.emplace_back([this, fd] {
                std::string head;
                char buffer[4096];
                // Reads until the blank line that ends the head; a closed or failed connection
                // stops with what arrived so far. Body bytes that came in the same recv stay in
                // head.
                while (head.find("\r\n\r\n") == std::string::npos) {
                    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                    if (got <= 0)
                        break;
                    head.append(buffer, static_cast<std::size_t>(got));
                }
                {
                    std::lock_guard lock(m_mutex);
                    m_requests.push_back(head);
                }
                // The handler gets the socket and the recorded head; the socket is closed after it
                // returns.
                m_handler(fd, head);
                ::close(fd);
            });
        }
    });
}

RawServer::~RawServer()
{
    ::shutdown(m_listen, SHUT_RDWR);
    // shutdown wakes the thread blocked in accept4 so this join returns; after it, no connection
    // thread can be added, so the loop below joins them all.
    m_thread.join();
    ::close(m_listen);
    for (auto& connection : m_connections)
        connection.join();
}

std::vector<std::string> RawServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// Listens but never accepts: a client's connection completes in the backlog, yet it never receives
// a byte.
SilentServer::SilentServer()
{
    std::tie(m_fd, m_port) = bindLoopback();
    ::listen(m_fd, 16);
}

SilentServer::~SilentServer()
{
    ::close(m_fd);
}

// The port is free when returned, but another process may take it before the caller binds it.
int freePort()
{
    const auto [fd, port] = bindLoopback();
    ::close(fd);
    return port;
}

FtpServer::FtpServer() : m_root(m_dir.path() / "root")
{
    std::filesystem::create_directories(m_root);
    std::filesystem::create_directories(m_dir.path() / "empty");
    m_port = freePort();
    // A single passive port, as both the minimum and the maximum, so every data connection uses
    // it.
    const int pasv = freePort();
    const std::filesystem::path config = m_dir.path() / "vsftpd.conf";
    writeFile(config, "listen=YES\nlisten_ipv6=NO\nbackground=NO\nlisten_address=127.0.0.1\n"
                      "listen_port=" + std::to_string(m_port) + "\n"
                      "anonymous_enable=YES\nno_anon_password=YES\nanon_root=" + m_root.string() + "\n"
                      "local_enable=NO\nwrite_enable=NO\nanon_world_readable_only=NO\n"
                      "pasv_enable=YES\npasv_address=127.0.0.1\npasv_min_port=" + std::to_string(pasv) +
                      "\npasv_max_port=" + std::to_string(pasv) + "\n"
                      "secure_chroot_dir=" + (m_dir.path() / "empty").string() + "\n"
                      "run_as_launching_user=YES\nseccomp_sandbox=NO\nisolate=NO\nisolate_network=NO\n"
                      "xferlog_enable=NO\nsyslog_enable=NO\nconnect_from_port_20=NO\n");
    std::filesystem::permissions(m_root, std::filesystem::perms(0755));
    const std::string program = "/usr/sbin/vsftpd";
    std::string file = config.string();
    char* argv[] = {const_cast<char*>(program.c_str()), file.data(), nullptr};
    if (::posix_spawn(&m_pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        throw std::runtime_error("cannot start vsftpd");
    // The constructor returns only once vsftpd accepts on its control port, within 20 s; otherwise
    // it throws.
    if (!waitFor([this] { return accepts(m_port); }, std::chrono::seconds(20)))
        throw std::runtime_error("vsftpd does not listen");
}

FtpServer::~FtpServer()
{
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
}

Process::Process(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
{
    // The given variables replace inherited ones of the same name (such as a TMPDIR of the caller's):
    // a program reads the first of two entries.
    const auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
    // Given entries come first, and an inherited entry is added only when no given entry shares
    // its name; a given TMPDIR=/x drops the caller's TMPDIR.
    std::vector<std::string> env(environment.begin(), environment.end());
    for (char** e = environ; *e; ++e) {
        const std::string_view inherited(*e);
        if (std::none_of(environment.begin(), environment.end(),
                         [&](const std::string& given) { return nameOf(given) == nameOf(inherited); }))
            env.emplace_back(inherited);
    }
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    // posix_spawn does not search PATH, so arguments[0] must be the program's path.
    if (::posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0)
        throw std::runtime_error("cannot start " + arguments[0]);
}

Process::~Process()
{
    // A child still running, or not yet reaped, is killed and reaped, so no zombie remains.
    if (!m_ended) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, &m_status, 0);
    }
}

// Returns -1 for a process still running at the limit or ended by a signal; otherwise its exit
// code.
int Process::waitForExit(std::chrono::milliseconds limit)
{
    waitFor([this] { return !running(); }, limit);
    if (!m_ended || !WIFEXITED(m_status))
        return -1;
    return WEXITSTATUS(m_status);
}

bool Process::running()
{
    if (m_ended)
        return false;
    // waitpid with WNOHANG returns 0 while the child runs. Once the child is reaped, m_ended keeps
    // later calls from waiting on a pid that no longer exists.
    if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
        m_ended = true;
    return !m_ended;
}

void Process::signal(int number)
{
    ::kill(m_pid, number);
}

}  // namespace upfetch_test

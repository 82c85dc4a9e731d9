/*
 * Runs a single-threaded loopback HTTP test server: the constructor binds and starts a thread that
 * accepts one connection at a time, reads one request, stores its bytes under a mutex and sends
 * the handler's answer. A pipe wakes the thread, and the destructor writes to it before joining,
 * so every poll in the thread returns and the loop exits. Connections whose handler returned
 * nullopt stay open in m_held until the destructor closes them. Tests read the stored requests
 * through requests() and waitForRequests(), which share the mutex and the condition variable with
 * the serving thread.
 */
#include "raw_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace testing_net {
namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Asks the socket for its actual address, which is how a port picked by the system (port 0)
// becomes known.
int boundPort(int fd)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// Reads one request: the head up to the blank line, then Content-Length bytes of body.
std::string readRequest(int client)
{
    std::string data;
    std::size_t wanted = std::string::npos;
    char buffer[4096];
    // Reading stops when the head and its body have arrived, when 10 seconds pass with no data, or
    // when the peer closes; whatever arrived is returned.
    while (wanted == std::string::npos || data.size() < wanted) {
        pollfd p{client, POLLIN, 0};
        if (poll(&p, 1, 10000) <= 0)
            break;
        const ssize_t got = read(client, buffer, sizeof buffer);
        if (got <= 0)
            break;
        data.append(buffer, static_cast<std::size_t>(got));
        if (wanted == std::string::npos) {
            const auto headEnd = data.find("\r\n\r\n");
            if (headEnd == std::string::npos)
                continue;
            std::size_t bodyLength = 0;
            // Header names are matched in lower case so any spelling of Content-Length is found.
            std::string lower = data.substr(0, headEnd);
            for (auto& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (const auto at = lower.find("\r\ncontent-length:"); at != std::string::npos)
                bodyLength = std::strtoul(lower.c_str() + at + 17, nullptr, 10);
            // Example: a head ending at index 40 with Content-Length 3 gives wanted = 40 + 4 + 3 =
            // 47 bytes; with no length header, the body is taken as empty.
            wanted = headEnd + 4 + bodyLength;
        }
    }
    return data;
}

}  // namespace

RawServer::RawServer(Handler handler, int port) : m_handler(std::move(handler))
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = loopback(port);
    if (m_listener < 0 || bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listener, 4096) != 0 || pipe2(m_wake, O_CLOEXEC) != 0) {
        if (m_listener >= 0)
            close(m_listener);
        throw std::runtime_error("test server could not listen");
    }
    // With port 0, the system picks a free port, and the actual number is read back here.
    m_port = boundPort(m_listener);
    m_thread = std::thread([this] { serve(); });
}

RawServer::~RawServer()
{
    const char stop = 'x';
    (void)!write(m_wake[1], &stop, 1);
    // Joining before closing the descriptors keeps the thread from using one that was already
    // closed.
    m_thread.join();
    for (int fd : m_held)
        close(fd);
    close(m_listener);
    close(m_wake[0]);
    close(m_wake[1]);
}

std::string RawServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<std::string> RawServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

bool RawServer::waitForRequests(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_mutex);
    // Returns false if the limit passes before count requests have been stored.
    return m_arrived.wait_for(lock, limit, [&] { return m_requests.size() >= count; });
}

void RawServer::serve()
{
    for (;;) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(fds, 2, -1) < 0)
            continue;
        // The wake pipe is checked first, so stopping wins over a pending connection.
        if (fds[1].revents)
            return;
        const int client = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0)
            handle(client);
    }
}

void RawServer::handle(int client)
{
    const std::string request = readRequest(client);
    // The request is stored only after the handler returns, so waitForRequests sees it once the
    // handler has run.
    const std::optional<std::string> answer = m_handler(request);
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
    }
    m_arrived.notify_all();
    if (!answer) {
        // A silent answer keeps the socket open until the server stops.
        m_held.push_back(client);
        return;
    }
    std::size_t sent = 0;
    while (sent < answer->size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of SIGPIPE.
        const ssize_t n = send(client, answer->data() + sent, answer->size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += static_cast<std::size_t>(n);
    }
    if (m_endless)
        sendFiller(client);
    close(client);
}

void RawServer::sendFiller(int client)
{
    const std::string chunk(64 * 1024, 'x');
    for (;;) {
        pollfd fds[2] = {{client, POLLOUT, 0}, {m_wake[0], POLLIN, 0}};
        // Filler ends on a stop request, a hang-up or error, or 10 seconds without room to write.
        if (poll(fds, 2, 10000) <= 0 || fds[1].revents || (fds[0].revents & (POLLERR | POLLHUP)))
            return;
        // A non-blocking send may take only part of the 64 KiB chunk; EAGAIN just waits for room
        // again.
        const ssize_t n = send(client, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno == EAGAIN)
            continue;
        if (n <= 0)
            return;
        m_filler += static_cast<std::uint64_t>(n);
    }
}

std::string RawServer::response(int status, const std::string& body, const std::string& extraHeaders)
{
    // Example: response(404, "ab") gives "HTTP/1.1 404 Status\r\nContent-Length: 2\r\nConnection:
    // close\r\n\r\nab"; each extra header must end in \r\n.
    return "HTTP/1.1 " + std::to_string(status) + " Status\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n" + extraHeaders + "\r\n" + body;
}

int refusingPort()
{
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = loopback(0);
    // Binding to port 0 makes the system choose a free port; the socket is closed without
    // listening, so connections to that port are refused.
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    const int port = boundPort(fd);
    close(fd);
    return port;
}

std::string withoutUserAgent(const std::string& request)
{
    const auto at = request.find("\r\nUser-Agent:");
    if (at == std::string::npos)
        return request;
    const auto end = request.find("\r\n", at + 2);
    // Removing from the \r\n before User-Agent up to the next \r\n keeps the line breaks around it
    // intact. For example, "A\r\nUser-Agent: x\r\nB" becomes "A\r\nB".
    return request.substr(0, at) + request.substr(end);
}

}  // namespace testing_net

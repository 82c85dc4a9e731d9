#include "download/transfer.h"

#include "net/http_client.h"

#include <QMetaObject>
#include <QProgressBar>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <thread>

namespace download {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Sleeps in short steps so that a stop request at program end is seen quickly.
void pause(milliseconds length, const TransferControl& control)
{
    const auto until = Clock::now() + length;
    while (!control.stopping()) {
        const auto now = Clock::now();
        if (now >= until)
            return;
        std::this_thread::sleep_for(std::min<Clock::duration>(until - now, milliseconds(10)));
    }
}

// Size of a file in bytes; -1 for a missing file or a folder.
long long fileSize(const std::filesystem::path& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return -1;
    const auto size = std::filesystem::file_size(path, error);
    return error ? -1 : static_cast<long long>(size);
}

std::filesystem::path localPath(const QString& path)
{
    return std::filesystem::path(path.toStdString());
}

}  // namespace

void TransferControl::stopAll(std::chrono::milliseconds limit)
{
    m_stopping = true;
    const auto until = Clock::now() + limit;
    while (m_running.load() > 0 && Clock::now() < until)
        std::this_thread::sleep_for(milliseconds(5));
}

TransferControl::Running::Running(std::shared_ptr<TransferControl> control) : m_control(std::move(control))
{
    ++m_control->m_running;
}

TransferControl::Running::Running(Running&& other) noexcept : m_control(std::move(other.m_control)) {}

TransferControl::Running::~Running()
{
    if (m_control)
        --m_control->m_running;
}

ProgressLink::ProgressLink(QProgressBar* bar) : m_bar(bar) {}

void ProgressLink::post(int maximum, int position)
{
    const int value = std::clamp(position, 0, maximum);
    // Held while posting, so the window cannot let go of the bar in between.
    const std::lock_guard lock(m_mutex);
    if (!m_bar)
        return;
    QMetaObject::invokeMethod(
        m_bar,
        [bar = m_bar, maximum, value] {
            bar->setRange(0, maximum);
            bar->setValue(value);
        },
        Qt::QueuedConnection);
}

void ProgressLink::detach()
{
    const std::lock_guard lock(m_mutex);
    m_bar = nullptr;
}

TDownloadThread::TDownloadThread(Request request, std::shared_ptr<TransferOutcome> outcome,
                                 TransferControl::Running running, RetryPolicy policy)
    : m_request(std::move(request)), m_outcome(std::move(outcome)), m_running(std::move(running)), m_policy(policy)
{
}

void TDownloadThread::Create(Request request, std::shared_ptr<TransferOutcome> outcome,
                             std::shared_ptr<TransferControl> control, RetryPolicy policy)
{
    TDownloadThread thread(std::move(request), std::move(outcome), TransferControl::Running(std::move(control)),
                           policy);
    std::thread([thread = std::move(thread)]() mutable { thread.Execute(); }).detach();
}

bool TDownloadThread::attempt(const std::string& partPath) const
{
    net::HttpRequest request;
    request.url = m_request.fileURL.toStdString();
    request.followRedirects = true;
    request.failOnHttpError = true;
    request.connectTimeoutMs = m_policy.connectTimeoutMs;
    request.userAgent = m_request.userAgent;
    // As a header of its own, not libcurl's cookie option: libcurl keeps such a header from a
    // redirect to another host, so the browser's cookies for this site go nowhere else.
    if (!m_request.cookies.empty())
        request.headers.push_back({"Cookie", m_request.cookies});
    request.outputFile = partPath;

    const TransferControl& control = m_running.control();
    auto lastGrowth = Clock::now();
    auto lastCheck = lastGrowth;
    long long lastSize = -1;
    const auto givenUp = [&] {
        if (control.stopping())
            return true;
        const auto now = Clock::now();
        if (now - lastCheck < milliseconds(500))
            return false;
        lastCheck = now;
        const long long size = fileSize(partPath);
        if (size != lastSize) {
            lastSize = size;
            lastGrowth = now;
        }
        return now - lastGrowth > m_policy.stallLimit;
    };
    return net::perform(request, givenUp).ok;
}

void TDownloadThread::Execute()
{
    const std::string finalPath = m_request.Savepath.toStdString();
    const std::string partPath = finalPath + ".part";
    const TransferControl& control = m_running.control();
    bool done = false;
    milliseconds pauseLength = m_policy.firstPause;
    for (int attemptNo = 1; attemptNo <= m_policy.attempts && !done && !control.stopping(); ++attemptNo) {
        if (attempt(partPath)) {
            std::error_code error;
            std::filesystem::rename(partPath, finalPath, error);
            done = !error;
        }
        if (!done && attemptNo < m_policy.attempts) {
            pause(pauseLength, control);
            pauseLength = std::min(pauseLength * 2, m_policy.longestPause);
        }
    }
    if (!done) {
        std::error_code ignored;
        std::filesystem::remove(partPath, ignored);
    }
    m_outcome->succeeded = done;
    m_outcome->finished = true;
}

TProcess::TProcess(QString Savepath, std::shared_ptr<TransferOutcome> outcome, std::shared_ptr<ProgressLink> bar,
                   TransferControl::Running running)
    : m_Savepath(std::move(Savepath)), m_outcome(std::move(outcome)), m_bar(std::move(bar)),
      m_running(std::move(running))
{
}

void TProcess::Create(QString Savepath, std::shared_ptr<TransferOutcome> outcome, std::shared_ptr<ProgressLink> bar,
                      std::shared_ptr<TransferControl> control)
{
    TProcess poller(std::move(Savepath), std::move(outcome), std::move(bar),
                    TransferControl::Running(std::move(control)));
    std::thread([poller = std::move(poller)]() mutable { poller.Execute(); }).detach();
}

void TProcess::Execute()
{
    const std::filesystem::path partPath = localPath(m_Savepath + QStringLiteral(".part"));
    const TransferControl& control = m_running.control();
    const auto transferEnded = [&] { return m_outcome->finished.load() || control.stopping(); };

    while (fileSize(partPath) < 0 && !transferEnded())
        pause(milliseconds(10), control);
    if (!transferEnded())
        m_bar->post(kBarMaximum, 0);
    long long shown = 0;
    while (!transferEnded()) {
        pause(milliseconds(100), control);
        // The file goes away when it is renamed at the end; the last reading stays until then.
        if (const long long size = fileSize(partPath); size >= 0 && size != shown) {
            shown = size;
            m_bar->post(kBarMaximum, static_cast<int>(std::min<long long>(size, kBarMaximum)));
        }
    }
    if (m_outcome->finished.load())
        m_bar->post(kBarMaximum, m_outcome->succeeded.load() ? kBarMaximum : 0);
}

}  // namespace download

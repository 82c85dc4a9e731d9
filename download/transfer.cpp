/*
 * Runs one song download on two detached threads and reports it to a window. TDownloadThread
 * reserves a part file under a free numbered name and repeats attempts that fetch into it. After a
 * complete song it moves the file to a free numbered final name. TProcess polls the part file's
 * size and hands it to a ProgressLink, which posts each update to the bar's own thread. The
 * threads share only a TransferOutcome, where finished is set last, and a TransferControl that
 * counts live threads and cuts pauses short at a stop.
 */
#include "download/transfer.h"

#include "download/song_content.h"
#include "download/song_file.h"
#include "net/http_client.h"
#include "platform/file_move.h"

#include <QFileInfo>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <thread>

using namespace Qt::StringLiterals;

namespace download {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A stop request at program end ends the pause at once.
void pause(milliseconds length, const TransferControl& control)
{
    control.waitForStop(length);
}

// Size of a file in bytes; -1 for a missing file or a folder.
long long fileSize(const std::filesystem::path& path)
{
    std::error_code error;
    // With an error_code, a missing path gives false instead of throwing, and a folder under the
    // part name never reads as a size.
    if (!std::filesystem::is_regular_file(path, error))
        return -1;
    const auto size = std::filesystem::file_size(path, error);
    return error ? -1 : static_cast<long long>(size);
}

// The numbered names tried before a download gives up on finding a free one.
constexpr int kNameChoices = 999;

// Maps an errno from creating, writing or moving a file; any code not listed, such as EACCES or
// EROFS, counts as an unwritable folder.
TransferFailure failureOfFile(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return TransferFailure::diskFull;
    case ENOENT:
    case ENOTDIR:
        return TransferFailure::folderMissing;
    default:
        return TransferFailure::folderUnwritable;
    }
}

// Repeating the transfer cannot mend these.
bool isLasting(TransferFailure failure)
{
    // Only stalled, interrupted and refused fall through to false, so those are the failures
    // Execute repeats.
    switch (failure) {
    case TransferFailure::folderMissing:
    case TransferFailure::folderUnwritable:
    case TransferFailure::diskFull:
    case TransferFailure::webPage:
    case TransferFailure::namesTaken:
    case TransferFailure::stopped:
        return true;
    default:
        return false;
    }
}

std::string firstBytesOf(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string bytes(512, '\0');
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than 512 bytes, or one that failed to open, gives a smaller gcount; the
    // string is cut to what was read, possibly empty.
    bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(file.gcount(), 0)));
    return bytes;
}

}  // namespace

QString failureText(TransferFailure failure)
{
    switch (failure) {
    case TransferFailure::none: return {};
    case TransferFailure::folderMissing: return u"下载失败：下载文件夹不存在"_s;
    case TransferFailure::folderUnwritable: return u"下载失败：下载文件夹不能写入"_s;
    case TransferFailure::diskFull: return u"下载失败：磁盘空间不足"_s;
    case TransferFailure::stalled: return u"下载失败：传输停滞，没有数据到来"_s;
    case TransferFailure::interrupted: return u"下载失败：网络连接中断"_s;
    case TransferFailure::refused: return u"下载失败：服务器拒绝了下载"_s;
    case TransferFailure::webPage: return u"下载失败：服务器给的是网页，不是歌曲"_s;
    case TransferFailure::namesTaken: return u"下载失败：文件夹里同名的文件太多"_s;
    case TransferFailure::stopped: return u"下载已停止"_s;
    }
    return {};
}

QString successText(const QString& savedPath)
{
    return u"下载完成：%1"_s.arg(QFileInfo(savedPath).fileName());
}

QString runningText()
{
    return u"正在下载…"_s;
}

void TransferOutcome::setPartPath(std::string path)
{
    // The paths are not atomic, so every access copies them under the lock.
    const std::lock_guard lock(m_mutex);
    m_partPath = std::move(path);
}

std::string TransferOutcome::partPath() const
{
    const std::lock_guard lock(m_mutex);
    return m_partPath;
}

void TransferOutcome::setSavedPath(QString path)
{
    const std::lock_guard lock(m_mutex);
    m_savedPath = std::move(path);
}

QString TransferOutcome::savedPath() const
{
    const std::lock_guard lock(m_mutex);
    return m_savedPath;
}

int TransferControl::running() const
{
    const std::lock_guard lock(m_mutex);
    return m_running;
}

void TransferControl::stopAll(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    // Set under the mutex, so a waitForStop that has just checked its predicate cannot miss this
    // notify.
    m_stopping = true;
    m_changed.notify_all();
    // Returns once limit runs out even if threads still run; detached threads go on after that.
    m_changed.wait_for(lock, limit, [this] { return m_running == 0; });
}

bool TransferControl::waitForStop(std::chrono::milliseconds length) const
{
    std::unique_lock lock(m_mutex);
    // The predicate's result tells a stop from a timeout: true when stopping, false when length
    // ran out.
    return m_changed.wait_for(lock, length, [this] { return m_stopping.load(); });
}

TransferControl::Running::Running(std::shared_ptr<TransferControl> control) : m_control(std::move(control))
{
    const std::lock_guard lock(m_control->m_mutex);
    // Counted on the creating thread before the std::thread exists, so a stopAll racing with
    // Create still waits for this thread.
    ++m_control->m_running;
}

// The moved-from pointer becomes null, so only the last owner decrements the count.
TransferControl::Running::Running(Running&& other) noexcept : m_control(std::move(other.m_control)) {}

TransferControl::Running::~Running()
{
    if (!m_control)
        return;
    {
        const std::lock_guard lock(m_control->m_mutex);
        --m_control->m_running;
    }
    // Wakes stopAll, which rechecks whether the count reached zero.
    m_control->m_changed.notify_all();
}

ProgressLink::ProgressLink(QProgressBar* bar, QLabel* state) : m_bar(bar), m_state(state) {}

void ProgressLink::post(int maximum, int position)
{
    // For example position 5 with maximum 3 becomes 3, and −1 becomes 0.
    const int value = std::clamp(position, 0, maximum);
    // Held while posting, so the window cannot let go of the bar in between.
    const std::lock_guard lock(m_mutex);
    if (!m_bar)
        return;
    // Qt::QueuedConnection makes this return at once; the lambda runs later on the bar's thread.
    QMetaObject::invokeMethod(
        m_bar,
        [bar = m_bar, maximum, value] {
            bar->setRange(0, maximum);
            bar->setValue(value);
        },
        Qt::QueuedConnection);
}

void ProgressLink::postState(const QString& text)
{
    const std::lock_guard lock(m_mutex);
    if (!m_state)
        return;
    QMetaObject::invokeMethod(m_state, [state = m_state, text] { state->setText(text); }, Qt::QueuedConnection);
}

void ProgressLink::detach()
{
    const std::lock_guard lock(m_mutex);
    m_bar = nullptr;
    m_state = nullptr;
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
    // The lambda owns the moved thread object, so its Running lives until Execute returns; only
    // then does the running count drop.
    std::thread([thread = std::move(thread)]() mutable { thread.Execute(); }).detach();
}

TransferFailure TDownloadThread::reservePartFile(std::string& partPath) const
{
    // Created exclusively, so two downloads of one title never write into the same file.
    for (int n = 1; n <= kNameChoices; ++n) {
        const std::string candidate = (numberedPath(m_request.Savepath, n) + u".part"_s).toStdString();
        // The "x" mode fails with EEXIST when the file exists instead of opening it. That error
        // moves on to the next number (n = 1 is "<Savepath>.part", n = 2 "<name> (2).mp3.part"),
        // and any other error ends the search.
        std::FILE* file = std::fopen(candidate.c_str(), "wbx");
        if (file) {
            std::fclose(file);
            partPath = candidate;
            return TransferFailure::none;
        }
        if (errno != EEXIST)
            return failureOfFile(errno);
    }
    return TransferFailure::namesTaken;
}

TransferFailure TDownloadThread::attempt(const std::string& partPath) const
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
    // −1 never equals a real size, so the first check counts as growth and starts the stall clock.
    long long lastSize = -1;
    bool stalled = false;
    // Handed to net::perform as the question of whether to give up: yes at a stop or a stall.
    const auto givenUp = [&] {
        if (control.stopping())
            return true;
        const auto now = Clock::now();
        // The file size is read at most every 500 ms; between readings the answer is no.
        if (now - lastCheck < milliseconds(500))
            return false;
        lastCheck = now;
        const long long size = fileSize(partPath);
        if (size != lastSize) {
            lastSize = size;
            lastGrowth = now;
        }
        // With the default 60000 ms, a file that keeps one size for over a minute ends the attempt
        // as stalled.
        stalled = now - lastGrowth > m_policy.stallLimit;
        return stalled;
    };
    const net::HttpResult result = net::perform(request, givenUp);
    // Checked first, so a transfer cut short by a stop reports stopped, not a write error or an
    // interruption.
    if (control.stopping())
        return TransferFailure::stopped;
    if (result.writeErrno != 0)
        return failureOfFile(result.writeErrno);
    if (stalled)
        return TransferFailure::stalled;
    if (!result.ok)
        return result.status >= 400 ? TransferFailure::refused : TransferFailure::interrupted;
    // A complete answer can still be an HTML page; its content type and the file's first bytes
    // decide.
    if (isWebPage(result.contentType, firstBytesOf(partPath)))
        return TransferFailure::webPage;
    return TransferFailure::none;
}

TransferFailure TDownloadThread::moveIntoPlace(const std::string& partPath) const
{
    // The final name is searched from n = 1 again, apart from the part file's number, so "song
    // (2).mp3.part" may become "song.mp3".
    for (int n = 1; n <= kNameChoices; ++n) {
        const QString target = numberedPath(m_request.Savepath, n);
        const std::error_code error = platform::moveWithoutReplacing(partPath, target.toStdString());
        if (!error) {
            m_outcome->setSavedPath(target);
            return TransferFailure::none;
        }
        // Only a taken name moves on to the next number; other errors are mapped like write
        // errors.
        if (error != std::errc::file_exists)
            return failureOfFile(error.value());
    }
    return TransferFailure::namesTaken;
}

void TDownloadThread::Execute()
{
    std::string partPath;
    // When no part file can be made, no attempt runs and the part path is never published, so the
    // poller just waits for finished.
    TransferFailure failure = reservePartFile(partPath);
    if (failure == TransferFailure::none) {
        m_outcome->setPartPath(partPath);
        const TransferControl& control = m_running.control();
        milliseconds pauseLength = m_policy.firstPause;
        for (int attemptNo = 1; attemptNo <= m_policy.attempts; ++attemptNo) {
            failure = control.stopping() ? TransferFailure::stopped : attempt(partPath);
            if (failure == TransferFailure::none)
                failure = moveIntoPlace(partPath);
            // A lasting failure or the last attempt leaves at once, with no pause after it.
            if (failure == TransferFailure::none || isLasting(failure) || attemptNo == m_policy.attempts)
                break;
            pause(pauseLength, control);
            // With the defaults the pauses after attempts 1 to 5 are 10, 20, 40, 80 and 160 ms;
            // doubling stops at longestPause.
            pauseLength = std::min(pauseLength * 2, m_policy.longestPause);
        }
        if (failure != TransferFailure::none) {
            std::error_code ignored;
            // Errors while removing the part file are ignored.
            std::filesystem::remove(partPath, ignored);
        }
    }
    // The failure and succeeded fields are stored before finished, so a reader that sees finished
    // already reads their final values.
    m_outcome->failure = failure;
    m_outcome->succeeded = failure == TransferFailure::none;
    m_outcome->finished = true;
}

TProcess::TProcess(std::shared_ptr<TransferOutcome> outcome, std::shared_ptr<ProgressLink> bar,
                   TransferControl::Running running)
    : m_outcome(std::move(outcome)), m_bar(std::move(bar)), m_running(std::move(running))
{
}

void TProcess::Create(std::shared_ptr<TransferOutcome> outcome, std::shared_ptr<ProgressLink> bar,
                      std::shared_ptr<TransferControl> control)
{
    TProcess poller(std::move(outcome), std::move(bar), TransferControl::Running(std::move(control)));
    std::thread([poller = std::move(poller)]() mutable { poller.Execute(); }).detach();
}

void TProcess::Execute()
{
    const TransferControl& control = m_running.control();
    const auto transferEnded = [&] { return m_outcome->finished.load() || control.stopping(); };

    std::string partPath;
    // Polled every 10 ms, because the path appears only once reservePartFile has succeeded.
    while ((partPath = m_outcome->partPath()).empty() && !transferEnded())
        pause(milliseconds(10), control);
    if (!transferEnded())
        m_bar->post(kBarMaximum, 0);
    long long shown = 0;
    while (!transferEnded()) {
        pause(milliseconds(100), control);
        // The file goes away when it is moved into place; the last reading stays until then.
        if (const long long size = fileSize(partPath); size >= 0 && size != shown) {
            shown = size;
            // The min keeps the int cast in range: a 5000000-byte file shows 3000000, a full bar.
            m_bar->post(kBarMaximum, static_cast<int>(std::min<long long>(size, kBarMaximum)));
        }
    }
    // A stop before the transfer finished leaves the bar and the words as they were.
    if (!m_outcome->finished.load())
        return;
    const bool succeeded = m_outcome->succeeded.load();
    m_bar->post(kBarMaximum, succeeded ? kBarMaximum : 0);
    m_bar->postState(succeeded ? successText(m_outcome->savedPath()) : failureText(m_outcome->failure.load()));
}

}  // namespace download

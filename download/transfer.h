// The song transfer and its progress poller: two short-lived threads per taken-over download.
// They get copies of everything in their constructors and never hold a pointer to a window; the
// poller reaches the progress bar only by queued calls on the user-interface thread.
#pragma once

#include <QPointer>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>

class QProgressBar;

namespace download {

// Shared by every transfer the download windows started: the windows' owner asks them to stop at
// program end and waits a little for them, so no thread is cut off in the middle of a file.
class TransferControl {
public:
    bool stopping() const { return m_stopping.load(); }
    int running() const { return m_running.load(); }
    // Asks every transfer to stop and waits up to `limit` for the threads to end.
    void stopAll(std::chrono::milliseconds limit);

    // Counts one thread from its creation (on the creating thread) to the end of its run.
    class Running {
    public:
        explicit Running(std::shared_ptr<TransferControl> control);
        ~Running();
        Running(Running&& other) noexcept;
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
        Running& operator=(Running&&) = delete;
        const TransferControl& control() const { return *m_control; }

    private:
        std::shared_ptr<TransferControl> m_control;
    };

private:
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_running{0};
};

// What one transfer tells its poller.
struct TransferOutcome {
    std::atomic<bool> finished{false};
    std::atomic<bool> succeeded{false};
};

// A progress bar as the poller thread sees it: each update is posted to the bar's thread, and once
// the window lets go of the bar (detach) updates are dropped.
class ProgressLink {
public:
    explicit ProgressLink(QProgressBar* bar);
    void post(int maximum, int position);  // any thread; the position is kept within 0..maximum
    void detach();                          // the bar's thread, before the bar goes

private:
    std::mutex m_mutex;
    QProgressBar* m_bar;
};

struct RetryPolicy {
    int attempts = 6;
    std::chrono::milliseconds firstPause{10};  // doubled after each failed attempt
    std::chrono::milliseconds longestPause{1000};
    long connectTimeoutMs = 15000;
    // A transfer whose file has not grown for this long is given up as an attempt.
    std::chrono::milliseconds stallLimit{60000};
};

// Transfer thread: fetches fileURL (http/https only, redirects followed, HTTP errors are failures)
// into "<Savepath>.part" and renames it to Savepath only after a complete transfer. A failed
// attempt is repeated after a growing pause, up to the policy's number of attempts; after the last
// failure nothing of the song is left in the folder.
class TDownloadThread {
public:
    struct Request {
        QString fileURL;
        QString Savepath;
        std::string cookies;    // the browser's cookies for fileURL, "a=1; b=2"
        std::string userAgent;  // the browser's own
    };

    // Starts the thread at once; the caller keeps nothing of it.
    static void Create(Request request, std::shared_ptr<TransferOutcome> outcome,
                       std::shared_ptr<TransferControl> control, RetryPolicy policy = {});

    void Execute();

private:
    TDownloadThread(Request request, std::shared_ptr<TransferOutcome> outcome, TransferControl::Running running,
                    RetryPolicy policy);
    bool attempt(const std::string& partPath) const;

    Request m_request;
    std::shared_ptr<TransferOutcome> m_outcome;
    TransferControl::Running m_running;
    RetryPolicy m_policy;
};

// Progress poller: waits for "<Savepath>.part", then shows its size on the bar (maximum 3000000)
// every 100 ms until the transfer ends; the bar ends full after a success, empty after a failure.
class TProcess {
public:
    static constexpr int kBarMaximum = 3000000;

    static void Create(QString Savepath, std::shared_ptr<TransferOutcome> outcome,
                       std::shared_ptr<ProgressLink> bar, std::shared_ptr<TransferControl> control);

    void Execute();

private:
    TProcess(QString Savepath, std::shared_ptr<TransferOutcome> outcome, std::shared_ptr<ProgressLink> bar,
             TransferControl::Running running);

    QString m_Savepath;
    std::shared_ptr<TransferOutcome> m_outcome;
    std::shared_ptr<ProgressLink> m_bar;
    TransferControl::Running m_running;
};

}  // namespace download

// The song transfer and its progress poller: two short-lived threads per taken-over download.
// They get copies of everything in their constructors and never hold a pointer to a window; the
// poller reaches the progress bar only by queued calls on the user-interface thread.
#pragma once

#include <QPointer>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

class QLabel;
class QProgressBar;

namespace download {

// Shared by every transfer the download windows started: the windows' owner asks them to stop at
// program end and waits a little for them, so no thread is cut off in the middle of a file.
class TransferControl {
public:
    bool stopping() const { return m_stopping.load(); }
    int running() const;
    // Asks every transfer to stop and waits up to `limit` for the threads to end.
    void stopAll(std::chrono::milliseconds limit);
    // Waits `length`, or less when a stop is asked meanwhile; true when it was.
    bool waitForStop(std::chrono::milliseconds length) const;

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
    mutable std::mutex m_mutex;
    // Told when a stop is asked and when a thread ends.
    mutable std::condition_variable m_changed;
    std::atomic<bool> m_stopping{false};
    int m_running = 0;  // under m_mutex
};

// Why a transfer ended without a song.
enum class TransferFailure {
    none,
    folderMissing,     // the download folder does not exist
    folderUnwritable,  // no right to write there, or a read-only file system
    diskFull,          // no space left, a quota or a file-size limit
    stalled,           // the file stopped growing for the stall limit
    interrupted,       // the connection failed or was cut
    refused,           // the server answered with an error status
    webPage,           // the answer was a web page, not a song
    namesTaken,        // every numbered name of the song is taken
    stopped,           // the program ended first
};

// What the download window says about an ended transfer, in words.
QString failureText(TransferFailure failure);
QString successText(const QString& savedPath);
QString runningText();

// What one transfer tells its poller. The part file and the saved path are written before
// `finished`, and read only after it or under the lock.
class TransferOutcome {
public:
    std::atomic<bool> finished{false};
    std::atomic<bool> succeeded{false};
    std::atomic<TransferFailure> failure{TransferFailure::none};

    void setPartPath(std::string path);
    std::string partPath() const;  // empty until the transfer has made its part file
    void setSavedPath(QString path);
    QString savedPath() const;

private:
    mutable std::mutex m_mutex;
    std::string m_partPath;
    QString m_savedPath;
};

// A progress bar and the line of words beside it as the poller thread sees them: each update is
// posted to their thread, and once the window lets go of them (detach) updates are dropped.
class ProgressLink {
public:
    ProgressLink(QProgressBar* bar, QLabel* state);
    void post(int maximum, int position);  // any thread; the position is kept within 0..maximum
    void postState(const QString& text);   // any thread
    void detach();                          // the bar's thread, before the bar goes

private:
    std::mutex m_mutex;
    QProgressBar* m_bar;
    QLabel* m_state;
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
// into a part file of its own ("<Savepath>.part", or "小雨 (2).mp3.part" when that is taken by a
// download of the same title) and moves it to Savepath only after a complete transfer that is not
// a web page; a file already there is never replaced: the song becomes "小雨 (2).mp3", as
// browsers do. A failed attempt is repeated after a growing pause, up to the policy's number of
// attempts, except where repeating cannot help (a full disk, a folder that cannot be written, a
// web page). After the last failure nothing of the song is left in the folder.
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
    TransferFailure reservePartFile(std::string& partPath) const;
    TransferFailure attempt(const std::string& partPath) const;
    TransferFailure moveIntoPlace(const std::string& partPath) const;

    Request m_request;
    std::shared_ptr<TransferOutcome> m_outcome;
    TransferControl::Running m_running;
    RetryPolicy m_policy;
};

// Progress poller: waits for the transfer's part file, then shows its size on the bar (maximum
// 3000000) every 100 ms until the transfer ends; the bar ends full after a success, empty after a
// failure, and the words beside it say which.
class TProcess {
public:
    static constexpr int kBarMaximum = 3000000;

    static void Create(std::shared_ptr<TransferOutcome> outcome, std::shared_ptr<ProgressLink> bar,
                       std::shared_ptr<TransferControl> control);

    void Execute();

private:
    TProcess(std::shared_ptr<TransferOutcome> outcome, std::shared_ptr<ProgressLink> bar,
             TransferControl::Running running);

    std::shared_ptr<TransferOutcome> m_outcome;
    std::shared_ptr<ProgressLink> m_bar;
    TransferControl::Running m_running;
};

}  // namespace download

// Watches beside the now-playing monitor whether the service page still keeps its contract: when
// the elements the window reads stay missing for a while after a load, the page is called
// unreadable; as soon as they are all there again, it is readable again.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace page {
class PageHost;
}

namespace player {

class ContractWatch : public QObject {
    Q_OBJECT
public:
    struct Options {
        // One batched read of the contract's elements this often.
        int checkEveryMs = 5000;
        // Missing this long (counted from the load or from the first check that missed them,
        // whichever is later) makes the page unreadable.
        int missingForMs = 30000;
    };

    // `run` runs a handler under the window's one-at-a-time policy (the check calls the page).
    ContractWatch(page::PageHost& wbParse, std::function<void(std::function<void()>)> run, Options options);

    void setOptions(Options options);
    bool unreadable() const { return m_unreadable; }

    // A new document: its elements get their full time to appear.
    void pageLoaded();
    // While the song stands still (paused) nothing on the page is expected to change and nothing
    // read from it is shown anew: no check runs, so a paused program does not wake for them. Checks
    // start again one period after the song moves on.
    void setResting(bool resting);
    // One check now (the timer's tick does the same).
    void check();

Q_SIGNALS:
    void unreadableChanged(bool unreadable);

private:
    void setUnreadable(bool unreadable);

    page::PageHost& m_wbParse;
    std::function<void(std::function<void()>)> m_run;
    Options m_options;
    QTimer m_timer;
    // Since the contract was first seen missing after the last load; invalid while it is kept.
    QElapsedTimer m_missingSince;
    bool m_unreadable = false;
    bool m_resting = false;
};

}  // namespace player

// Runs the program's event handlers one at a time around synchronous page calls, under the
// application's error policy: an error ends the handler that raised it, silently.
#pragma once

#include <QObject>

#include <deque>
#include <functional>

namespace page {

class HandlerGate : public QObject {
    Q_OBJECT
public:
    explicit HandlerGate(QObject* parent = nullptr);
    ~HandlerGate() override;

    // Runs the handler at once, unless a page call is waiting for its answer (or handlers deferred
    // earlier are still queued): then it is queued and runs, in arrival order, from the event loop
    // once the outermost page call has returned. Any exception escaping the handler ends it; nothing
    // is shown. Setting LUMBRA_DEBUG_HANDLERS prints the error on stderr.
    // Handlers given the same non-null `mergeKey` (the ticks of one timer) are deferred only once:
    // while one waits in the queue, a further one with that key is dropped, so a slow page cannot
    // make the queue grow faster than it drains.
    void run(std::function<void()> handler, const void* mergeKey = nullptr);

    // Wraps a handler so that every call of the result goes through run().
    std::function<void()> bind(std::function<void()> handler);

    bool pageCallInProgress() const { return m_pageCallDepth > 0; }
    std::size_t queued() const { return m_queue.size(); }

    // Marks a page call for its lifetime; page calls nest.
    class PageCall {
    public:
        explicit PageCall(HandlerGate* gate);
        ~PageCall();
        PageCall(const PageCall&) = delete;
        PageCall& operator=(const PageCall&) = delete;

    private:
        HandlerGate* m_gate;
    };

private:
    void runGuarded(const std::function<void()>& handler);
    void scheduleDrain();
    void drain();

    struct Deferred {
        std::function<void()> handler;
        const void* mergeKey = nullptr;
    };

    int m_pageCallDepth = 0;
    bool m_drainScheduled = false;
    std::deque<Deferred> m_queue;
};

}  // namespace page

/*
 * Runs handlers at once unless a page call is open or earlier ones still wait; those handlers
 * queue and run later from the event loop. PageCall objects count the nesting depth, and the
 * outermost one to end posts a drain if work is queued. Handler exceptions are swallowed.
 */
#include "handler_gate.h"

#include <QMetaObject>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace page {

namespace {

bool debugHandlers()
{
    // Read only once, so changing the environment later has no effect.
    static const bool on = std::getenv("LUMBRA_DEBUG_HANDLERS") != nullptr;
    return on;
}

void debugPrint(const char* what)
{
    if (debugHandlers())
        std::fprintf(stderr, "lumbra: handler ended by an error: %s\n", what);
}

}  // namespace

HandlerGate::HandlerGate(QObject* parent) : QObject(parent) {}

HandlerGate::~HandlerGate() = default;

void HandlerGate::run(std::function<void()> handler, const void* mergeKey)
{
    if (!handler)
        return;
    // Handlers deferred earlier keep their turn, so a new one queues behind them.
    if (m_pageCallDepth > 0 || !m_queue.empty()) {
        // If a handler with this key is already queued, the new one is dropped rather than queued,
        // so at most one deferred handler per key waits.
        const bool merged = mergeKey && std::ranges::any_of(m_queue, [mergeKey](const Deferred& d) {
                                return d.mergeKey == mergeKey;
                            });
        if (!merged)
            m_queue.push_back(Deferred{std::move(handler), mergeKey});
        // With no page call open, no PageCall destructor is pending to post a drain, so one is
        // posted here; the flag keeps it to a single drain.
        if (m_pageCallDepth == 0)
            scheduleDrain();
        return;
    }
    runGuarded(handler);
}

std::function<void()> HandlerGate::bind(std::function<void()> handler)
{
    return [this, handler = std::move(handler)] { run(handler); };
}

void HandlerGate::runGuarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& e) {
        debugPrint(e.what());
    } catch (...) {
        debugPrint("unknown error");
    }
}

void HandlerGate::scheduleDrain()
{
    if (m_drainScheduled)
        return;
    m_drainScheduled = true;
    // From the event loop: the handler whose page call just returned finishes first.
    QMetaObject::invokeMethod(this, &HandlerGate::drain, Qt::QueuedConnection);
}

void HandlerGate::drain()
{
    // Cleared first, so that a handler which queues more work during the loop can post another
    // drain.
    m_drainScheduled = false;
    while (!m_queue.empty() && m_pageCallDepth == 0) {
        const std::function<void()> handler = std::move(m_queue.front().handler);
        m_queue.pop_front();
        runGuarded(handler);
    }
}

HandlerGate::PageCall::PageCall(HandlerGate* gate) : m_gate(gate)
{
    if (m_gate)
        ++m_gate->m_pageCallDepth;
}

HandlerGate::PageCall::~PageCall()
{
    if (!m_gate)
        return;
    if (--m_gate->m_pageCallDepth == 0 && !m_gate->m_queue.empty())
        m_gate->scheduleDrain();
}

}  // namespace page

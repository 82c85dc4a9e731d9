// One handler at a time: handlers that arrive while a page call waits run afterwards, in order,
// and an error ends only the handler that raised it.
#include "page_fixture.h"

#include <QTimer>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace page::test {
namespace {

TEST(HandlerGate, RunsAtOnceSwallowsErrorsAndDefersDuringPageCallsInOrder)
{
    HandlerGate gate;
    QStringList log;
    gate.run([&] { log << u"now"_s; });
    gate.run([&] { throw std::runtime_error("ends this handler only"); });
    gate.run([&] { throw 42; });
    EXPECT_EQ(log, QStringList{u"now"_s});
    {
        const HandlerGate::PageCall outer(&gate);
        {
            const HandlerGate::PageCall inner(&gate);
            gate.run([&] { log << u"first"_s; });
        }
        gate.run([&] {
            log << u"second"_s;
            throw PageError("gone");
        });
        gate.bind([&] { log << u"third"_s; })();
        EXPECT_EQ(log, QStringList{u"now"_s});
    }
    // A handler arriving before the queue has drained waits its turn too.
    gate.run([&] { log << u"fourth"_s; });
    EXPECT_EQ(log, QStringList{u"now"_s});
    ASSERT_TRUE(waitUntil([&] { return gate.queued() == 0; }));
    EXPECT_EQ(log, (QStringList{u"now"_s, u"first"_s, u"second"_s, u"third"_s, u"fourth"_s}));
}

TEST(HandlerGate, DeferredTicksOfOneTimerWaitOnlyOnce)
{
    HandlerGate gate;
    const int lyricTimer = 0;
    const int documentTimer = 0;
    QStringList log;
    {
        const HandlerGate::PageCall waiting(&gate);
        for (int i = 0; i < 5; ++i) {
            gate.run([&] { log << u"lyric"_s; }, &lyricTimer);
            gate.run([&] { log << u"click"_s; });
            gate.run([&] { log << u"document"_s; }, &documentTimer);
        }
        EXPECT_EQ(gate.queued(), 7u) << "one tick per timer, every click";
    }
    ASSERT_TRUE(waitUntil([&] { return gate.queued() == 0; }));
    EXPECT_EQ(log, (QStringList{u"lyric"_s, u"click"_s, u"document"_s, u"click"_s, u"click"_s, u"click"_s,
                                u"click"_s}));
    // Once the merged tick has run, the next one is deferred again.
    {
        const HandlerGate::PageCall waiting(&gate);
        gate.run([&] { log << u"lyric"_s; }, &lyricTimer);
        EXPECT_EQ(gate.queued(), 1u);
    }
    ASSERT_TRUE(waitUntil([&] { return gate.queued() == 0; }));
    EXPECT_EQ(log.count(u"lyric"_s), 2);
}

using HandlerGateOnPage = PageFixture;

TEST_F(HandlerGateOnPage, TimerTicksAndTitleChangesWaitWhileThePageIsSlow)
{
    open(u"slow.html"_s, u"<title>before</title><p id=a>slow</p>"_s);
    bool inCall = false;
    bool titleDuringCall = false;
    QStringList ran;
    bool overlapped = false;
    const auto handler = [&](const QString& name) {
        return [&, name] {
            if (inCall || m_gate->pageCallInProgress())
                overlapped = true;
            ran << name;
            // A deferred handler may itself call the page.
            ran << textOf(u"a"_s);
        };
    };
    QTimer tick;
    tick.setInterval(100);
    QObject::connect(&tick, &QTimer::timeout, m_gate.get(), [&] { m_gate->run(handler(u"tick"_s)); });
    QObject::connect(m_host.get(), &PageHost::titleChanged, m_gate.get(), [&](const QString& title) {
        if (inCall)
            titleDuringCall = true;
        m_gate->run(handler(title));
    });

    ASSERT_EQ(m_gate->queued(), 0u);
    ASSERT_FALSE(m_gate->pageCallInProgress());
    ran.clear();
    m_gate->run([&] {
        inCall = true;
        // The page sets a new title and then keeps its thread busy for 1.5 s; the host's
        // request queues behind that script.
        runInPage(u"document.title = 'during'; { const end = Date.now() + 1500; while (Date.now() < end) {} }"_s);
        tick.start();
        EXPECT_EQ(textOf(u"a"_s), u"slow"_s);
        inCall = false;
        tick.stop();
    });
    EXPECT_TRUE(ran.isEmpty()) << "nothing ran while the page call waited";
    EXPECT_GT(m_gate->queued(), 0u);
    ASSERT_TRUE(waitUntil([&] { return m_gate->queued() == 0 && ran.contains(u"during"_s); }));
    EXPECT_FALSE(overlapped);
    EXPECT_TRUE(ran.contains(u"tick"_s));
    EXPECT_TRUE(titleDuringCall) << "the title arrived only after the call; deferral of it was not exercised";
}

}  // namespace
}  // namespace page::test

// The watch over the page's contract asks the page on its timer, and not at all while the song
// stands still.
#include "tests/player/player_fixture.h"

#include "player/contract_watch.h"

namespace player_test {
namespace {

using ContractWatchTest = NowPlayingFixture;

TEST_F(ContractWatchTest, ChecksOnItsTimerAndRestsWhileTheSongStandsStill)
{
    open(PlayerPage{});
    player::ContractWatch watch(*m_host, [](const std::function<void()>& check) { check(); }, {100, 60000});
    const auto asksWithin = [&](int ms) {
        const std::uint64_t calls = m_host->pageCalls();
        waitUntil([&] { return m_host->pageCalls() > calls; }, ms);
        return m_host->pageCalls() > calls;
    };
    EXPECT_TRUE(asksWithin(5000));

    watch.setResting(true);
    // Six periods: only time can show that nothing came.
    EXPECT_FALSE(asksWithin(600)) << "a resting watch asked the page";
    watch.setOptions({100, 60000});
    EXPECT_FALSE(asksWithin(300)) << "new options woke a resting watch";

    watch.setResting(false);
    EXPECT_TRUE(asksWithin(5000));
    EXPECT_FALSE(watch.unreadable());
}

}  // namespace
}  // namespace player_test

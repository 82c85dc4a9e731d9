// Report threads: the creator never waits, failures end quietly without a retry, and many reports
// leave neither threads nor memory behind.
#include "report/report_threads.h"

#include "tests/net/raw_server.h"
#include "tests/report/report_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

using report_testing::ReportFixture;
using testing_net::RawServer;

namespace {

std::size_t threadCount()
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// A line of /proc/self/status such as "VmRSS:" or "VmSize:", in KiB.
long statusKiB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(key))
            return std::stol(line.substr(key.size()));
    }
    return 0;
}

// Threads end a moment after they signal the end of their work; wait for the count to settle.
bool threadsSettleTo(std::size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (threadCount() > count) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

TEST(ReportThreads, FailingServersEndTheReportQuietlyWithoutRetry)
{
    ReportFixture fixture;
    fixture.addUsualInterfaces();
    RawServer redirecting([](const std::string&) { return RawServer::response(302, "", "Location: /again\r\n"); });
    RawServer failing([](const std::string&) { return RawServer::response(500, "oops"); });
    const std::string refused = "http://127.0.0.1:" + std::to_string(testing_net::refusingPort());

    for (const std::string& base : {redirecting.url(""), failing.url(""), refused}) {
        auto sources = fixture.sources(base);
        report::TSendLSStatus::Create("t", "s", "1", sources);
        report::TSendTJMessage::Create(sources);
        report::TSendSuggest::Create("m", "c", sources);
    }
    ASSERT_TRUE(report::waitForReports(std::chrono::seconds(120)));
    EXPECT_EQ(redirecting.requests().size(), 3u);
    EXPECT_EQ(failing.requests().size(), 3u);
}

TEST(ReportThreads, SilentServerHoldsOnlyTheReportUntilItsTimeLimit)
{
    ReportFixture fixture;
    RawServer silent([](const std::string&) { return std::nullopt; });
    auto sources = fixture.sources(silent.url(""));
    sources.limits = {5'000, 5'000};
    const std::size_t before = report::liveReports();
    report::TSendLSStatus::Create("t", "s", "1", sources);
    // The creator is already here, while the report still waits for an answer that never comes.
    ASSERT_TRUE(silent.waitForRequests(1));
    EXPECT_EQ(report::liveReports(), before + 1);
    EXPECT_TRUE(report::waitForReports(std::chrono::seconds(120)));
    EXPECT_EQ(silent.requests().size(), 1u);
}

TEST(ReportThreads, ManyReportsLeaveNoThreadsAndNoMemoryBehind)
{
    ReportFixture fixture;
    fixture.addUsualInterfaces();
    RawServer server([](const std::string&) { return RawServer::response(200, "ok"); });
    const auto sources = fixture.sources(server.url(""));
    const std::size_t threadsBefore = threadCount();

    auto burst = [&](int reports) {
        for (int i = 0; i < reports; ++i)
            report::TSendLSStatus::Create("song " + std::to_string(i), "singer", "1", sources);
        ASSERT_TRUE(report::waitForReports(std::chrono::seconds(240)));
        ASSERT_TRUE(threadsSettleTo(threadsBefore)) << threadCount() << " threads, " << threadsBefore << " before";
    };
    // The first burst lets the allocator and libcurl reach their working size.
    burst(1000);
    const long resident = statusKiB("VmRSS:");
    const long mapped = statusKiB("VmSize:");
    burst(1000);
    EXPECT_TRUE(server.waitForRequests(2000));
    EXPECT_EQ(server.requests().size(), 2000u);
    // A thread stack left behind maps 8 MiB, a transfer handle tens of KiB: a thousand of either shows.
    EXPECT_LT(statusKiB("VmRSS:") - resident, 32 * 1024) << "resident memory grew from " << resident << " KiB";
    EXPECT_LT(statusKiB("VmSize:") - mapped, 256 * 1024) << "mapped memory grew from " << mapped << " KiB";
}

}  // namespace

#include "report/report_threads.h"

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace report {
namespace {

// A plain atomic: trivially destroyed, so threads still ending while the process exits stay safe.
std::atomic<std::size_t> g_liveReports{0};

// Runs the report on a detached thread that owns it; the report is freed when its run step ends.
template <typename Report>
void startDetached(std::unique_ptr<Report> report)
{
    ++g_liveReports;
    try {
        std::thread([owned = std::move(report)]() mutable {
            try {
                owned->Execute();
            } catch (...) {
                // A report never lets an error out of its thread.
            }
            // Released before it counts as ended, so a waiter never outlives what the report holds.
            owned.reset();
            --g_liveReports;
        }).detach();
    } catch (...) {
        // No thread to be had: the report is lost, as any other failed report.
        --g_liveReports;
    }
}

}  // namespace

TSendLSStatus::TSendLSStatus(std::string sname, std::string ssinger, std::string status, ReportSources sources)
    : m_SN(std::move(sname)), m_SS(std::move(ssinger)), m_ST(std::move(status)), m_sources(std::move(sources))
{
}

void TSendLSStatus::Create(std::string sname, std::string ssinger, std::string status, ReportSources sources)
{
    startDetached(
        std::make_unique<TSendLSStatus>(std::move(sname), std::move(ssinger), std::move(status), std::move(sources)));
}

void TSendLSStatus::Execute() const
{
    SendPlayStatus("0", m_SN, m_SS, m_ST, m_sources);
}

TSendTJMessage::TSendTJMessage(ReportSources sources) : m_sources(std::move(sources)) {}

void TSendTJMessage::Create(ReportSources sources)
{
    startDetached(std::make_unique<TSendTJMessage>(std::move(sources)));
}

void TSendTJMessage::Execute() const
{
    SendUsageStats(m_sources);
}

TSendSuggest::TSendSuggest(std::string mail_, std::string suggest_, ReportSources sources)
    : mail(std::move(mail_)), suggest(std::move(suggest_)), m_sources(std::move(sources))
{
}

void TSendSuggest::Create(std::string mail, std::string suggest, ReportSources sources)
{
    startDetached(std::make_unique<TSendSuggest>(std::move(mail), std::move(suggest), std::move(sources)));
}

void TSendSuggest::Execute() const
{
    SendFeedback(mail, suggest, m_sources);
}

std::size_t liveReports()
{
    return g_liveReports.load();
}

bool waitForReports(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (g_liveReports.load() != 0) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace report

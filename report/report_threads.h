// The report threads: each copies its inputs, starts at once on a thread of its own that owns them,
// and is released when it ends. Their creator keeps no reference and never waits.
#pragma once

#include "report/reports.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace report {

// Create() is the way to start one; an object made directly only runs when Execute() is called.

// Play status of one song ("1" it began, "2" it ended).
class TSendLSStatus {
public:
    static void Create(std::string sname, std::string ssinger, std::string status,
                       ReportSources sources = defaultReportSources());
    TSendLSStatus(std::string sname, std::string ssinger, std::string status, ReportSources sources);
    // The run step: one play-status report.
    void Execute() const;

private:
    std::string m_SN;
    std::string m_SS;
    std::string m_ST;
    ReportSources m_sources;
};

// The usage statistics report, once per start.
class TSendTJMessage {
public:
    static void Create(ReportSources sources = defaultReportSources());
    explicit TSendTJMessage(ReportSources sources);
    void Execute() const;

private:
    ReportSources m_sources;
};

// One confirmed feedback form.
class TSendSuggest {
public:
    static void Create(std::string mail, std::string suggest, ReportSources sources = defaultReportSources());
    TSendSuggest(std::string mail, std::string suggest, ReportSources sources);
    void Execute() const;

private:
    std::string mail;
    std::string suggest;
    ReportSources m_sources;
};

// Report threads started and not yet ended.
std::size_t liveReports();

// For tests and for an orderly end: waits until no report thread runs, or the limit passes.
// The user interface never calls it.
bool waitForReports(std::chrono::milliseconds limit);

}  // namespace report

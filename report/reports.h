// The three reports to the maker's servers: play status, usage statistics and feedback. Each builds
// its form and posts it once; whatever fails is dropped, since nothing depends on a report arriving.
#pragma once

#include "report/report_form.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace platform {
class Registry;
}

namespace report {

// Where a report takes its inputs from. The program uses defaultReportSources(); tests give their own
// interface folder, executable, registry and endpoints.
struct ReportSources {
    std::filesystem::path interfacesFolder = "/sys/class/net";
    std::filesystem::path executable;             // empty: the running executable
    std::shared_ptr<platform::Registry> registry;  // null: the user's hive, opened for the one report
    std::string playStatusUrl;
    std::string statisticsUrl;
    std::string feedbackUrl;
    NetworkLimits limits;
};

// The real machine's inputs and the maker's endpoints as the environment names them.
ReportSources defaultReportSources();

// Fields mac, uid, song_name, singer, status.
void SendPlayStatus(std::string_view uid, std::string_view songName, std::string_view singer,
                    std::string_view status, const ReportSources& sources = defaultReportSources());

// Fields mac, uid (the installation's "AppUID", or "1" when the settings key is missing), c, v, code.
void SendUsageStats(const ReportSources& sources = defaultReportSources());

// The site's anonymous comment form with the contact and the comment.
void SendFeedback(std::string_view mail, std::string_view comment,
                  const ReportSources& sources = defaultReportSources());

// The forms themselves, for the reports above and for tests.
ReportForm playStatusForm(std::string_view mac, std::string_view uid, std::string_view songName,
                          std::string_view singer, std::string_view status);
ReportForm feedbackForm(std::string_view mail, std::string_view comment);

}  // namespace report

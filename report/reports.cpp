/*
 * Builds and sends the three reports from a ReportSources value, so the same code runs against the
 * real machine or against test folders, a test registry and test endpoints. Each sender catches
 * everything and ignores postReportForm's result. Before it computes its code field, the
 * statistics report reads the installation id from the registry and the file version of the
 * executable.
 */
#include "report/reports.h"

#include "platform/registry.h"
#include "platform/system.h"
#include "report/endpoints.h"
#include "report/stats_code.h"

namespace report {
namespace {

std::string adapterAddress(const ReportSources& sources)
{
    return platform::AdapterAddress(0, sources.interfacesFolder);
}

std::shared_ptr<platform::Registry> registryOf(const ReportSources& sources)
{
    if (sources.registry)
        return sources.registry;
    // Without a registry in the sources, a fresh hive registry is opened from the default
    // locations on each call.
    return platform::makeHiveRegistry(platform::defaultRegistryLocations());
}

}  // namespace

ReportSources defaultReportSources()
{
    ReportSources sources;
    // Only the endpoints are filled in; the interface folder, executable, registry and limits keep
    // the struct's defaults.
    sources.playStatusUrl = playStatusUrl();
    sources.statisticsUrl = statisticsUrl();
    sources.feedbackUrl = feedbackUrl();
    return sources;
}

ReportForm playStatusForm(std::string_view mac, std::string_view uid, std::string_view songName,
                          std::string_view singer, std::string_view status)
{
    ReportForm form;
    form.add("mac", std::string(mac));
    form.add("uid", std::string(uid));
    form.add("song_name", std::string(songName));
    form.add("singer", std::string(singer));
    form.add("status", std::string(status));
    return form;
}

ReportForm feedbackForm(std::string_view mail, std::string_view comment)
{
    ReportForm form;
    form.add("submit", "发表评论");
    form.add("comment_post_ID", "84");
    form.add("author", "匿名乐迷");
    form.add("email", std::string(mail));
    form.add("comment", std::string(comment));
    return form;
}

void SendPlayStatus(std::string_view uid, std::string_view songName, std::string_view singer,
                    std::string_view status, const ReportSources& sources)
{
    try {
        // The adapter address is looked up inside the try, so a failure there drops the report as
        // well.
        const ReportForm form = playStatusForm(adapterAddress(sources), uid, songName, singer, status);
        postReportForm(sources.playStatusUrl, form, sources.limits);
    } catch (...) {
        // A lost report changes nothing for the user.
    }
}

void SendUsageStats(const ReportSources& sources)
{
    try {
        const auto stored = registryOf(sources)->ReadValueAsTypedText(platform::RootKey::CurrentUser,
                                                                      "Software\\Lumbra", "AppUID");
        const std::string uid = stored ? *stored : "1";
        const std::filesystem::path executable =
            sources.executable.empty() ? platform::ExecutablePath() : sources.executable;

        ReportForm form;
        form.add("mac", adapterAddress(sources));
        form.add("uid", uid);
        form.add("c", "1");
        form.add("v", platform::FileVersionText(executable));
        // The code is computed from values read back through value(), so a field dropped for being
        // empty contributes an empty string.
        form.add("code", StatsCode(form.value("mac"), form.value("v"), form.value("uid")));
        postReportForm(sources.statisticsUrl, form, sources.limits);
    } catch (...) {
        // A lost report changes nothing for the user.
    }
}

void SendFeedback(std::string_view mail, std::string_view comment, const ReportSources& sources)
{
    try {
        postReportForm(sources.feedbackUrl, feedbackForm(mail, comment), sources.limits);
    } catch (...) {
        // A lost report changes nothing for the user.
    }
}

}  // namespace report

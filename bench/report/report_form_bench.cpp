// How long the report request form takes to encode its values and build the bodies it posts. A report
// is built on its own thread once per song change, so these figures bound the work a song change adds.
#include <benchmark/benchmark.h>

#include <string>

#include "report/report_form.h"
#include "report/reports.h"
#include "report/stats_code.h"

namespace {

// Typical inputs: an ASCII title, a Chinese title with a Latin artist, and a long comment-sized
// text that mixes scripts, separators and the characters the server wants escaped.
const std::string kAsciiTitle = "Midnight Train to Nowhere (Live)";
const std::string kChineseTitle = "月亮代表我的心 - 邓丽君 & Friends";
const std::string kMixedLong = [] {
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "第" + std::to_string(i) + "行 lyrics <b>#tag</b> 100% [live] a=b&c+d ☆ ";
    return text;
}();

void BM_EncodeFormValue(benchmark::State& state, const std::string& text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(report::encodeFormValue(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK_CAPTURE(BM_EncodeFormValue, ascii_title, kAsciiTitle);
BENCHMARK_CAPTURE(BM_EncodeFormValue, chinese_title, kChineseTitle);
BENCHMARK_CAPTURE(BM_EncodeFormValue, mixed_2k, kMixedLong);

// The play-status form as a song change sends it twice (the old song ended, the new one began).
void BM_PlayStatusBody(benchmark::State& state)
{
    for (auto _ : state) {
        const auto form = report::playStatusForm("00-1A-2B-3C-4D-5E", "7F3C9A10", kChineseTitle, "邓丽君", "1");
        benchmark::DoNotOptimize(form.body());
    }
}
BENCHMARK(BM_PlayStatusBody);

// The statistics form, check code included, as it is built once per start.
void BM_StatisticsBody(benchmark::State& state)
{
    for (auto _ : state) {
        report::ReportForm form;
        form.add("mac", "00-1A-2B-3C-4D-5E");
        form.add("uid", "7F3C9A10");
        form.add("c", "1");
        form.add("v", "5.1.1.159");
        form.add("code", report::StatsCode(form.value("mac"), form.value("v"), form.value("uid")));
        benchmark::DoNotOptimize(form.body());
    }
}
BENCHMARK(BM_StatisticsBody);

// The feedback form with a long comment: the largest body any report posts.
void BM_FeedbackBody(benchmark::State& state)
{
    for (auto _ : state) {
        const auto form = report::feedbackForm("listener@example.invalid", kMixedLong);
        benchmark::DoNotOptimize(form.body());
    }
}
BENCHMARK(BM_FeedbackBody);

}  // namespace

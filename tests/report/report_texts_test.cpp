// The check code, the feedback texts, the share addresses and the maker's server addresses.
#include "report/endpoints.h"
#include "report/feedback.h"
#include "report/reports.h"
#include "report/share_links.h"
#include "report/stats_code.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace {

// md5Hex gives upper-case hex digits, and StatsCode of the adapter text, version and status is
// pinned to a fixed digest.
TEST(StatsCode, MatchesTheServersDigests)
{
    EXPECT_EQ(report::md5Hex("00E04C6812AB"), "CFF7F848664B3402421DBAA18175EC29");
    EXPECT_EQ(report::md5Hex("5.1.1.159"), "944B6B15CD788A2CABBE2E4D71E42D3D");
    EXPECT_EQ(report::StatsCode("00E04C6812AB", "5.1.1.159", "1"), "4F495F3A1BFBB9892E086A4259EF2017");
    EXPECT_EQ(report::md5Hex(""), "D41D8CD98F00B204E9800998ECF8427E");
    // Every character outside ASCII counts as one "?", whatever its UTF-8 length.
    EXPECT_EQ(report::md5Hex("a小😀"), report::md5Hex("a??"));
}

// Carriage returns, line feeds and NULs are removed without a space in their place; tabs and
// non-ASCII text pass through.
TEST(Feedback, LineBreaksAndNulsAreDroppedWithoutReplacement)
{
    EXPECT_EQ(report::StripLineBreaks("abc\r\ndef\r\n"), "abcdef");
    EXPECT_EQ(report::StripLineBreaks(std::string("a\0b\nc\rd", 7)), "abcd");
    EXPECT_EQ(report::StripLineBreaks("联系 me\t"), "联系 me\t");
}

// Across 3000 draws each of the three indexes expects about 1000; anything outside 800 to 1200
// fails, and an index past 2 throws from at().
TEST(Feedback, SuggestionIsPickedUniformly)
{
    std::array<int, 3> seen{};
    for (int i = 0; i < 3000; ++i)
        ++seen.at(report::randomSuggestionIndex());
    for (int count : seen) {
        EXPECT_GT(count, 800);
        EXPECT_LT(count, 1200);
    }
}

TEST(ShareLinks, EachNetworkGetsItsOwnIdAndTheSameQuery)
{
    // Both hosts are set for this test so the addresses are built from them, and both are unset
    // again at the end.
    setenv("LUMBRA_SHARE_HOST", "share.example.invalid", 1);
    setenv("LUMBRA_WEB_HOST", "www.example.invalid", 1);
    const std::pair<report::ShareNetwork, std::string> buttons[] = {
        {report::ShareNetwork::QQ, "cqq"},           {report::ShareNetwork::Qzone, "qzone"},
        {report::ShareNetwork::Renren, "renren"},    {report::ShareNetwork::SinaWeibo, "tsina"},
        {report::ShareNetwork::TencentWeibo, "tqq"},
    };
    const std::string rest =
        "&url=http://www.example.invalid/lumbra5.html"
        "&title=听音乐可以更加简单，甚至可能很有趣。鹿鸣V5电台版发布了，很不错哦，你也下载试试吧o(∩_∩)o~~~~"
        "&uid=2013051&pic=http://www.example.invalid/images/lumbra5_share.png";
    for (const auto& [network, id] : buttons) {
        SCOPED_TRACE(id);
        const std::string address = report::shareAddress(network);
        EXPECT_EQ(address, "http://share.example.invalid/send/?webid=" + id + rest);
        EXPECT_EQ(report::webAddressToOpen(address), address);
    }
    unsetenv("LUMBRA_SHARE_HOST");
    unsetenv("LUMBRA_WEB_HOST");
}

TEST(ShareLinks, HttpPrefixOnlyWhenNoHttpAddressIsInside)
{
    const std::pair<std::string, std::string> cases[] = {
        {"www.lumbra.invalid", "http://www.lumbra.invalid"},
        {"https://secure.invalid/", "https://secure.invalid/"},
        {"HTTP://upper.invalid", "HTTP://upper.invalid"},
        {"www.invalid/a://b", "http://www.invalid/a://b"},
        {"x.invalid/?u=http://y", "x.invalid/?u=http://y"},
        {"http://a.invalid", "http://a.invalid"},
    };
    for (const auto& [given, opened] : cases) {
        SCOPED_TRACE(given);
        EXPECT_EQ(report::webAddressToOpen(given), opened);
    }
}

// The addresses the program itself reports to and starts the agent with; every wire test supplies
// its own server, so these are pinned here.
TEST(Endpoints, ProductionAddresses)
{
    const auto restore = [](const char* name, const char* value) {
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    // getenv's pointer may not survive a later setenv, so each value is copied into a string
    // before the cases change the environment.
    const char* webBefore = std::getenv("LUMBRA_WEB_HOST");
    const std::string webSaved = webBefore ? webBefore : "";
    const char* statsBefore = std::getenv("LUMBRA_STATS_HOST");
    const std::string statsSaved = statsBefore ? statsBefore : "";

    struct Case {
        const char* web;    // LUMBRA_WEB_HOST, or unset
        const char* stats;  // LUMBRA_STATS_HOST, or unset
        const char* playStatus;
        const char* statistics;
        const char* feedback;
        const char* updateScript;
        const char* webSite;
    };
    // Unset and empty hosts both give the defaults; a stats host with no port gets :8180, one with
    // a port keeps it; the web host serves the play status, feedback and update script addresses,
    // and is also the site address, without a scheme.
    const Case cases[] = {
        {nullptr, nullptr, "http://www.lumbra.invalid/index.php/Player/index.html", "http://stats.lumbra.invalid:8180/",
         "http://www.lumbra.invalid/bbs/wp-comments-post.php", "http://www.lumbra.invalid/Lumbra5_auto_update.php",
         "www.lumbra.invalid"},
        {"", "", "http://www.lumbra.invalid/index.php/Player/index.html", "http://stats.lumbra.invalid:8180/",
         "http://www.lumbra.invalid/bbs/wp-comments-post.php", "http://www.lumbra.invalid/Lumbra5_auto_update.php",
         "www.lumbra.invalid"},
        {"127.0.0.1:8080", "127.0.0.1", "http://127.0.0.1:8080/index.php/Player/index.html", "http://127.0.0.1:8180/",
         "http://127.0.0.1:8080/bbs/wp-comments-post.php", "http://127.0.0.1:8080/Lumbra5_auto_update.php",
         "127.0.0.1:8080"},
        {"example.invalid", "stats.example.invalid:9000", "http://example.invalid/index.php/Player/index.html",
         "http://stats.example.invalid:9000/", "http://example.invalid/bbs/wp-comments-post.php",
         "http://example.invalid/Lumbra5_auto_update.php", "example.invalid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.web ? c.web : "(unset)") + " " + (c.stats ? c.stats : "(unset)"));
        restore("LUMBRA_WEB_HOST", c.web);
        restore("LUMBRA_STATS_HOST", c.stats);
        const report::ReportSources sources = report::defaultReportSources();
        EXPECT_EQ(sources.playStatusUrl, c.playStatus);
        EXPECT_EQ(sources.statisticsUrl, c.statistics);
        EXPECT_EQ(sources.feedbackUrl, c.feedback);
        EXPECT_EQ(report::updateScriptUrl(), c.updateScript);
        EXPECT_EQ(report::webSiteAddress(), c.webSite);
    }
    // Puts back each variable as it was before the test, unsetting those that were not set.
    restore("LUMBRA_WEB_HOST", webBefore ? webSaved.c_str() : nullptr);
    restore("LUMBRA_STATS_HOST", statsBefore ? statsSaved.c_str() : nullptr);
}

}  // namespace

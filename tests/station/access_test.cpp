/*
 * Checks the station's secret address, first through makeAccessToken and pathCarriesToken alone,
 * then on a live Station fetched with curl as the account nobody. SetUp plants one tagged WAV with
 * a cover and lyrics, starts the station, and splits its url into origin and token. Each route is
 * fetched once with the token, then bare, with a changed or shortened token, and with the token as
 * a query parameter. The live test needs root, setpriv and curl; without them it is skipped, or
 * failed when CI is true.
 */
#include "tests/station/fixtures.h"
#include "station/access_token.h"
#include "station/station.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace station;
using namespace station_test;

namespace {

TEST(StationAccessToken, IsFreshAndMatchesOnlyAsAWholeFolder)
{
    // A token is 32 lowercase hex characters, and eight more calls each give a value not seen
    // before.
    const std::string token = makeAccessToken();
    ASSERT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;
    std::set<std::string> seen{token};
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(seen.insert(makeAccessToken()).second);

    std::string wrong = token;
    // wrong differs from token only in its last character.
    wrong.back() = wrong.back() == '0' ? '1' : '0';
    struct Case {
        std::string path;
        bool carries;
    };
    // The token must be the whole first path segment after a single slash, followed by the end of
    // the path or a slash; longer, shorter or changed tokens, a doubled slash, a later position,
    // no leading slash and the empty path all fail.
    const std::vector<Case> cases = {
        {"/" + token, true},
        {"/" + token + "/", true},
        {"/" + token + "/api/library", true},
        {"/" + token + "x/api/library", false},
        {"/" + token.substr(0, 31) + "/api/library", false},
        {"/" + wrong + "/api/library", false},
        {"//" + token + "/", false},
        {"/api/library/" + token, false},
        {token + "/", false},
        {"/", false},
        {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(pathCarriesToken(c.path, token), c.carries);
    }
    // An empty token matches nothing, not even the path made of a single slash.
    EXPECT_FALSE(pathCarriesToken("/", ""));
}

struct Answer {
    int status = 0;
    std::string body;
};

// curl run as the account "nobody": another local user, who can reach 127.0.0.1 like anyone.
Answer fetchAsNobody(const std::string &url)
{
    // The url sits in single quotes inside a shell command; -w makes curl print a newline and the
    // HTTP status after the body.
    const std::string command = "setpriv --reuid=nobody --regid=nogroup --clear-groups curl -q -s --max-time 30 "
                                "-w '\\n%{http_code}' '" + url + "'";
    std::unique_ptr<FILE, int (*)(FILE *)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return {};
    std::string out;
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;)
        out.append(buffer, got);
    // Splits at the last newline: for "body\n404" the status is 404 and the body is "body"; a
    // failed popen or output without a newline gives status 0 and an empty body.
    const auto end = out.rfind('\n');
    if (end == std::string::npos)
        return {};
    return {std::atoi(out.c_str() + end + 1), out.substr(0, end)};
}

class StationAccess : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (geteuid() != 0 || std::system("command -v setpriv >/dev/null && command -v curl >/dev/null") != 0) {
            if (const char *ci = std::getenv("CI"); ci && std::string(ci) == "true")
                FAIL() << "asking as another account needs root, setpriv (util-linux) and curl";
            GTEST_SKIP() << "asking as another account needs root, setpriv and curl";
        }
        writeWav(music.path() / "Harbour" / "01.wav", 1.0, {"Quiet Harbour", "Lantern Keeper", "Tide Tables", jpegBytes(64)});
        writeText(music.path() / "Harbour" / "01.lrc", "[00:00.20]the harbour line");
        station = std::make_unique<Station>(StationOptions{music.path(), empty.path()});
        ASSERT_TRUE(station->isRunning());
        const std::string url = station->url();
        origin = url.substr(0, url.find('/', std::string_view("http://").size()));
        token = url.substr(origin.size() + 1, url.size() - origin.size() - 2);
        ASSERT_EQ(token.size(), 32u) << "the address carries the secret as its first folder";
    }

    TempDir music;
    TempDir empty;
    std::unique_ptr<Station> station;
    std::string origin;  // "http://127.0.0.1:<port>"
    std::string token;
};

TEST_F(StationAccess, AnotherAccountWithoutTheSecretGetsA404AndNoByteOfTheLibrary)
{
    std::string wrong = token;
    // wrong differs from token only in its first character.
    wrong.front() = wrong.front() == 'a' ? 'b' : 'a';
    struct Kind {
        std::string path;    // below the secret folder
        int status;          // with the secret
        std::string shows;   // what the answer with the secret holds
    };
    // With the token each route answers 200, or a 302 redirect for get/0, and its answer holds a
    // known piece of the planted song: a tag text, the lyrics line, the WAV header or the cover's
    // first bytes.
    const std::vector<Kind> kinds = {
        {"", 200, ">HARBOUR<"},  // the channel list
        {"player.js", 200, "api/library"},
        {"api/library", 200, "Quiet Harbour"},
        {"api/lyrics/0", 200, "the harbour line"},
        {"media/0", 200, "RIFF"},
        {"cover/0", 200, "\xff\xd8"},
        {"song/0?ch=0", 200, "Lantern Keeper"},
        {"song/0/download?ch=0", 200, "Tide Tables"},
        {"get/0", 302, ""},
        {"files/0/Quiet%20Harbour.wav", 200, "RIFF"},
    };
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.path);
        // The same account with the secret: the station answers it as the program's own page.
        const Answer granted = fetchAsNobody(origin + "/" + token + "/" + kind.path);
        EXPECT_EQ(granted.status, kind.status);
        EXPECT_NE(granted.body.find(kind.shows), std::string::npos);

        // The token as a query parameter is joined with ? or &, depending on whether the path
        // already has a query.
        const std::string query = kind.path.find('?') == std::string::npos ? "?" : "&";
        for (const std::string &url : {origin + "/" + kind.path,
                                       origin + "/" + wrong + "/" + kind.path,
                                       origin + "/" + token.substr(0, 31) + "/" + kind.path,
                                       origin + "/" + kind.path + query + "token=" + token}) {
            SCOPED_TRACE(url);
            const Answer refused = fetchAsNobody(url);
            // Every refused form must get a 404 with an empty body, not a redirect or any part of
            // the page.
            EXPECT_EQ(refused.status, 404);
            EXPECT_EQ(refused.body, "");
        }
    }
}

}  // namespace

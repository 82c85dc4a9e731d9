/*
 * Tests the station's HTTP server from a real client on the loopback port. SetUp writes two
 * one-second WAV songs into one channel folder: the first tagged with a JPEG cover, the second
 * with a lyric file holding word stamps and a same-time translation. It then starts a station on
 * it. Every request goes under base, the secret path from the station's URL, and the tests check
 * the page, the library and lyrics JSON, covers, the download redirect, the host check and byte
 * ranges. A separate test starts and stops stations over an empty music folder.
 */
#include "tests/station/channel_reader.h"
#include "tests/station/fixtures.h"
#include "station/station.h"

#include <QImage>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

using namespace station;
using namespace station_test;

namespace {

class StationServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        writeWav(music.path() / "Rock" / "01.wav", 1.0, {"Song One", "Artist", "Album", jpegBytes(64)});
        writeWav(music.path() / "Rock" / "02.wav", 1.0);
        // The title keeps ? and & as written. The first timed line has word stamps and a closing
        // stamp at 1.00, and the line after it at the same stamp becomes its translation.
        writeText(music.path() / "Rock" / "02.lrc",
                  "[ti:第二首 ?&]\n[00:00.50]<00:00.50>li<00:00.80>ne<00:01.00>\n[00:00.50]线\n[00:02.00]plain");
        // The second folder is empty, so only the music folder's songs are served.
        station = std::make_unique<Station>(StationOptions{music.path(), empty.path()});
        ASSERT_TRUE(station->isRunning());
        client = std::make_unique<httplib::Client>("127.0.0.1", station->port());
        client->set_read_timeout(30, 0);
        const std::string url = station->url();
        base = url.substr(url.find('/', std::string_view("http://").size()));
    }

    // A path of the station ("api/library"), under its secret folder.
    httplib::Result get(const std::string &path, httplib::Headers headers = {})
    {
        return client->Get((base + path).c_str(), headers);
    }

    std::string base;  // "/<secret>/"

    TempDir music;
    TempDir empty;
    std::unique_ptr<Station> station;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(StationServer, PageCarriesTheIdleTitleAndTheChannelList)
{
    // The URL is the loopback address, the station's port and the secret path, nothing else.
    EXPECT_EQ(station->url(), "http://127.0.0.1:" + std::to_string(station->port()) + base);
    auto res = get("");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_NE(res->body.find("<title>百度随心听</title>"), std::string::npos);
    for (const char *id : {"playerpanel-songname-wrapper", "playerpanel-albumname-wrapper", "playerpanel-artistname-wrapper",
                           "currentchannel-text", "playerpanel-timeinfo", "playerpanel-coverimg", "playerpanel-lyrics",
                           "channellist-bottom", "playerpanel-btnplay", "playerpanel-btnskip", "playerpanel-prev-song-img",
                           "playerpanel-songname"})
        EXPECT_NE(res->body.find(std::string("id=\"") + id + "\""), std::string::npos) << id;
    // Channel links are read only from the bottom channel list onward; the Rock folder becomes a
    // channel linked as rock.
    const auto groups = readChannelGroups(QString::fromStdString(res->body.substr(res->body.find("id=\"channellist-bottom\""))));
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.front().links, QStringList{QStringLiteral("rock")});

    for (const char *asset : {"player.js", "player.css", "favicon.svg"}) {
        auto a = get(asset);
        ASSERT_TRUE(a);
        EXPECT_EQ(a->status, 200) << asset;
    }
}

TEST_F(StationServer, LibraryAndLyricsAsJson)
{
    auto res = get("api/library");
    ASSERT_TRUE(res);
    const auto lib = nlohmann::json::parse(res->body);
    ASSERT_EQ(lib["channels"].size(), 1u);
    const auto &songs = lib["channels"][0]["songs"];
    ASSERT_EQ(songs.size(), 2u);
    EXPECT_EQ(songs[0]["title"], "Song One");
    EXPECT_EQ(songs[0]["page"], base + "song/0?ch=0");
    // Songs are listed by file order, so the second song is index 1 in both the list and the
    // lyrics path.
    EXPECT_EQ(songs[1]["title"], "第二首 ?&");  // titles keep every printable character
    EXPECT_NEAR(songs[0]["duration"].get<double>(), 1000.0, 50.0);

    // Word stamps come back as text pieces with their times, not byte offsets. Lines with no
    // words, end or translation are plain two-element arrays.
    auto lyrics = get("api/lyrics/1");
    ASSERT_TRUE(lyrics);
    // Word stamps as the pieces that make up the text, and a bilingual file's translation.
    EXPECT_EQ(nlohmann::json::parse(lyrics->body)["lines"],
              nlohmann::json::parse(R"([[500, "line", {"words": [[500, "li"], [800, "ne"]], "end": 1000, "translation": "线"}],
                                        [2000, "plain"]])"));
    // There are only two songs, so any higher index is 404.
    auto missing = get("api/lyrics/99");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

TEST_F(StationServer, CoversAnswerAPlainGetWithAPicture)
{
    // As the player's cover request asks: no compression, no redirect.
    const httplib::Headers headers = {{"Accept", "text/html, */*"}, {"Accept-Encoding", "identity"}};
    for (const char *path : {"cover/0", "cover/1"}) {
        SCOPED_TRACE(path);
        auto res = get(path, headers);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_FALSE(res->has_header("Content-Encoding"));
        QImage img;
        EXPECT_TRUE(img.loadFromData(reinterpret_cast<const uchar *>(res->body.data()), static_cast<int>(res->body.size())));
        EXPECT_FALSE(img.isNull());
    }
    EXPECT_EQ(get("cover/0", headers)->get_header_value("Content-Type"), "image/jpeg");
    // The first song carries its own JPEG; the second has none, so a PNG is drawn for it. Index 7
    // is past the two songs.
    EXPECT_EQ(get("cover/1", headers)->get_header_value("Content-Type"), "image/png");  // drawn for songs without one
    EXPECT_EQ(get("cover/7", headers)->status, 404);
}

TEST_F(StationServer, DownloadPageLeadsThroughARedirectToAnAttachment)
{
    // The song link with "/download" before its query.
    auto page = get("song/1/download?ch=0");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("href=\"" + base + "get/1\""), std::string::npos);
    EXPECT_NE(page->body.find("location.href"), std::string::npos);

    auto hop = get("get/1");
    ASSERT_TRUE(hop);
    EXPECT_EQ(hop->status, 302);
    const std::string location = hop->get_header_value("Location");
    // rfind(prefix, 0) == 0 is a prefix test: the redirect must lead under the secret path to
    // files/1/.
    EXPECT_EQ(location.rfind(base + "files/1/", 0), 0u) << location;

    auto file = client->Get(location);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->status, 200);
    EXPECT_EQ(file->get_header_value("Content-Type"), "audio/wav");
    // The file is sent as an attachment with its audio type and the unchanged WAV bytes.
    EXPECT_EQ(file->get_header_value("Content-Disposition").rfind("attachment;", 0), 0u);
    EXPECT_EQ(file->body.substr(0, 4), "RIFF");

    EXPECT_EQ(get("song/1?ch=0")->status, 200);
    EXPECT_EQ(get("song/5/download?ch=0")->status, 404);
}

TEST_F(StationServer, AnswersOnlyItsOwnLoopbackName)
{
    // Host names are checked: the loopback name localhost on the same port is served, while any
    // other name is refused with 403 even on the right port.
    EXPECT_EQ(get("api/library", {{"Host", "localhost:" + std::to_string(station->port())}})->status, 200);
    EXPECT_EQ(get("api/library", {{"Host", "evil.example:" + std::to_string(station->port())}})->status, 403);
}

TEST_F(StationServer, MediaAnswersRanges)
{
    auto whole = get("media/0");
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->status, 200);
    // The range 8-15 is inclusive, so the answer is 8 bytes, the same as substr(8, 8) of the full
    // body.
    auto part = get("media/0", {{"Range", "bytes=8-15"}});
    ASSERT_TRUE(part);
    EXPECT_EQ(part->status, 206);
    EXPECT_EQ(part->body, whole->body.substr(8, 8));
}

TEST(StationStart, EmptyMusicFolderPlaysTheDemoFolderAndStopsCleanly)
{
    TempDir music, demo;
    // The demo folder nests a channel folder inside another; the channel takes the inner folder's
    // name, ROCK.
    writeWav(demo.path() / "演示" / "ROCK" / "a.wav", 0.5);
    // Three stations in a row over the same folders: each must start, serve its library and stop
    // before the next is built.
    for (int round = 0; round < 3; ++round) {
        Station station(StationOptions{music.path(), demo.path()});
        httplib::Client client("127.0.0.1", station.port());
        const std::string url = station.url();
        auto res = client.Get(url.substr(url.find('/', std::string_view("http://").size())) + "api/library");
        ASSERT_TRUE(res);
        EXPECT_EQ(nlohmann::json::parse(res->body)["channels"][0]["name"], "ROCK");
    }
    // Destroyed before it ever listened: the destructor still returns.
    Station quick(StationOptions{music.path(), demo.path()});
}

}  // namespace

// Every row the player relies on, checked against the station's page through the page host,
// the way the program reads and drives it.
#include "tests/station/channel_reader.h"
#include "tests/station/fixtures.h"
#include "station/station.h"
#include "tests/station/wait.h"

#include "page/page_host.h"
#include "page/service_page.h"

#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWidget>

#include <httplib.h>

#include <gtest/gtest.h>

using namespace station;
namespace service = page::service;
using namespace station_test;

namespace {

// One Station serves the whole suite, and each test gets a fresh window, hidden page host and
// title log. gtest runs SetUpTestSuite before any SetUp, which SetUp needs because it navigates to
// station->url().
class StationContract : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.resize(1400, 900);
        window.show();
        host = page::PageHost::createHidden(&window, nullptr);
        // Every title change is appended, so tests can check both the latest title and the order
        // titles arrived in. The connection uses window as its context, so it ends when the
        // fixture is destroyed.
        QObject::connect(host.get(), &page::PageHost::titleChanged, &window, [this](const QString &t) { titles << t; });
        host->Navigate(QString::fromStdString(station->url()));
    }

    // The station gets an empty music folder plus the demo folder. The tests expect the demo's
    // "Copper Sky" on the Billboard channel as the first song.
    static void SetUpTestSuite() { station = std::make_unique<Station>(StationOptions{noMusic->path(), STATION_DEMO_DIR}); }
    static void TearDownTestSuite() { station.reset(); }

    bool waitForTitle(const QString &title)
    {
        // Only the most recent title counts: a match that a later title replaced does not end the
        // wait. The result is whatever waitFor returns when it stops.
        return waitFor([&] { return !titles.isEmpty() && titles.last() == title; });
    }
    // ElementById is dereferenced unchecked, so the id must already be on the page.
    QString text(const QString &id) { return host->innerText(*host->ElementById(id)); }
    int currentLyric()
    {
        const auto el = host->ElementById(service::kLyrics);
        // It gives -1 when no child has that class, and a class list such as "current next" does
        // not count.
        int current = -1;  // as the lyric reader does: the last child whose class is exactly "current"
        const auto lines = host->children(*el);
        for (int i = 0; i < static_cast<int>(lines.size()); ++i)
            if (host->className(lines[static_cast<std::size_t>(i)]) == QStringLiteral("current"))
                current = i;
        return current;
    }

    // noMusic is made during static initialisation and lives until program exit, outliving the
    // Station that TearDownTestSuite resets.
    static inline std::unique_ptr<station_test::TempDir> noMusic = std::make_unique<station_test::TempDir>();
    static inline std::unique_ptr<Station> station;
    QWidget window;
    std::unique_ptr<page::PageHost> host;
    QStringList titles;
};

TEST_F(StationContract, EveryElementOfTheContractIsOnThePage)
{
    // Waiting for the first song means the page is built before each contract id is looked up; a
    // missing id is printed.
    ASSERT_TRUE(waitForTitle(QStringLiteral("Copper Sky")));
    for (const QLatin1StringView id : service::kElements)
        EXPECT_TRUE(host->ElementById(id)) << id.data();
}

TEST_F(StationContract, TitleNowPlayingCoverAndLyrics)
{
    ASSERT_TRUE(waitForTitle(QStringLiteral("Copper Sky"))) << titles.join(u'|').toStdString();
    // indexOf finds the first occurrence, so the idle title must have shown before the first
    // song's title arrived.
    EXPECT_TRUE(titles.contains(service::kIdleTitle));
    EXPECT_LT(titles.indexOf(service::kIdleTitle), titles.indexOf(QStringLiteral("Copper Sky")));

    EXPECT_EQ(text(service::kSongTitle), QStringLiteral("Copper Sky"));
    EXPECT_EQ(text(service::kAlbum), QStringLiteral("Skyline Demo"));
    EXPECT_EQ(text(service::kArtist), QStringLiteral("Lumbra Singers"));
    EXPECT_EQ(text(service::kChannel), QStringLiteral("Billboard"));
    // Remaining time counts down as "-MM:SS", for example "-03:07".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^-\\d\\d:\\d\\d$")).match(text(service::kRemainingTime)).hasMatch());

    // The cover: "src" of the first child's first child, fetched by a plain GET.
    const auto coverBox = host->ElementById(service::kCover);
    // The cover image sits two levels inside the cover box. Its src must be an absolute http
    // address that a client outside the page can fetch.
    const QUrl cover(host->ElementAttribute(host->firstchild(host->firstchild(*coverBox)), QStringLiteral("src")));
    ASSERT_EQ(cover.scheme(), QStringLiteral("http"));
    httplib::Client client(cover.host().toStdString(), cover.port());
    // The request sends headers as a plain client might, asking for no compression so the body
    // comes back as raw bytes. The server must answer with an image even though text/html is
    // listed first.
    auto picture = client.Get(cover.path().toStdString(), {{"Accept", "text/html, */*"}, {"Accept-Encoding", "identity"}});
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->status, 200);
    // rfind with position 0 is a starts-with test on the Content-Type.
    EXPECT_EQ(picture->get_header_value("Content-Type").rfind("image/", 0), 0u);

    // It first waits for at least the second line to be current, then for a later one, so the
    // highlight is seen moving with playback.
    ASSERT_TRUE(waitFor([&] { return currentLyric() >= 1; }));
    const int sung = currentLyric();
    EXPECT_TRUE(waitFor([&] { return currentLyric() > sung; }));
}

// The word-timed demo song: the lyric read gives each line's word stamps and the song's position,
// which moves on while the song plays and stands still while it is paused.
TEST_F(StationContract, LyricReadGivesWordStampsAndThePosition)
{
    ASSERT_TRUE(waitForTitle(QStringLiteral("Copper Sky")));
    const auto read = [&] { return host->lyricSnapshot(service::kLyrics); };
    const page::LyricSnapshot first = read();
    ASSERT_TRUE(first.lines && !first.lines->empty());
    EXPECT_EQ(first.lines->front().text, QStringLiteral("Under a copper sky we meet"));
    // Only the start of the first line's word stamps is pinned; the full string is printed on
    // failure.
    EXPECT_TRUE(first.lines->front().words.startsWith(QStringLiteral("0:1500 6:"))) << first.lines->front().words.toStdString();
    ASSERT_TRUE(first.media);
    // Playback must be running and the position must move more than 300 ms past the first read.
    ASSERT_TRUE(waitFor([&] {
        const auto m = read().media;
        return m && m->running && m->positionMs > first.media->positionMs + 300;
    }));

    // The song is playing at this point, so this click pauses it.
    host->click(*host->ElementById(service::kPlayButton));
    ASSERT_TRUE(waitFor([&] { return read().media && !read().media->running; }));
    const qint64 paused = read().media->positionMs;
    // waitFor must time out here: the position may not change at all while the 800 passes.
    EXPECT_FALSE(waitFor([&] { return read().media->positionMs != paused; }, 800));
}

TEST_F(StationContract, ButtonsLinksAndClickPoints)
{
    ASSERT_TRUE(waitForTitle(QStringLiteral("Copper Sky")));

    // Skip moves to the next song, and the first child of the replay thumbnail brings the previous
    // one back.
    host->click(*host->ElementById(service::kSkipButton));
    ASSERT_TRUE(waitForTitle(QStringLiteral("Paper Lanterns")));
    host->click(host->firstchild(*host->ElementById(service::kReplayThumbnail)));
    ASSERT_TRUE(waitForTitle(QStringLiteral("Copper Sky")));

    const auto play = host->ElementById(service::kPlayButton);
    host->click(*play);
    // The class is read right after each click with no wait, so the play/pause toggle must show at
    // once.
    EXPECT_EQ(host->className(*play).contains(QStringLiteral("is-playing")), false);
    host->click(*play);
    EXPECT_EQ(host->className(*play).contains(QStringLiteral("is-playing")), true);

    const auto mute = host->ElementById(QStringLiteral("playerpanel-mute"));
    // kVolumePoint and kMutePoint are positions, not elements. The volume text reads 80 after that
    // click, and two clicks on the mute point set and then clear is-muted.
    host->leftClickAt(service::kVolumePoint);
    EXPECT_TRUE(waitFor([&] { return text(QStringLiteral("volume-text")) == QStringLiteral("80"); }, 5000));
    host->leftClickAt(service::kMutePoint);
    EXPECT_TRUE(waitFor([&] { return host->className(*mute).contains(QStringLiteral("is-muted")); }, 5000));
    host->leftClickAt(service::kMutePoint);
    EXPECT_TRUE(waitFor([&] { return !host->className(*mute).contains(QStringLiteral("is-muted")); }, 5000));

    // Channel buttons as the list build makes them, and the switch by link text.
    const auto groups = readChannelGroups(host->innerHTML(*host->ElementById(service::kChannelList)));
    // The demo page has exactly two groups.
    ASSERT_EQ(groups.size(), 2u);
    // Keys are link texts after buttonToLink: ASCII upper-cased, with BILLBOARD turned back to
    // Billboard. Values are the first song each channel starts with. at() throws for any link
    // missing from this map.
    const std::map<QString, QString> firstTitles = {{QStringLiteral("Billboard"), QStringLiteral("Paper Lanterns")},
                                                    {QStringLiteral("ROCK"), QStringLiteral("IRON BRIDGE")},
                                                    {QStringLiteral("华语"), QStringLiteral("晨光小调")},
                                                    {QStringLiteral("轻松"), QStringLiteral("午后茶")}};
    for (const auto &group : groups) {
        for (const auto &button : group.links) {
            const QString link = buttonToLink(button);
            SCOPED_TRACE(link.toStdString());
            // It switches by the link's visible text, then checks the new title and that the
            // channel label shows that same text.
            host->ClickLinkByText(link);
            EXPECT_TRUE(waitForTitle(firstTitles.at(link))) << titles.last().toStdString();
            EXPECT_EQ(text(service::kChannel), link);
        }
    }
}

TEST_F(StationContract, SongLinkLeadsToADownloadThatIsRedirected)
{
    ASSERT_TRUE(waitForTitle(QStringLiteral("Copper Sky")));
    QString address = host->ElementAttribute(*host->ElementById(service::kSongLink), QStringLiteral("href"));
    ASSERT_TRUE(address.startsWith(QString::fromStdString(station->url()))) << address.toStdString();
    const auto query = address.indexOf(u'?');
    address.insert(query < 0 ? 0 : query, QStringLiteral("/download"));

    QWebEngineProfile profile;  // off the record, so nothing lands in the test's home folder
    QWebEnginePage downloadPage(&profile);
    QUrl requested;
    // The first requested URL is kept and the download is cancelled, so nothing is written. A
    // non-empty URL ends the wait.
    QObject::connect(&profile, &QWebEngineProfile::downloadRequested, &profile, [&](QWebEngineDownloadRequest *request) {
        requested = request->url();
        request->cancel();
    });
    downloadPage.load(QUrl(address));
    ASSERT_TRUE(waitFor([&] { return !requested.isEmpty(); })) << address.toStdString();
    // The file comes from the address the download link was redirected to.
    EXPECT_TRUE(requested.toString().startsWith(QString::fromStdString(station->url()) + QStringLiteral("files/0/")))
        << requested.toString().toStdString();
}

}  // namespace

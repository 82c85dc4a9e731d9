// The player page in a real web engine, offscreen and without a sound card.
#include "tests/station/channel_reader.h"
#include "tests/station/fixtures.h"
#include "station/station.h"
#include "tests/station/wait.h"
#include "platform/system_detail.h"
#include "page/service_page.h"

#include <QApplication>
#include <QRegularExpression>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <gtest/gtest.h>


using namespace station;
using namespace station_test;

namespace {

// Drives one offscreen view of the station's page. Every title the view reports is collected in
// titles, so a test can see the order in which titles appeared and not only the latest one.
class PlayerPage {
public:
    explicit PlayerPage(const Station &station)
    {
        // Without this the engine would refuse to start audio that no click asked for, and the
        // page would never play by itself.
        m_view.page()->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
        m_view.resize(1024, 768);
        m_view.show();
        // The title signal is connected before load so the very first titles are recorded too.
        QObject::connect(&m_view, &QWebEngineView::titleChanged, &m_view, [this](const QString &t) { titles << t; });
        m_view.load(QUrl(QString::fromStdString(station.url())));
    }

    QVariant js(const QString &script) { return runScript(*m_view.page(), script); }
    QString text(const char *id)
    {
        return js(QStringLiteral("document.getElementById('%1').innerText").arg(QLatin1String(id))).toString();
    }
    // Returns the index of the lyric row whose class is current, or -1 while no row is marked; if
    // several were marked, the last one wins.
    int currentLyric()
    {
        return js(QStringLiteral("(() => { const c = document.getElementById('playerpanel-lyrics').children; let r = -1;"
                                 " for (let i = 0; i < c.length; ++i) if (c[i].className === 'current') r = i; return r; })()"))
            .toInt();
    }
    // Both the view and the recorded list must agree, so that after a true result titles.last() is
    // the song's title.
    bool waitForTitle(const QString &title, int timeoutMs = 30000)
    {
        // The view may report a new title a moment before its change signal reaches the list.
        return waitFor([&] { return m_view.title() == title && !titles.isEmpty() && titles.last() == title; },
                       timeoutMs);
    }
    QWebEngineView &view() { return m_view; }

    // Every title in the order the view reported them.
    QStringList titles;

private:
    QWebEngineView m_view;
};

// All tests of this fixture share one station, built from an empty music folder, which makes it
// play its demo folder.
class StationPage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_station = std::make_unique<Station>(StationOptions{s_noMusic->path(), STATION_DEMO_DIR}); }
    static void TearDownTestSuite() { s_station.reset(); }

    // The empty folder is created once, when the program starts, and outlives the station, which
    // is reset in TearDownTestSuite.
    static inline std::unique_ptr<station_test::TempDir> s_noMusic = std::make_unique<station_test::TempDir>();
    static inline std::unique_ptr<Station> s_station;
};

TEST_F(StationPage, FirstSongShowsWithLyricsAndTimeThatMoveOn)
{
    PlayerPage page(*s_station);
    ASSERT_TRUE(page.waitForTitle(QStringLiteral("Copper Sky"))) << page.view().title().toStdString();
    // Before the page names itself the engine shows its address; then the idle title, then the song.
    const QStringList named = page.titles.filter(QRegularExpression(QStringLiteral("^(?!(http://)?127\\.0\\.0\\.1)")));
    // The engine may fold quick title changes into one, so the idle title is not always seen; any
    // title before the song's is the idle one.
    ASSERT_FALSE(named.isEmpty());
    EXPECT_EQ(named.last(), QStringLiteral("Copper Sky"));
    // Every named title before the song's must be the idle title.
    for (qsizetype i = 0; i + 1 < named.size(); ++i)
        EXPECT_EQ(named.at(i), page::service::kIdleTitle.toString());

    EXPECT_EQ(page.text("playerpanel-songname-wrapper"), QStringLiteral("Copper Sky"));
    EXPECT_EQ(page.text("playerpanel-artistname-wrapper"), QStringLiteral("Lumbra Singers"));
    EXPECT_EQ(page.text("playerpanel-albumname-wrapper"), QStringLiteral("Skyline Demo"));
    EXPECT_EQ(page.text("currentchannel-text"), QStringLiteral("Billboard"));
    // The station URL ends in '/', so chopping one character gives the origin part that the cover
    // and song links are compared with.
    const QString origin = QString::fromStdString(s_station->url()).chopped(1);
    EXPECT_EQ(page.js(QStringLiteral("document.getElementById('playerpanel-coverimg').firstChild.firstChild.getAttribute('src')"))
                  .toString(),
              origin + QStringLiteral("/cover/0"));
    EXPECT_EQ(page.js(QStringLiteral("document.getElementById('playerpanel-songname').href")).toString(),
              origin + QStringLiteral("/song/0?ch=0"));

    // The word-timed demo song: each line says where its words start and when they are sung, and
    // its text is the words alone.
    const QString words = page.js(QStringLiteral("document.getElementById('playerpanel-lyrics').children[0].dataset.words"))
                              .toString();
    // The first line's data-words attribute must begin with the pair 0:1500, meaning offset 0 at
    // 1500 ms, and hold exactly six more offset:time pairs.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^0:1500( \\d+:\\d+){6}$")).match(words).hasMatch()) << words.toStdString();
    EXPECT_EQ(page.js(QStringLiteral("document.getElementById('playerpanel-lyrics').children[0].innerText")).toString(),
              QStringLiteral("Under a copper sky we meet"));

    // Remaining time is shown as a minus sign and two-digit minutes and seconds, for example
    // -00:42.
    const QRegularExpression remaining(QStringLiteral("^-\\d\\d:\\d\\d$"));
    const QString firstTime = page.text("playerpanel-timeinfo");
    EXPECT_TRUE(remaining.match(firstTime).hasMatch()) << firstTime.toStdString();
    // Lines come every few seconds; the sung line moves on and the time counts down.
    ASSERT_TRUE(waitFor([&] { return page.currentLyric() >= 0; }));
    const int first = page.currentLyric();
    ASSERT_TRUE(waitFor([&] { return page.currentLyric() > first; })) << first;
    RecordProperty("clock", page.js(QStringLiteral("document.body.dataset.clock")).toString().toStdString());
    const QString laterTime = page.text("playerpanel-timeinfo");
    EXPECT_TRUE(remaining.match(laterTime).hasMatch());
    // Both strings have the same fixed width, so comparing them as text is comparing times: -00:38
    // sorts before -00:42.
    EXPECT_LT(laterTime, firstTime);

    // For a look at the page: STATION_SCREENSHOT=<file.png> saves it after two more songs.
    if (const QByteArray shot = qgetenv("STATION_SCREENSHOT"); !shot.isEmpty()) {
        // Each skip is followed by a wait for the next demo title, so the screenshot shows the
        // page after it has moved through two more songs.
        for (const char *title : {"Paper Lanterns", "Copper Sky"}) {
            page.js(QStringLiteral("document.getElementById('playerpanel-btnskip').click()"));
            page.waitForTitle(QString::fromUtf8(title));
        }
        // The condition never holds, so this simply waits the full five seconds before the grab.
        waitFor([] { return false; }, 5000);
        page.view().grab().save(QString::fromLocal8Bit(shot));
    }
}

TEST(StationPageWithoutSound, SongsThatCannotPlayStillRunOnWallTime)
{
    TempDir music, demo;
    // The .mp3 files hold only filler bytes and cannot be decoded; the five-second length from
    // each .lrc is the only duration they have.
    writeText(music.path() / "Broken" / "1.mp3", std::string(3000, 'x'));
    writeText(music.path() / "Broken" / "1.lrc", "[ti:Broken One]\n[length:00:05]\n[00:00.50]first\n[00:02.00]second");
    writeText(music.path() / "Broken" / "2.mp3", std::string(3000, 'y'));
    writeText(music.path() / "Broken" / "2.lrc", "[ti:Broken Two]\n[length:00:05]\n[00:00.50]only");
    Station station(StationOptions{music.path(), demo.path()});
    PlayerPage page(station);
    ASSERT_TRUE(page.waitForTitle(QStringLiteral("Broken One")));
    // Row 1 is the line stamped at 2.00, so reaching it shows the clock moving on although no
    // audio plays. The title then turns to Broken Two after the five seconds end.
    EXPECT_TRUE(waitFor([&] { return page.currentLyric() == 1; }));
    EXPECT_TRUE(page.waitForTitle(QStringLiteral("Broken Two"))) << page.view().title().toStdString();
}

// Lyric files that Windows programs wrote in their code page, one Western and one Taiwanese: the
// page shows every line as written.
TEST(StationPageWithoutSound, LyricFilesInLegacyCodePagesShowTheirLines)
{
    // Each song's title and lines are written in UTF-8, converted to the named code page, and must
    // come back on the page exactly as written here.
    const struct {
        const char *charset;
        QString title;
        QStringList lines;
    } songs[] = {
        {"WINDOWS-1252", QStringLiteral("Le café du matin"),
         {QStringLiteral("Au café de la gare, où l'été s'attarde encore,"),
          QStringLiteral("je compte les années qui passent sans un bruit."),
          QStringLiteral("Crème brûlée, crêpes, et ce vieux piano désaccordé,"),
          QStringLiteral("la fenêtre est ouverte sur les rues de Besançon."),
          QStringLiteral("Ma sœur me répète qu'il faudra bien partir un jour — « peut-être »."),
          QStringLiteral("Über die Brücke, naß und grün: Größe, Mühe, Straßen… 12 €.")}},
        {"BIG5", QStringLiteral("雨後的港灣"),
         {QStringLiteral("雨後的港灣飄著淡淡的霧"), QStringLiteral("漁船慢慢駛進安靜的碼頭"),
          QStringLiteral("我們曾經在這裡許下願望"), QStringLiteral("說好每年春天都要回來"),
          QStringLiteral("如今只剩海風輕輕吹過"), QStringLiteral("帶走了所有說不出口的話")}},
    };
    TempDir music, demo;
    int number = 1;
    for (const auto &song : songs) {
        // Lines are stamped five seconds apart from ten seconds on: i = 0 gives [00:10.00] and i =
        // 5 gives [00:35.00], all within the one-minute length. CRLF line ends are used
        // throughout.
        std::string lrc = "[ti:" + song.title.toStdString() + "]\r\n[length:01:00]\r\n";
        for (qsizetype i = 0; i < song.lines.size(); ++i)
            lrc += "[00:" + std::to_string(10 + i * 5) + ".00]" + song.lines.at(i).toStdString() + "\r\n";
        const std::string bytes = platform::detail::toCharset(lrc, song.charset);
        // The lines themselves hold no '?', so a '?' in the bytes can only have come from the
        // conversion, and the expected text would then not match.
        ASSERT_EQ(bytes.find('?'), std::string::npos) << song.charset;
        const auto stem = music.path() / "Legacy" / std::to_string(number++);
        // Filler bytes that cannot play, so the song runs on its lyric length.
        writeText(stem.string() + ".mp3", std::string(3000, 'x'));  // plays on wall time
        writeText(stem.string() + ".lrc", bytes);
    }
    Station station(StationOptions{music.path(), demo.path()});
    PlayerPage page(station);
    for (const auto &song : songs) {
        SCOPED_TRACE(song.charset);
        ASSERT_TRUE(page.waitForTitle(song.title)) << page.view().title().toStdString();
        const auto shown = [&] {
            return page.js(QStringLiteral("Array.from(document.getElementById('playerpanel-lyrics').children)"
                                          ".map(c => c.innerText).join('\\n')"))
                .toString();
        };
        // The rows' texts joined by newlines must equal the written lines in order; the wait
        // covers the time the page needs to fill the list.
        EXPECT_TRUE(waitFor([&] { return shown() == song.lines.join(QLatin1Char('\n')); }))
            << shown().toStdString();
        EXPECT_EQ(page.text("playerpanel-songname-wrapper"), song.title);
        // Skipping moves on to the next song, whose title the next round waits for.
        page.js(QStringLiteral("document.getElementById('playerpanel-btnskip').click()"));
    }
}

}  // namespace

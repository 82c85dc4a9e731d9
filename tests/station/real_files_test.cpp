// Music folders as people have them, played by the station in a real web engine, offscreen.
#include "tests/station/fixtures.h"
#include "station/library.h"
#include "station/station.h"
#include "tests/station/wait.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using namespace station;
using namespace station_test;
namespace fs = std::filesystem;

namespace {

// A bare offscreen view for loading any URL and running scripts in it; unlike PlayerPage it keeps
// no title history.
class Page {
public:
    Page()
    {
        m_view.page()->settings()->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
        m_view.resize(1024, 768);
        m_view.show();
    }
    void load(const QUrl &url) { m_view.load(url); }
    QVariant js(const QString &script) { return runScript(*m_view.page(), script); }
    QString title() const { return m_view.title(); }
    QWebEngineView &view() { return m_view; }

private:
    QWebEngineView m_view;
};

// Each format the station may meet, made by ffmpeg now; "plays" is what a real decode shows.
TEST(StationFormats, ListedFormatsAreExactlyThoseTheEnginePlays)
{
    // The test is skipped where ffmpeg is not available to make the files.
    STATION_REQUIRE_FFMPEG();
    TempDir music;
    const fs::path folder = music.path() / "All";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"flac.flac", "-c:a flac"},          {"aac.m4a", "-c:a aac"},     {"adts.aac", "-c:a aac"},
        {"alac.m4a", "-c:a alac"},           {"opus.opus", "-c:a libopus"}, {"opus.ogg", "-c:a libopus"},
        {"vorbis.ogg", "-c:a libvorbis"},    {"mp3.mp3", "-c:a libmp3lame"}, {"wav.wav", "-c:a pcm_s16le"},
    };
    QStringList names;
    for (const auto &[name, codec] : files) {
        // Each file is two seconds of audio made with the given encoder options, named by codec
        // and container.
        ASSERT_TRUE(makeAudio(folder / name, codec, 2.0)) << name;
        names << QString::fromStdString(name);
    }
    // A page beside the files plays each one, muted; a file plays when its media clock moves.
    QFile probe(QString::fromStdString((folder / "probe.html").string()));
    ASSERT_TRUE(probe.open(QIODevice::WriteOnly));
    // For each file the script records one result: plays once the media clock passes 0.3 s, or the
    // error or refusal message. The done function keeps only the first outcome per file, so a
    // later error cannot overwrite plays.
    probe.write(R"(<!DOCTYPE html><meta charset="utf-8"><script>
window.results = {};
for (const f of )" + QJsonDocument::fromVariant(names).toJson(QJsonDocument::Compact) + R"() {
  const a = new Audio(); a.muted = true; a.src = f;
  const done = (r) => { if (!(f in window.results)) window.results[f] = r; };
  a.addEventListener('timeupdate', () => { if (a.currentTime > 0.3) done('plays'); });
  a.addEventListener('error', () => done('error: ' + (a.error ? a.error.message : '')));
  a.play().catch((e) => done('refused: ' + e.name));
}
</script>)");
    probe.close();
    Page page;
    page.load(QUrl::fromLocalFile(probe.fileName()));
    QVariantMap results;
    // Polls for up to a minute until every file has an outcome. On timeout, the failure message
    // shows the partial results.
    ASSERT_TRUE(waitFor([&] {
        results = page.js(QStringLiteral("window.results || {}")).toMap();
        return results.size() == names.size();
    }, 60000)) << QJsonDocument::fromVariant(results).toJson().toStdString();

    // The library scan decides which files become songs; the asserts below tie that choice to what
    // the engine really did.
    const Library lib = Library::scan(music.path());
    std::map<std::string, bool> listed;
    for (const auto &song : lib.songs())
        listed[song.file.filename().string()] = true;
    for (const auto &[name, codec] : files) {
        SCOPED_TRACE(name);
        const QString result = results.value(QString::fromStdString(name)).toString();
        RecordProperty(name, result.toStdString());
        // A file counts as playable by type exactly when the engine played it, and it is listed as
        // a song exactly when it played.
        EXPECT_EQ(result == QStringLiteral("plays"), !playableMimeType(folder / name).empty()) << result.toStdString();
        EXPECT_EQ(listed.count(name) == 1, result == QStringLiteral("plays")) << result.toStdString();
    }
    // The two files the engine could not play are counted by format in the summary; the other
    // seven are listed.
    EXPECT_EQ(lib.leftOutSummary(), "left out 2 songs that the player cannot play: 1 Apple Lossless (ALAC), 1 Ogg Vorbis");
}

// Writes the FF FE byte order mark, then each UTF-16 unit low byte first; this is correct only for
// text without surrogate pairs, as in the callers here.
std::string utf16leWithBom(const std::u16string &text)
{
    std::string out = "\xFF\xFE";
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// A folder of the kinds of files people have; each song shows its title and its timed lines.
TEST(StationRealFiles, EverySongShowsItsTitleAndTimedLyrics)
{
    STATION_REQUIRE_FFMPEG();
    TempDir music, demo;
    const fs::path folder = music.path() / "Mine";
    ASSERT_TRUE(makeAudio(folder / "1 flac.flac", "-c:a flac", 4.0, {{"title", "Flac Song"}, {"artist", "Band"}}));
    // The lyric file names a title, but the title from the audio file's own tags is the one
    // expected on the page.
    writeText(folder / "1 flac.lrc", utf16leWithBom(u"[ti:ignored]\r\n[00:00.50]无损第一行\r\n[00:01.50]无损第二行\r\n"));
    ASSERT_TRUE(makeAudio(folder / "2 chorus.mp3", "-c:a libmp3lame", 4.0, {{"title", "Chorus Song"}}));
    // This lyric file has text where the offset belongs, a section mark and an unclosed tag, and
    // also a word stamp inside the second line. The page must still show both lines, with the
    // stamp gone from the text.
    writeText(folder / "2 chorus.lrc",
              "[offset:+/- Overall timestamp adjustment in milliseconds]\n[Chorus]\n[00:00.50]chorus one\n"
              "[Intro\n[00:01.50]chorus <00:01.80>two\n");
    ASSERT_TRUE(makeAudio(folder / "3 gbk.mp3", "-c:a libmp3lame", 4.0));
    // The title bytes are in a legacy code page. Two artists are joined as "甲 / 乙" on the page,
    // and the two timed lines come from the tag at 500 and 1500 ms.
    addId3Frames(folder / "3 gbk.mp3", {"\xD0\xA1\xD3\xEA", {"甲", "乙"}, {{500, "雨一"}, {1500, "雨二"}}, {}});
    // A Vorbis file cannot play in the engine, so it is left out and never reached in the loop
    // below.
    ASSERT_TRUE(makeAudio(folder / "4 vorbis.ogg", "-c:a libvorbis", 1.0));

    ::testing::internal::CaptureStderr();
    // Standard error is captured from before the station starts, so that the note it prints about
    // left-out songs is in the log.
    Station station(StationOptions{music.path(), demo.path()});
    Page page;
    page.load(QUrl(QString::fromStdString(station.url())));

    struct Expected {
        QString title;
        QStringList lines;
        QString artist;
    };
    // Songs follow in file order. The second has no artist, so the page shows its placeholder
    // name.
    const std::vector<Expected> songs = {
        {QStringLiteral("Flac Song"), {QStringLiteral("无损第一行"), QStringLiteral("无损第二行")}, QStringLiteral("Band")},
        {QStringLiteral("Chorus Song"), {QStringLiteral("chorus one"), QStringLiteral("chorus two")}, QStringLiteral("未知歌手")},
        {QStringLiteral("小雨"), {QStringLiteral("雨一"), QStringLiteral("雨二")}, QStringLiteral("甲 / 乙")},
    };
    const QString linesScript = QStringLiteral(
        "Array.from(document.getElementById('playerpanel-lyrics').children).map((p) => p.textContent)");
    // Index of the row marked current, or -1 when none is.
    const QString currentScript = QStringLiteral(
        "Array.from(document.getElementById('playerpanel-lyrics').children).findIndex((p) => p.className === 'current')");
    for (const auto &song : songs) {
        SCOPED_TRACE(song.title.toStdString());
        // Songs follow one another as each ends.
        ASSERT_TRUE(waitFor([&] { return page.title() == song.title; }, 30000)) << page.title().toStdString();
        EXPECT_EQ(page.js(linesScript).toStringList(), song.lines);
        EXPECT_EQ(page.js(QStringLiteral("document.getElementById('playerpanel-artistname-wrapper').innerText")).toString(),
                  song.artist);
        // The sung line is marked as the song plays.
        EXPECT_TRUE(waitFor([&] { return page.js(currentScript).toInt() >= 0; }, 10000));
    }
    // For a look at the page: STATION_SCREENSHOT=<file.png> saves it as the last song plays.
    if (const QByteArray shot = qgetenv("STATION_SCREENSHOT"); !shot.isEmpty())
        page.view().grab().save(QString::fromLocal8Bit(shot));
    const std::string log = ::testing::internal::GetCapturedStderr();
    const std::string note = "station: left out 1 song that the player cannot play: 1 Ogg Vorbis\n";
    const auto at = log.find(note);
    EXPECT_NE(at, std::string::npos) << log;
    // The note must appear once: a second search from just past the first hit must find nothing.
    EXPECT_EQ(log.find(note, at + 1), std::string::npos) << "said more than once";
}

}  // namespace

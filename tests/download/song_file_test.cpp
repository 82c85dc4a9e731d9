// The download page address and the song file name made from a page's title.
#include "download/song_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace download;

TEST(DownloadPageAddress, GoesBeforeTheFirstQueryOrInFront)
{
    const struct {
        const char* link;
        const char* expected;
    } cases[] = {
        {"http://127.0.0.1:8080/song/7?ch=1", "http://127.0.0.1:8080/song/7/download?ch=1"},
        {"http://h/song/7?a=1?b=2", "http://h/song/7/download?a=1?b=2"},
        {"http://h/?x", "http://h//download?x"},
        {"http://h/song/7", "/downloadhttp://h/song/7"},
        {"", "/download"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(downloadPageAddress(QString::fromUtf8(c.link)), QString::fromUtf8(c.expected));
    }
}

TEST(SongFileName, SeparatorsControlsAndDotsOnlyNamesAreMadeSafe)
{
    const struct {
        QString title;
        QString expected;
    } cases[] = {
        {QStringLiteral("小雨"), QStringLiteral("小雨")},
        {QStringLiteral("../../x"), QStringLiteral(".._.._x")},
        {QStringLiteral("a/b:c?"), QStringLiteral("a_b:c?")},
        {QStringLiteral("a\\b"), QStringLiteral("a_b")},
        {QStringLiteral("tab\there\nnew") + QChar(0) + QStringLiteral("nul") + QChar(0x7f) + QChar(0x85),
         QStringLiteral("tab_here_new_nul__")},
        {QStringLiteral(".."), QStringLiteral("_")},
        {QStringLiteral("."), QStringLiteral("_")},
        {QStringLiteral("...."), QStringLiteral("_")},
        {QString(), QStringLiteral("_")},
        {QStringLiteral(".hidden"), QStringLiteral(".hidden")},
        {QStringLiteral(" spaced  "), QStringLiteral(" spaced  ")},
        // "Song\u202Egpj.mp3" would show as "Song3pm.jpg": the direction controls are left out.
        {QStringLiteral("Song\u202Egpj"), QStringLiteral("Songgpj")},
        {QStringLiteral("\u2067a\u2069\u200E\u200F\u061C\u202A\u202B\u202C\u202D\u2066\u2068b"), QStringLiteral("ab")},
        {QStringLiteral("\u202E"), QStringLiteral("_")},
        {QStringLiteral("\u05E9\u05D9\u05E8"), QStringLiteral("\u05E9\u05D9\u05E8")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        EXPECT_EQ(safeSongName(c.title), c.expected);
    }
}

// 300 units always run past the limit. Each case expects exactly 240 bytes, because 240 divides
// evenly by 1, 2, 3, 4 and 5 bytes per unit. For example, "ab雨" is 5 bytes, so 48 units fit.
TEST(SongFileName, LongTitlesAreCutAtACharacterSoTheNameFitsWithItsSuffixes)
{
    const struct {
        QString unit;
        qsizetype expectedBytes;  // the largest whole number of units within 240 bytes
    } cases[] = {
        {QStringLiteral("a"), 240},
        {QStringLiteral("雨"), 240},                          // 3 bytes each: 80 of them
        {QStringLiteral("é"), 240},                           // 2 bytes each: 120 of them
        {QString::fromUcs4(U"\U0001F3B5", 1), 240},           // 4 bytes each: 60 of them
        {QStringLiteral("ab雨"), 240},                        // 5 bytes each: 48 of them
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit.toStdString());
        const QString name = safeSongName(c.unit.repeated(300));
        EXPECT_EQ(name.toUtf8().size(), c.expectedBytes);
        // Being a prefix of the title shows the cut falls between whole characters, so an emoji's
        // surrogate pair is never split.
        EXPECT_TRUE(c.unit.repeated(300).startsWith(name));
        // " (999).mp3.part" adds 15 bytes, and 240 + 15 = 255, which is just within the limit.
        EXPECT_LE((name + QStringLiteral(" (999).mp3.part")).toUtf8().size(), 255);
    }
}

// After cleaning, a title can never name another folder. ".." becomes "_", so it cannot climb out
// either.
TEST(SongFileName, PathStaysInTheFolderAsStored)
{
    for (const QString& title : {QStringLiteral("../../x"), QStringLiteral("a/b:c?"), QStringLiteral("..")}) {
        SCOPED_TRACE(title.toStdString());
        const SongFile file = songFileFor(QStringLiteral("/music/in"), title);
        EXPECT_EQ(QFileInfo(file.finalPath).dir().path(), QStringLiteral("/music/in"));
        EXPECT_TRUE(file.finalPath.endsWith(QStringLiteral(".mp3")));
        EXPECT_EQ(file.partPath, file.finalPath + QStringLiteral(".part"));
    }
    // The folder is joined as given, with no cleanup, so a trailing slash yields "//".
    EXPECT_EQ(songFileFor(QStringLiteral("/music/in/"), QStringLiteral("x")).finalPath,
              QStringLiteral("/music/in//x.mp3"));
}

// n = 1 leaves the path as it is. Any other n puts " (n)" before the file name's last suffix, so
// "a.b.mp3" becomes "a.b (12).mp3". A dot in the folder name is not taken for a suffix, so
// "/m.d/x" becomes "x (2)".
TEST(SongFileName, TakenNamesAreNumberedAsBrowsersDo)
{
    const struct {
        const char* path;
        int n;
        const char* expected;
    } cases[] = {
        {"/m/小雨.mp3", 1, "/m/小雨.mp3"},
        {"/m/小雨.mp3", 2, "/m/小雨 (2).mp3"},
        {"/m/a.b.mp3", 12, "/m/a.b (12).mp3"},
        {"/m/.hidden.mp3", 3, "/m/.hidden (3).mp3"},
        {"/m.d/x", 2, "/m.d/x (2)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(numberedPath(QString::fromUtf8(c.path), c.n), QString::fromUtf8(c.expected));
    }
}

// The desktop lyric bar's tray items, key and kept state, on a real hive file in a temporary folder.
#include "app/desktop_lyrics.h"

#include "platform/registry.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace app {
namespace {

// The fixture builds a temporary folder, a window and a tray menu of play, separator and quit,
// into which DesktopLyrics puts its items.
class DesktopLyricsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_play = m_menu.addAction(u"播放"_s);
        m_separator = m_menu.addSeparator();
        m_quit = m_menu.addAction(u"退出"_s);
    }

    std::unique_ptr<platform::Registry> registry()
    {
        const std::filesystem::path dir = m_dir.path().toStdString();
        // User hive, machine hive and autostart entry all sit in the temporary folder; the last
        // member is a function that gives an empty string for any name.
        return platform::makeHiveRegistry({dir / "user.reg", dir / "machine.reg", dir / "autostart",
                                           [](std::string_view) { return std::string(); }});
    }

    QString hive() const
    {
        // The saved hive is read back as text, or as an empty string when the file cannot be
        // opened.
        QFile file(m_dir.filePath(u"user.reg"_s));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir m_dir;
    QWidget m_window;
    QMenu m_menu;
    QAction* m_play = nullptr;
    QAction* m_separator = nullptr;
    QAction* m_quit = nullptr;
    lyrics::Karaoke m_karaoke;
};

TEST_F(DesktopLyricsTest, TrayItemsFollowPlayAndTheStateIsKeptAndRestored)
{
    auto reg = registry();
    {
        DesktopLyrics lyrics(m_window, m_menu, *m_play, m_karaoke, *reg);
        const QList<QAction*> actions = m_menu.actions();
        // The five items are play, the two lyric items inserted after it, the separator and quit.
        ASSERT_EQ(actions.size(), 5);
        EXPECT_EQ(actions[1]->text(), u"桌面歌词"_s);
        EXPECT_EQ(actions[2]->text(), u"锁定桌面歌词"_s);
        EXPECT_EQ(actions[3], m_separator);
        // First start: hidden and locked, and the lock waits for the bar.
        EXPECT_FALSE(lyrics.showAction().isChecked());
        EXPECT_TRUE(lyrics.lockAction().isChecked());
        EXPECT_FALSE(lyrics.lockAction().isEnabled());
        EXPECT_TRUE(lyrics.bar().state().locked);
        EXPECT_EQ(lyrics.bar().window().windowTitle(), u"桌面歌词"_s);

        lyrics.showAction().trigger();
        EXPECT_TRUE(lyrics.bar().state().shown);
        EXPECT_TRUE(lyrics.lockAction().isEnabled());
        lyrics.lockAction().trigger();
        EXPECT_FALSE(lyrics.bar().state().locked);
        EXPECT_FALSE(lyrics.bar().onScreen()) << "nothing to show yet";
        // saveNow writes the hive at once, so the values can be read back inside this scope.
        lyrics.saveNow();
        EXPECT_TRUE(hive().contains(u"[HKEY_CURRENT_USER\\Software\\Lumbra\\DesktopLyrics]"_s)) << hive().toStdString();
        EXPECT_TRUE(hive().contains(u"\"Shown\"=dword:00000001"_s));
        EXPECT_TRUE(hive().contains(u"\"Locked\"=dword:00000000"_s));
    }
    // The menu is emptied and SetUp runs again, so the second DesktopLyrics gets a fresh
    // three-item menu; it shares the same registry, which holds the saved values.
    m_menu.clear();
    SetUp();
    DesktopLyrics again(m_window, m_menu, *m_play, m_karaoke, *reg);
    EXPECT_TRUE(again.showAction().isChecked());
    EXPECT_FALSE(again.lockAction().isChecked());
    EXPECT_TRUE(again.bar().state().shown);
    EXPECT_FALSE(again.bar().state().locked);
}

TEST_F(DesktopLyricsTest, ValuesOfAnotherTypeOrOutOfRangeLeaveTheDefaults)
{
    QFile file(m_dir.filePath(u"user.reg"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Every value has the wrong type or range: Shown and Position are strings, Locked is hex, and
    // FontSize is 0x1000, that is 4096.
    file.write("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Lumbra\\DesktopLyrics]\n"
               "\"Shown\"=\"yes\"\n\"Locked\"=hex:01\n\"FontSize\"=dword:00001000\n\"Position\"=\"left\"\n");
    file.close();
    auto reg = registry();
    DesktopLyrics lyrics(m_window, m_menu, *m_play, m_karaoke, *reg);
    EXPECT_FALSE(lyrics.bar().state().shown);
    EXPECT_TRUE(lyrics.bar().state().locked);
    // The font size of 4096 is expected to end at kMaxFontSize.
    EXPECT_EQ(lyrics.bar().state().fontSize, lyrics::DesktopBar::kMaxFontSize);
    // A Position given as a string leaves the bar unplaced.
    EXPECT_FALSE(lyrics.bar().state().placed);
}

}  // namespace
}  // namespace app

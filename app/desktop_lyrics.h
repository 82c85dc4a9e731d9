// The desktop lyric bar in the program: its two tray items ("桌面歌词" and its lock), its key in the
// main window, and its state kept in the user's hive (HKEY_CURRENT_USER\Software\Lumbra\DesktopLyrics)
// and restored at start.
#pragma once

#include "lyrics/desktop_bar.h"

#include <QImage>
#include <QObject>
#include <QTimer>

#include <memory>
#include <string_view>

class QAction;
class QMenu;
class QShortcut;
class QWidget;

namespace platform { class Registry; }

namespace app {

namespace desktop_lyrics_keys {
inline constexpr std::string_view key = "Software\\Lumbra\\DesktopLyrics";
inline constexpr std::string_view shown = "Shown";        // dword 1 or 0
inline constexpr std::string_view locked = "Locked";      // dword 1 or 0
inline constexpr std::string_view position = "Position";  // "x,y" on the screen
inline constexpr std::string_view fontSize = "FontSize";  // dword, the line's text size
}  // namespace desktop_lyrics_keys

class DesktopLyrics : public QObject {
    Q_OBJECT
public:
    // The key that shows and hides the bar from the main window.
    static constexpr QStringView kKey = u"Ctrl+L";

    // The tray items go after `after`, before the item that follows it.
    DesktopLyrics(QWidget& mainWindow, QMenu& trayMenu, QAction& after, lyrics::Karaoke& karaoke,
                  platform::Registry& registry);
    ~DesktopLyrics() override;

    lyrics::DesktopBar& bar() { return *m_bar; }
    QAction& showAction() { return *m_show; }
    QAction& lockAction() { return *m_lock; }
    // Writes a change still waiting.
    void saveNow();
    // The bar takes its tones from the skin's picture (its mean colour); a picture already seen
    // costs nothing.
    void followSkin(const QImage& skin);

private:
    lyrics::DesktopBar::State load();
    void save();
    void syncActions();

    platform::Registry& m_registry;
    std::unique_ptr<lyrics::DesktopBar> m_bar;
    QAction* m_show = nullptr;  // owned by the menu
    QAction* m_lock = nullptr;
    QShortcut* m_key = nullptr;  // owned by the main window
    // A drag moves the window many times a second; the hive is written once it rests.
    QTimer m_saveLater;
    qint64 m_skinKey = 0;
};

}  // namespace app

/*
 * Puts the desktop lyric bar into the tray menu and main window, and keeps its state in the
 * current user's hive. The constructor inserts two checkable actions, binds the shortcut, loads
 * the saved state into the bar, then syncs the checks. After that, each stateChanged from the bar
 * resyncs the actions and restarts a 500 ms single-shot timer, so a burst of changes becomes one
 * save. saveNow and the destructor write any change still waiting.
 */
#include "app/desktop_lyrics.h"

#include "platform/click_through.h"
#include "platform/registry.h"

#include <QAction>
#include <QMenu>
#include <QShortcut>
#include <QString>
#include <QWidget>

#include <charconv>
#include <optional>

namespace app {

namespace keys = desktop_lyrics_keys;

namespace {

// A dword's value, read as "dword:XXXXXXXX"; none when missing or of another type.
std::optional<std::uint32_t> readDword(platform::Registry& registry, std::string_view name)
{
    // Base-16 parse of everything after "dword:": "dword:0000001e" gives 30. A missing value, a
    // bad digit or trailing characters give none.
    const auto text = registry.ReadValueAsTypedText(platform::RootKey::CurrentUser, keys::key, name);
    constexpr std::string_view prefix = "dword:";
    if (!text || !text->starts_with(prefix))
        return std::nullopt;
    std::uint32_t value = 0;
    const char* begin = text->data() + prefix.size();
    const char* end = text->data() + text->size();
    const auto [ptr, ec] = std::from_chars(begin, end, value, 16);
    if (ec != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

}  // namespace

DesktopLyrics::DesktopLyrics(QWidget& mainWindow, QMenu& trayMenu, QAction& after, lyrics::Karaoke& karaoke,
                             platform::Registry& registry)
    : m_registry(registry),
      m_bar(std::make_unique<lyrics::DesktopBar>(karaoke, [](QWidget& w, bool through) { platform::setClickThrough(w, through); }))
{
    const QList<QAction*> actions = trayMenu.actions();
    const qsizetype at = actions.indexOf(&after);
    // The new items go before the action that follows `after`. When `after` is absent or last,
    // `before` is null and insertAction appends at the end.
    QAction* before = at >= 0 && at + 1 < actions.size() ? actions.at(at + 1) : nullptr;
    m_show = new QAction(QStringLiteral("桌面歌词"), &trayMenu);
    m_show->setCheckable(true);
    m_lock = new QAction(QStringLiteral("锁定桌面歌词"), &trayMenu);
    m_lock->setCheckable(true);
    trayMenu.insertAction(before, m_show);
    trayMenu.insertAction(before, m_lock);
    // The actions drive the bar. The other direction goes through stateChanged and syncActions,
    // which blocks these signals so no loop forms.
    connect(m_show, &QAction::toggled, this, [this](bool on) { m_bar->setShown(on); });
    connect(m_lock, &QAction::toggled, this, [this](bool on) { m_bar->setLocked(on); });

    m_key = new QShortcut(QKeySequence(kKey.toString()), &mainWindow);
    // The key toggles the show action, so the bar follows the same toggled path as a tray click.
    connect(m_key, &QShortcut::activated, this, [this] { m_show->toggle(); });

    m_saveLater.setSingleShot(true);
    m_saveLater.setInterval(500);
    connect(&m_saveLater, &QTimer::timeout, this, &DesktopLyrics::save);
    // The state is loaded before the stateChanged connection exists, so restoring it starts no
    // save; the checks are synced by hand instead.
    m_bar->setState(load());
    syncActions();
    connect(m_bar.get(), &lyrics::DesktopBar::stateChanged, this, [this] {
        syncActions();
        m_saveLater.start();
    });
}

DesktopLyrics::~DesktopLyrics()
{
    // Writes any change whose timer has not fired yet, so the last drag or toggle is not lost.
    saveNow();
}

void DesktopLyrics::saveNow()
{
    // Only a running timer means an unsaved change; otherwise nothing is written.
    if (m_saveLater.isActive()) {
        m_saveLater.stop();
        save();
    }
}

lyrics::DesktopBar::State DesktopLyrics::load()
{
    lyrics::DesktopBar::State state;
    try {
        // Missing values give the defaults: hidden, locked, and the State's own font size.
        state.shown = readDword(m_registry, keys::shown).value_or(0) != 0;
        state.locked = readDword(m_registry, keys::locked).value_or(1) != 0;
        state.fontSize = int(readDword(m_registry, keys::fontSize).value_or(std::uint32_t(state.fontSize)));
        const QString position = QString::fromStdString(
            m_registry.RegReadString(platform::RootKey::CurrentUser, keys::key, keys::position).text);
        // Two comma-separated integers set placed: " 120, 40" gives (120, 40). "a,40" gives placed
        // false, and "120" leaves placed as the State's default.
        const QStringList xy = position.split(u',');
        bool xOk = false, yOk = false;
        if (xy.size() == 2) {
            state.position = QPoint(xy[0].trimmed().toInt(&xOk), xy[1].trimmed().toInt(&yOk));
            state.placed = xOk && yOk;
        }
    } catch (const platform::RegistryError&) {
        // A value of another type than ours: the defaults stand, and the next save replaces it.
    }
    return state;
}

void DesktopLyrics::save()
{
    const lyrics::DesktopBar::State& state = m_bar->state();
    try {
        // A throw skips every later write. Position is written only once the bar is placed, so an
        // unplaced bar leaves any older saved position as it was.
        m_registry.RegWriteInteger(state.shown ? 1 : 0, keys::shown, keys::key, platform::RootKey::CurrentUser);
        m_registry.RegWriteInteger(state.locked ? 1 : 0, keys::locked, keys::key, platform::RootKey::CurrentUser);
        m_registry.RegWriteInteger(std::uint32_t(state.fontSize), keys::fontSize, keys::key, platform::RootKey::CurrentUser);
        if (state.placed)
            m_registry.RegWriteString(platform::RootKey::CurrentUser, keys::key, keys::position,
                                      QStringLiteral("%1,%2").arg(state.position.x()).arg(state.position.y()).toStdString());
    } catch (const platform::RegistryError&) {
        // The hive could not take it; the bar goes on as it is and the next change tries again.
    }
}

void DesktopLyrics::followSkin(const QImage& skin)
{
    // The cache key stands for the image's data, so a picture already handled returns at once.
    if (skin.isNull() || skin.cacheKey() == m_skinKey)
        return;
    m_skinKey = skin.cacheKey();
    // Smooth scaling down to 1×1 blends the whole picture into one pixel, whose colour the bar
    // takes.
    m_bar->setSkinColor(skin.scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).pixelColor(0, 0));
}

void DesktopLyrics::syncActions()
{
    // Blocked so that setting the checks does not fire toggled and call back into the bar.
    const QSignalBlocker blockShow(m_show);
    const QSignalBlocker blockLock(m_lock);
    m_show->setChecked(m_bar->state().shown);
    m_lock->setChecked(m_bar->state().locked);
    // Locking is offered only while the bar is shown.
    m_lock->setEnabled(m_bar->state().shown);
}

}  // namespace app

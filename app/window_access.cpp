#include "app/window_access.h"

#include <QAccessibleObject>
#include <QApplication>
#include <QWindow>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "app/frm_main.h"
#include "mainwindow/main_form.h"
#include "player/song.h"
#include "scene/accessibility.h"
#include "scene/accessible_element.h"
#include "scene/kinds.h"
#include "scene/reading_order.h"
#include "scene/scene_view.h"

namespace app {

namespace {

constexpr float kVolumeStep = 16; // of the bar's 0..255

// Marks a window that assistive technology must not see (the hidden page lives in one).
constexpr char kKeptFromReaders[] = "lumbraKeptFromReaders";

// The application as readers see it: its windows, less those kept from them.
class ReaderApplication : public QAccessibleApplication {
public:
    int childCount() const override { return int(windows().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QObjectList list = windows();
        return index >= 0 && index < list.size() ? QAccessible::queryAccessibleInterface(list.at(index)) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? int(windows().indexOf(child->object())) : -1;
    }

private:
    static QObjectList windows()
    {
        QObjectList list;
        for (QWindow* w : QGuiApplication::topLevelWindows()) {
            // Windows nobody sees (the web engine renders into one) are no part of what readers read.
            if (w->type() == Qt::Popup || w->type() == Qt::Desktop || !w->isVisible())
                continue;
            QAccessibleInterface* root = w->accessibleRoot();
            QObject* object = root ? root->object() : nullptr;
            if (object && !object->property(kKeptFromReaders).toBool())
                list.append(object);
        }
        return list;
    }
};

QAccessibleInterface* mainWindowFactory(const QString& className, QObject* object)
{
    if (object == qApp && className == QLatin1String(object->metaObject()->className()))
        return new ReaderApplication;
    if (className != QLatin1String(TfrmMain::staticMetaObject.className()))
        return nullptr;
    auto* window = qobject_cast<QWidget*>(object);
    return window ? new scene::SceneWindowAccessible(window) : nullptr;
}

void describe(scene::Element* e, const QString& description)
{
    scene::AccessInfo info = e->accessInfo();
    info.description = description;
    e->setAccessInfo(std::move(info));
}

void setName(scene::Element* e, const QString& name, const QString& shortcut = {})
{
    scene::AccessInfo info = e->accessInfo();
    info.name = name;
    info.shortcut = shortcut;
    e->setAccessInfo(std::move(info));
}

void setRole(scene::Element* e, scene::AccessRole role, std::function<bool()> checked = {})
{
    scene::AccessInfo info = e->accessInfo();
    info.role = role;
    info.checked = std::move(checked);
    e->setAccessInfo(std::move(info));
}

using Swatches = std::vector<std::pair<scene::Rectangle*, const char16_t*>>;

// The background colours of the settings, in the order the arrow keys go through them.
Swatches swatchesOf(const mainwindow::MainForm& f)
{
    return {{f.bg_green, u"黄绿"}, {f.bg_darkGreen, u"草绿"}, {f.Rectangle3, u"翠绿"}, {f.Rectangle4, u"青绿"},
            {f.Rectangle5, u"天蓝"}, {f.Rectangle6, u"钴蓝"}, {f.Rectangle7, u"靛蓝"}, {f.Rectangle8, u"紫罗兰"},
            {f.Rectangle9, u"粉红"}, {f.Rectangle10, u"洋红"}, {f.Rectangle11, u"深红"}, {f.Rectangle12, u"大红"},
            {f.Rectangle13, u"橙色"}, {f.Rectangle14, u"琥珀"}, {f.Rectangle15, u"明黄"}, {f.Rectangle16, u"棕色"},
            {f.Rectangle17, u"橄榄绿"}, {f.Rectangle18, u"钢蓝"}, {f.Rectangle19, u"藕紫"}, {f.Rectangle20, u"土褐"},
            {f.bg_year_2014, u"新年图案"}};
}

bool isChosen(const scene::Element& e) { return e.accessInfo().checked && e.accessInfo().checked(); }

// The texts of the player panel that show the song (the form's sample texts until one is read).
std::vector<scene::Element*> songTexts(const mainwindow::MainForm& f)
{
    return {f.txtSongTitle, f.txtSongAlbum, f.txtSongSinger, f.txtRemainTime, f.txtCurrentChannel};
}

void announceState(scene::Element& e)
{
    if (scene::Scene* sc = e.scene())
        sc->notify(e, scene::SceneChange::State);
}

// Typing goes to the editors: the player's letter and arrow keys do not act from inside one.
bool typingInEditor()
{
    QWidget* focus = QApplication::focusWidget();
    return qobject_cast<QLineEdit*>(focus) || qobject_cast<QPlainTextEdit*>(focus);
}

}  // namespace

void installMainWindowAccessibility()
{
    // Installing twice is harmless: Qt keeps each factory once. Interfaces Qt made before stay as
    // they are; they belong to Qt's cache, which the platform's bridge may still be holding on to.
    QAccessible::installFactory(mainWindowFactory);
}

WindowAccess::WindowAccess(QWidget& window, scene::SceneView& view, mainwindow::MainForm& form, QWidget& page)
    : m_window(window), m_view(view), f(form), m_announcer(*view.scene().root()), m_panels(view, form)
{
    installMainWindowAccessibility();
    page.setFocusPolicy(Qt::NoFocus);
    // The page is not ours to show: where it has a window of its own, readers do not get it.
    page.window()->setProperty(kKeptFromReaders, true);
    nameElements();
    nameSwatches();
    showShortcutsInHints();
    m_listener = view.scene().addChangeListener(
        [this](scene::Element& element, scene::SceneChange change) { onChange(element, change); });
    window.installEventFilter(this);
    // Tab is the view's own key; it is watched only to put the swatches' one stop where it belongs.
    view.installEventFilter(this);
}

WindowAccess::~WindowAccess() { m_view.scene().removeChangeListener(m_listener); }

void WindowAccess::nameElements()
{
    // Buttons named by what they do, in the window's own words.
    setName(f.btnltFmPlayTop_Return, QStringLiteral("频道列表"));
    setName(f.btnFmListTop_Return, QStringLiteral("返回"), QStringLiteral("Esc"));
    setName(f.btnltFmPlayTop_Close, QStringLiteral("关闭"));
    setName(f.btnFmListTop_Close, QStringLiteral("关闭"));
    setName(f.btnFmPlay_Next, QStringLiteral("切歌"), QStringLiteral("Ctrl+Right"));
    setName(f.btnDownload, QStringLiteral("下载这首歌"));
    setName(f.btn_share_slide, QStringLiteral("分享"));
    describe(f.btn_share_slide, f.btn_share_slide->hint());
    setName(f.btn_qq, QStringLiteral("QQ"));
    setName(f.btn_qzone, QStringLiteral("QQ空间"));
    setName(f.btn_renren, QStringLiteral("人人网"));
    setName(f.btn_t_sina, QStringLiteral("新浪微博"));
    setName(f.btn_t_weibo, QStringLiteral("腾讯微博"));
    setName(f.btnOpenDir, QStringLiteral("选择下载目录"));
    setName(f.btnSetClient_Esc, QStringLiteral("取消"), QStringLiteral("Esc"));
    f.imgLastAlbum->setTabStop(true);

    // Play and mute keep their names; whether each is on is their pressed state.
    setName(f.btnFmPlay_Play, QStringLiteral("播放"), QStringLiteral("Space"));
    setRole(f.btnFmPlay_Play, scene::AccessRole::ToggleButton, [this] { return m_playing; });
    setName(f.btnFmPlay_Volume, QStringLiteral("静音"), QStringLiteral("M"));
    setRole(f.btnFmPlay_Volume, scene::AccessRole::ToggleButton, [this] { return m_muted; });

    // The volume as people count it: 0 to 100 %, louder upwards (the bar itself has 0 at the top,
    // its loudest end).
    setName(f.VolumeTrackBar, QStringLiteral("音量"));
    scene::AccessInfo volume = f.VolumeTrackBar->accessInfo();
    volume.percent = true;
    volume.reversed = true;
    f.VolumeTrackBar->setAccessInfo(std::move(volume));

    // Popups are dialogs named by their purpose.
    setName(f.vgpPopvolume, QStringLiteral("音量"));
    setName(f.vgpShare, QStringLiteral("分享"));
    setName(f.MessagePopup1, QStringLiteral("反馈"));

    // What each text of the player shows; until the first song is read they hold the form's
    // samples, which readers must not take for the song.
    describe(f.txtSongTitle, QStringLiteral("歌名"));
    describe(f.txtSongAlbum, QStringLiteral("专辑"));
    describe(f.txtSongSinger, QStringLiteral("歌手"));
    describe(f.txtRemainTime, QStringLiteral("剩余时间"));
    describe(f.txtCurrentChannel, QStringLiteral("频道"));
    for (scene::Element* text : songTexts(f))
        setRole(text, scene::AccessRole::Ignored);
    setName(f.lyricsbox, QStringLiteral("歌词"));
    f.lyricsbox->setTabStop(false); // nothing in it reacts to keys; a reader still lists its lines

    // Text boxes carry the label beside them as their name.
    setName(f.AddressTextBox, f.AddressLabel->text());
    setName(f.PortTextBox, f.PortLabel->text());
    setName(f.UserTextBox, f.UserLabel->text());
    setName(f.PasswordTextBox, f.PasswordLabel->text());
    setName(f.saveText, f.saveLabel->text());
    setName(f.mmoNo, QStringLiteral("联系方式"));
    setName(f.mmoSuggest, QStringLiteral("建议"));

    // The settings tabs: pages reached with Tab, the shown one selected.
    const std::pair<scene::Label*, scene::Rectangle*> tabs[] = {
        {f.lbSetLeft_Skin, f.RectShow}, {f.lbSetLeft_Normal, f.RectNormal}, {f.lbSetLeft_NetWork, f.RectNet}};
    for (auto [label, page] : tabs) {
        setRole(label, scene::AccessRole::PageTab, [page] { return page->visible(); });
        label->setTabStop(true);
    }
    // The skin preview is a picture of the player, not a second player.
    setRole(f.RectangleDemo, scene::AccessRole::Ignored);
}

void WindowAccess::nameSwatches()
{
    scene::Rectangle* demo = f.RectangleDemo;
    for (auto [swatch, name] : swatchesOf(f)) {
        // The chosen swatch is the one the preview shows.
        const bool picture = swatch == f.bg_year_2014;
        setRole(swatch, scene::AccessRole::RadioButton, [swatch, demo, picture] {
            if (picture)
                return demo->fillMode() == scene::FillMode::Picture;
            return demo->fillMode() == scene::FillMode::Solid && demo->fillColor() == swatch->fillColor();
        });
        setName(swatch, QString::fromUtf16(name));
    }
    keepOneSwatchTabStop();
}

void WindowAccess::keepOneSwatchTabStop()
{
    // One group, one stop: the chosen colour, else the first.
    const Swatches swatches = swatchesOf(f);
    scene::Element* stop = swatches.front().first;
    for (auto [swatch, name] : swatches)
        if (isChosen(*swatch))
            stop = swatch;
    for (auto [swatch, name] : swatches)
        swatch->setTabStop(swatch == stop);
}

bool WindowAccess::swatchKey(int qtKey)
{
    const int step = qtKey == Qt::Key_Right || qtKey == Qt::Key_Down ? 1
                     : qtKey == Qt::Key_Left || qtKey == Qt::Key_Up  ? -1
                                                                      : 0;
    const Swatches swatches = swatchesOf(f);
    const scene::Element* focused = m_view.scene().focused();
    auto at = std::find_if(swatches.begin(), swatches.end(), [focused](const auto& s) { return s.first == focused; });
    if (step == 0 || at == swatches.end() || !m_view.hasFocus())
        return false;
    const auto n = std::ptrdiff_t(swatches.size());
    scene::Rectangle* target = swatches[std::size_t(((at - swatches.begin()) + step + n) % n)].first;
    // Arrows choose, as in any group of radio buttons; the focus follows the choice.
    target->click();
    for (auto [swatch, name] : swatches)
        swatch->setTabStop(swatch == target);
    m_view.focusElement(*target, Qt::OtherFocusReason);
    for (auto [swatch, name] : swatches)
        announceState(*swatch);
    return true;
}

void WindowAccess::nameChannels()
{
    // A choice among the channels: the one playing now is the chosen one.
    const scene::Text* current = f.txtCurrentChannel;
    scene::visitInReadingOrder(*f.ltFmList_Clinet, [current](scene::Element& e) {
        auto* button = dynamic_cast<scene::Button*>(&e);
        if (!button || e.accessInfo().role == scene::AccessRole::RadioButton)
            return true;
        setRole(button, scene::AccessRole::RadioButton, [button, current] {
            return button->text().trimmed().compare(current->text().trimmed(), Qt::CaseInsensitive) == 0;
        });
        return false;
    });
}

void WindowAccess::showShortcutsInHints()
{
    f.btnFmPlay_Play->setHint(f.btnFmPlay_Play->hint() + QStringLiteral("（空格）"));
    f.btnFmPlay_Next->setHint(f.btnFmPlay_Next->hint() + QStringLiteral("（Ctrl+→）"));
    f.btnFmPlay_Volume->setHint(f.btnFmPlay_Volume->hint() + QStringLiteral("（M；音量 ↑/↓）"));
}

bool WindowAccess::hasFocus(const scene::Element& e) const
{
    return m_view.hasFocus() && m_view.scene().focused() == &e;
}

void WindowAccess::playStateChanged(int playState)
{
    const bool playing = playState == 1;
    if (playing == m_playing)
        return;
    m_playing = playing;
    announceState(*f.btnFmPlay_Play);
    m_announcer.say(playing ? QStringLiteral("正在播放") : QStringLiteral("已暂停"));
}

void WindowAccess::muteChanged(bool muted)
{
    if (muted == m_muted)
        return;
    m_muted = muted;
    announceState(*f.btnFmPlay_Volume);
    m_announcer.say(muted ? QStringLiteral("已静音") : QStringLiteral("已取消静音"));
}

void WindowAccess::songShown(const player::Song& song)
{
    if (!m_songShown) {
        m_songShown = true;
        for (scene::Element* text : songTexts(f))
            setRole(text, scene::AccessRole::Auto);
    }
    m_window.setAccessibleDescription(
        QStringLiteral("正在播放：%1，%2，频道：%3").arg(song.title, song.artist, song.channel));
    const QString key = song.title + u'\n' + song.artist;
    if (song.title.isEmpty() || key == m_lastSong)
        return;
    m_lastSong = key;
    QString notice = song.artist.isEmpty() ? song.title : QStringLiteral("%1，%2").arg(song.title, song.artist);
    if (!song.channel.isEmpty() && song.channel != m_lastChannel)
        notice += QStringLiteral("，频道：%1").arg(song.channel);
    m_lastChannel = song.channel;
    m_announcer.say(notice);
}

void WindowAccess::onChange(scene::Element& element, scene::SceneChange change)
{
    if (change != scene::SceneChange::Shown && change != scene::SceneChange::Hidden)
        return;
    if (&element == f.pnFmList && change == scene::SceneChange::Shown)
        nameChannels();
    if (&element == f.pnSet && change == scene::SceneChange::Shown)
        keepOneSwatchTabStop();
    // A page of the settings came or went: its tab is selected or no longer.
    const std::pair<scene::Label*, scene::Rectangle*> tabs[] = {
        {f.lbSetLeft_Skin, f.RectShow}, {f.lbSetLeft_Normal, f.RectNormal}, {f.lbSetLeft_NetWork, f.RectNet}};
    for (auto [label, page] : tabs)
        if (&element == page)
            announceState(*label);
}

bool WindowAccess::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &m_view) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                keepOneSwatchTabStop();
        }
        return QObject::eventFilter(watched, event);
    }
    // Keys reach the window only when the focused control did not use them.
    if (event->type() == QEvent::KeyPress && shortcut(*static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

void WindowAccess::changeVolume(float step)
{
    scene::TrackBar& bar = *f.VolumeTrackBar;
    bar.setValue(bar.value() + step);
    // On the bar itself a reader hears the new value from the bar.
    if (!hasFocus(bar))
        m_announcer.say(QStringLiteral("音量 %1%").arg(std::lround(scene::readerValueOf(bar))));
}

bool WindowAccess::shortcut(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    if (key.key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        // The panel shown or sliding in; one sliding out is disabled until it is gone.
        if (f.pnSet->visible() && f.pnSet->enabled())
            f.btnSetClient_Esc->click();
        else if (f.pnFmList->visible() && f.pnFmList->enabled())
            f.btnFmListTop_Return->click();
        else
            return false;
        return true;
    }
    if (typingInEditor())
        return false;
    if (key.key() == Qt::Key_Right && mods == Qt::ControlModifier) {
        f.btnFmPlay_Next->click();
        return true;
    }
    if (mods != Qt::NoModifier)
        return false;
    if (swatchKey(key.key()))
        return true;
    switch (key.key()) {
    case Qt::Key_Space: f.btnFmPlay_Play->click(); return true;
    case Qt::Key_M: f.btnFmPlay_Volume->click(); return true;
    // The bar has 0 at the top, the loudest setting.
    case Qt::Key_Up: changeVolume(-kVolumeStep); return true;
    case Qt::Key_Down: changeVolume(kVolumeStep); return true;
    default: return false;
    }
}

}  // namespace app

#include "app/window_access.h"

#include <QAccessibleObject>
#include <QApplication>
#include <QWindow>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QWidget>

#include <utility>

#include "app/frm_main.h"
#include "scene/accessibility.h"
#include "mainwindow/main_form.h"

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
            if (w->type() == Qt::Popup || w->type() == Qt::Desktop)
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

WindowAccess::WindowAccess(QWidget& window, mainwindow::MainForm& form, QWidget& page) : f(form)
{
    installMainWindowAccessibility();
    page.setFocusPolicy(Qt::NoFocus);
    // The page is not ours to show: where it has a window of its own, readers do not get it.
    page.window()->setProperty(kKeptFromReaders, true);
    nameElements();
    nameSwatches();
    showShortcutsInHints();
    window.installEventFilter(this);
}

void WindowAccess::nameElements()
{
    // Buttons named by what they do, in the window's own words.
    setName(f.btnltFmPlayTop_Return, QStringLiteral("频道列表"));
    setName(f.btnFmListTop_Return, QStringLiteral("返回"), QStringLiteral("Esc"));
    setName(f.btnltFmPlayTop_Close, QStringLiteral("关闭"));
    setName(f.btnFmListTop_Close, QStringLiteral("关闭"));
    setName(f.btnFmPlay_Next, QStringLiteral("切歌"), QStringLiteral("Ctrl+Right"));
    setName(f.btnFmPlay_Play, QStringLiteral("暂停"), QStringLiteral("Space"));
    setName(f.btnFmPlay_Volume, QStringLiteral("静音"), QStringLiteral("M"));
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
    setName(f.VolumeTrackBar, QStringLiteral("音量"));
    f.imgLastAlbum->setTabStop(true);

    // Popups are dialogs named by their purpose.
    setName(f.vgpPopvolume, QStringLiteral("音量"));
    setName(f.vgpShare, QStringLiteral("分享"));
    setName(f.MessagePopup1, QStringLiteral("反馈"));

    // What each text of the player shows.
    describe(f.txtSongTitle, QStringLiteral("歌名"));
    describe(f.txtSongAlbum, QStringLiteral("专辑"));
    describe(f.txtSongSinger, QStringLiteral("歌手"));
    describe(f.txtRemainTime, QStringLiteral("剩余时间"));
    describe(f.txtCurrentChannel, QStringLiteral("频道"));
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

    // The settings tabs: pages reached with Tab, the shown one checked.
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
    const std::pair<scene::Rectangle*, const char16_t*> swatches[] = {
        {f.bg_green, u"黄绿"}, {f.bg_darkGreen, u"草绿"}, {f.Rectangle3, u"翠绿"}, {f.Rectangle4, u"青绿"},
        {f.Rectangle5, u"天蓝"}, {f.Rectangle6, u"钴蓝"}, {f.Rectangle7, u"靛蓝"}, {f.Rectangle8, u"紫罗兰"},
        {f.Rectangle9, u"粉红"}, {f.Rectangle10, u"洋红"}, {f.Rectangle11, u"深红"}, {f.Rectangle12, u"大红"},
        {f.Rectangle13, u"橙色"}, {f.Rectangle14, u"琥珀"}, {f.Rectangle15, u"明黄"}, {f.Rectangle16, u"棕色"},
        {f.Rectangle17, u"橄榄绿"}, {f.Rectangle18, u"钢蓝"}, {f.Rectangle19, u"藕紫"}, {f.Rectangle20, u"土褐"},
        {f.bg_year_2014, u"新年图案"}};
    scene::Rectangle* demo = f.RectangleDemo;
    for (auto [swatch, name] : swatches) {
        // The chosen swatch is the one the preview shows.
        const bool picture = swatch == f.bg_year_2014;
        setRole(swatch, scene::AccessRole::RadioButton, [swatch, demo, picture] {
            if (picture)
                return demo->fillMode() == scene::FillMode::Picture;
            return demo->fillMode() == scene::FillMode::Solid && demo->fillColor() == swatch->fillColor();
        });
        setName(swatch, QString::fromUtf16(name));
        swatch->setTabStop(true);
    }
}

void WindowAccess::showShortcutsInHints()
{
    f.btnFmPlay_Play->setHint(f.btnFmPlay_Play->hint() + QStringLiteral("（空格）"));
    f.btnFmPlay_Next->setHint(f.btnFmPlay_Next->hint() + QStringLiteral("（Ctrl+→）"));
    f.btnFmPlay_Volume->setHint(f.btnFmPlay_Volume->hint() + QStringLiteral("（M；音量 ↑/↓）"));
}

void WindowAccess::playStateChanged(int playState)
{
    f.btnFmPlay_Play->setAccessibleName(playState == 1 ? QStringLiteral("暂停") : QStringLiteral("播放"));
}

bool WindowAccess::eventFilter(QObject* watched, QEvent* event)
{
    // Keys reach the window only when the focused control did not use them.
    if (event->type() == QEvent::KeyPress && shortcut(*static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}

bool WindowAccess::shortcut(const QKeyEvent& key)
{
    const Qt::KeyboardModifiers mods = key.modifiers() & ~Qt::KeypadModifier;
    if (key.key() == Qt::Key_Escape && mods == Qt::NoModifier) {
        if (f.pnSet->visible() && f.pnSet->x() == 0)
            f.btnSetClient_Esc->click();
        else if (f.pnFmList->visible() && f.pnFmList->x() == 0)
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
    switch (key.key()) {
    case Qt::Key_Space: f.btnFmPlay_Play->click(); return true;
    case Qt::Key_M: f.btnFmPlay_Volume->click(); return true;
    // The bar has 0 at the top, the loudest setting.
    case Qt::Key_Up: f.VolumeTrackBar->setValue(f.VolumeTrackBar->value() - kVolumeStep); return true;
    case Qt::Key_Down: f.VolumeTrackBar->setValue(f.VolumeTrackBar->value() + kVolumeStep); return true;
    default: return false;
    }
}

}  // namespace app

// What a screen reader sees of a scene view: nodes in reading order with roles and names, a tree
// whose parents and children agree, actions that click from the event loop, and the changes it hears.
#include "tests/scene/scene_fixture.h"
#include "scene/accessibility.h"
#include "scene/scene_view.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QTimer>
#include <QtTest/QTest>

#include <cmath>
#include <functional>

using namespace scene;
using scene::sample::SampleScene;

namespace {

struct ReadableView {
    SampleScene sample;
    SceneView view;
    ReadableView() : view(*sample.scene)
    {
        view.resize(734, 500);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QAccessibleInterface* root() const { return QAccessible::queryAccessibleInterface(const_cast<SceneView*>(&view)); }
};

QString describe(QAccessibleInterface* i)
{
    return QStringLiteral("%1:%2").arg(int(i->role()), 0, 16).arg(i->text(QAccessible::Name));
}

QStringList childrenOf(QAccessibleInterface* parent)
{
    QStringList out;
    for (int i = 0; i < parent->childCount(); ++i)
        out << describe(parent->child(i));
    return out;
}

// Every node's parent lists it at the index it gives, all the way down.
void expectConsistent(QAccessibleInterface* parent)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QAccessibleInterface* c = parent->child(i);
        ASSERT_NE(c, nullptr);
        SCOPED_TRACE(describe(c).toStdString());
        EXPECT_EQ(c->parent(), parent);
        EXPECT_EQ(parent->indexOfChild(c), i);
        expectConsistent(c);
    }
}

QString node(QAccessible::Role role, const QString& name) { return QStringLiteral("%1:%2").arg(int(role), 0, 16).arg(name); }

// Runs what was posted to the event loop so far: a call posted now runs after all of it.
void runPostedCalls(QObject& context)
{
    bool reached = false;
    QTimer::singleShot(0, &context, [&reached] { reached = true; });
    EXPECT_TRUE(QTest::qWaitFor([&reached] { return reached; }));
}

bool waitUntil(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 1000);
}

void setAccess(Element& e, AccessRole role, std::function<bool()> checked)
{
    AccessInfo info = e.accessInfo();
    info.role = role;
    info.checked = std::move(checked);
    e.setAccessInfo(std::move(info));
}

} // namespace

TEST(Accessibility, ThePlayerPanelReadsInRowsWithRolesAndNames)
{
    ReadableView v;
    v.sample.get(u"btnltFmPlayTop_Close").setAccessibleName(QStringLiteral("关闭"));
    v.sample.get(u"lyricsbox").setAccessibleName(QStringLiteral("歌词"));
    QAccessibleInterface* root = v.root();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->role(), QAccessible::Pane);
    // Hidden panels, closed popups, containers and the pictures without a click are not listed;
    // the remaining time inside the cover reads before the download button beside it.
    const QStringList expected = {
        node(QAccessible::Button, QStringLiteral("频道列表")), node(QAccessible::Button, QStringLiteral("设置")),
        node(QAccessible::Button, QStringLiteral("反馈")), node(QAccessible::Button, QStringLiteral("关闭")),
        node(QAccessible::StaticText, QStringLiteral("当前频道：温暖冬日")),
        node(QAccessible::StaticText, QStringLiteral("-00:00")), node(QAccessible::Button, QStringLiteral("下载这首歌")),
        node(QAccessible::StaticText, QStringLiteral("Say Hello")),
        node(QAccessible::StaticText, QStringLiteral("《These Friends Of Mine》")),
        node(QAccessible::StaticText, QStringLiteral("Mira Solen")), node(QAccessible::List, QStringLiteral("歌词")),
        node(QAccessible::Button, QStringLiteral("播放/暂停")), node(QAccessible::Button, QStringLiteral("切歌")),
        node(QAccessible::Button, QStringLiteral("静音/恢复")),
        node(QAccessible::Button, QStringLiteral("喜欢，就分享给你的朋友吧！")),
    };
    EXPECT_EQ(childrenOf(root), expected) << childrenOf(root).join(u'\n').toStdString();
    // The lyric list holds one item per line, named by the line.
    QAccessibleInterface* lyrics = root->child(10);
    ASSERT_NE(lyrics, nullptr);
    EXPECT_EQ(childrenOf(lyrics), (QStringList{node(QAccessible::ListItem, QStringLiteral("清晨的风吹过窗台")),
                                               node(QAccessible::ListItem, QStringLiteral("我们一起唱着旧歌")),
                                               node(QAccessible::ListItem, QStringLiteral("Say hello to the morning light")),
                                               node(QAccessible::ListItem, QStringLiteral("灯火一盏一盏亮起"))}));
    expectConsistent(root);

    // Where the title is drawn is where the reader says it is.
    QAccessibleInterface* title = root->child(7);
    const QRect expectedRect(v.view.mapToGlobal(QPoint(418, 86 + 25)), QSize(307, 30));
    EXPECT_EQ(title->rect(), expectedRect);
    EXPECT_EQ(root->childAt(expectedRect.center().x(), expectedRect.center().y()), title);
}

TEST(Accessibility, TheSettingsPanelListsBoxesAndEditorsAndLeavesOutIgnoredParts)
{
    ReadableView v;
    v.sample.get(u"pnFmPlay").setVisible(false);
    v.sample.get(u"pnSet").setVisible(true);
    v.sample.get(u"saveText").setAccessibleName(QStringLiteral("下载目录"));
    AccessInfo ignored;
    ignored.role = AccessRole::Ignored;
    v.sample.get(u"AddressLabel").setAccessInfo(ignored);
    bool chosen = true;
    AccessInfo radio;
    radio.name = QStringLiteral("网络");
    radio.role = AccessRole::RadioButton;
    radio.checked = [&] { return chosen; };
    v.sample.get(u"RectNet").setAccessInfo(radio);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const QWidget* editor = v.view.editorFor(v.sample.get<TextBox>(u"saveText"));
        return editor && editor->isVisible();
    }));
    QAccessibleInterface* root = v.root();
    const QStringList children = childrenOf(root);
    EXPECT_TRUE(children.contains(node(QAccessible::CheckBox, QStringLiteral("是否使用代理服务器")))) << children.join(u'\n').toStdString();
    EXPECT_FALSE(children.contains(node(QAccessible::StaticText, QStringLiteral("代理地址"))));
    // The text box speaks through its real editor, named as the element; the button inside it is its neighbour.
    const int folder = int(children.indexOf(node(QAccessible::EditableText, QStringLiteral("下载目录"))));
    ASSERT_GE(folder, 0) << children.join(u'\n').toStdString();
    EXPECT_NE(root->child(folder)->object(), nullptr);
    EXPECT_EQ(children.value(folder + 1), node(QAccessible::Button, QStringLiteral("...")));
    // A radio button says whether it is the chosen one.
    const int net = int(children.indexOf(node(QAccessible::RadioButton, QStringLiteral("网络"))));
    ASSERT_GE(net, 0);
    EXPECT_TRUE(root->child(net)->state().checkable);
    EXPECT_TRUE(root->child(net)->state().checked);
    chosen = false;
    EXPECT_FALSE(root->child(net)->state().checked);
    expectConsistent(root);
}

TEST(Accessibility, ActionsClickFromTheEventLoopAndOnlyWhatShows)
{
    ReadableView v;
    int clicks = 0;
    auto& next = v.sample.get(u"btnFmPlay_Next");
    next.setHandler(SceneEvent::Click, [&](Element&) { ++clicks; });
    QAccessibleInterface* iface = v.view.accessibility()->interfaceOf(next);
    ASSERT_NE(iface->actionInterface(), nullptr);
    EXPECT_EQ(iface->actionInterface()->actionNames(),
              (QStringList{QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::setFocusAction()}));
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(clicks, 0) << "the reader's call returns before the click runs";
    EXPECT_TRUE(QTest::qWaitFor([&] { return clicks == 1; }));

    // A hidden or disabled button does nothing.
    next.setEnabled(false);
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    runPostedCalls(v.view);
    EXPECT_TRUE(iface->state().disabled);
    EXPECT_EQ(clicks, 1);

    // The volume bar takes values and steps while its popup is open.
    v.sample.get<Popup>(u"vgpPopvolume").open();
    auto& bar = v.sample.get<TrackBar>(u"VolumeTrackBar");
    QAccessibleInterface* slider = v.view.accessibility()->interfaceOf(bar);
    ASSERT_NE(slider->valueInterface(), nullptr);
    slider->valueInterface()->setCurrentValue(100.0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.value() == 100.0f; })) << bar.value();
    slider->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.value() > 100.0f; })) << bar.value();
}

// What a reader hears of changes needs a platform that carries them (the AT-SPI test covers it);
// here: the names it reads after them, the popup's dialog, and interfaces leaving with elements.
TEST(Accessibility, NamesFollowChangesAndInterfacesGoWithTheirElements)
{
    ReadableView v;
    SceneAccessibility& access = *v.view.accessibility();
    auto& title = v.sample.get<Text>(u"txtSongTitle");
    QAccessibleInterface* titleFace = access.interfaceOf(title);
    title.setText(QStringLiteral("新的歌"));
    EXPECT_EQ(titleFace->text(QAccessible::Name), QStringLiteral("新的歌"));
    auto& play = v.sample.get(u"btnFmPlay_Play");
    play.setAccessibleName(QStringLiteral("暂停"));
    EXPECT_EQ(access.interfaceOf(play)->text(QAccessible::Name), QStringLiteral("暂停"));

    // The keyboard focus shows in the state and as the focus child.
    v.view.activateWindow();
    v.view.setFocus();
    QTest::keyClick(&v.view, Qt::Key_Tab);
    Element* focused = v.sample.scene->focused();
    ASSERT_NE(focused, nullptr);
    EXPECT_TRUE(access.interfaceOf(*focused)->state().focused);
    EXPECT_EQ(v.root()->focusChild(), access.interfaceOf(*focused));
    EXPECT_FALSE(v.root()->state().focused) << "only the element that has the focus says so";

    // A popup is a dialog in a window of its own, named after the popup.
    auto& share = v.sample.get<Popup>(u"vgpShare");
    share.setAccessibleName(QStringLiteral("分享"));
    share.open();
    QWidget* window = v.view.popupWindow(share);
    ASSERT_NE(window, nullptr);
    QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(window);
    EXPECT_EQ(dialog->role(), QAccessible::Dialog);
    EXPECT_EQ(dialog->text(QAccessible::Name), QStringLiteral("分享"));
    EXPECT_EQ(access.viewOf(v.sample.get(u"btn_qq")), window);
    share.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return access.viewOf(v.sample.get(u"btn_qq")) == nullptr; }));

    // An element that leaves the scene takes its interface along.
    auto* lyricBox = v.sample.scene->find<ListBox>(u"lyricsbox");
    ListItem* first = lyricBox->itemByIndex(0);
    const QAccessible::Id id = QAccessible::uniqueId(access.interfaceOf(*first));
    EXPECT_TRUE(access.isLive(first));
    lyricBox->clear();
    EXPECT_EQ(QAccessible::accessibleInterface(id), nullptr);
}

// States as readers expect them of each kind of control: a toggle is pressed in, the shown tab is
// selected (not checked), a volume bar reads 0..100 % louder upwards, the current lyric line is the
// list's selected item, and a scrolled list is as large as the part of it that shows.
TEST(Accessibility, TogglesTabsPercentBarsAndTheCurrentLine)
{
    ReadableView v;
    SceneAccessibility& access = *v.view.accessibility();

    bool on = true;
    auto& play = v.sample.get(u"btnFmPlay_Play");
    setAccess(play, AccessRole::ToggleButton, [&on] { return on; });
    QAccessibleInterface* toggle = access.interfaceOf(play);
    EXPECT_EQ(toggle->role(), QAccessible::Button);
    EXPECT_TRUE(toggle->state().checkable && toggle->state().checked && toggle->state().pressed);
    on = false;
    EXPECT_FALSE(toggle->state().checked || toggle->state().pressed);

    bool shown = true;
    auto& tab = v.sample.get(u"lbSetLeft_Skin");
    setAccess(tab, AccessRole::PageTab, [&shown] { return shown; });
    const QAccessible::State tabState = access.interfaceOf(tab)->state();
    EXPECT_TRUE(tabState.selectable && tabState.selected);
    EXPECT_FALSE(tabState.checkable || tabState.checked);

    v.sample.get<Popup>(u"vgpPopvolume").open();
    auto& bar = v.sample.get<TrackBar>(u"VolumeTrackBar");
    AccessInfo volume = bar.accessInfo();
    volume.percent = true;
    volume.reversed = true;
    bar.setAccessInfo(volume);
    QAccessibleValueInterface* value = access.interfaceOf(bar)->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->minimumValue().toDouble(), 0.0);
    EXPECT_EQ(value->maximumValue().toDouble(), 100.0);
    const struct {
        float bar;
        double percent;
    } readings[] = {{0, 100}, {255, 0}, {51, 80}};
    for (const auto& r : readings) {
        bar.setValue(r.bar);
        EXPECT_EQ(value->currentValue().toDouble(), r.percent) << r.bar;
    }
    value->setCurrentValue(20.0);
    EXPECT_TRUE(waitUntil([&] { return std::abs(bar.value() - 204.0f) < 0.5f; })) << bar.value();
    access.interfaceOf(bar)->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_TRUE(waitUntil([&] { return value->currentValue().toDouble() > 20.0; })) << "up is louder";

    auto* lyrics = v.sample.scene->find<ListBox>(u"lyricsbox");
    const Element* current = lyrics->itemByIndex(1);
    AccessInfo lines = lyrics->accessInfo();
    lines.current = [&current] { return current; };
    lyrics->setAccessInfo(lines);
    EXPECT_FALSE(access.interfaceOf(*lyrics->itemByIndex(0))->state().selected);
    EXPECT_TRUE(access.interfaceOf(*lyrics->itemByIndex(1))->state().selected);
    const QRect list = access.interfaceOf(*lyrics)->rect();
    EXPECT_EQ(list.width(), 307);
    EXPECT_LE(list.height(), 500 - 181) << "the part of the 10,000 high box that shows";
}

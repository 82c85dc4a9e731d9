// The scene view: dirty regions, an idle window that paints nothing, moving the window by its
// ground, pointer and keyboard input, style triggers and the real editors over text boxes.
#include "tests/scene/scene_fixture.h"
#include "scene/scene_view.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QtTest/QTest>

using namespace scene;
using scene::sample::SampleScene;

namespace {

// The event's button is Left for press and release and none for a move, while buttons is what is
// held; the global point lets the view follow a drag in screen coordinates.
void sendMouse(QWidget& w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(at), QPointF(w.mapToGlobal(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

struct ShownView {
    SampleScene sample;
    SceneView view;
    // The view is built on the sample's scene, so sample must stay declared before view.
    ShownView() : view(*sample.scene)
    {
        view.resize(734, 500);
        view.move(100, 100);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Tests start from a window that has painted at least once, so later paint counts have a
        // settled baseline.
        EXPECT_TRUE(QTest::qWaitFor([this] { return view.paintCount() > 0; }));
    }
};

} // namespace

TEST(SceneView, IdleWindowPaintsNothingAndChangesRepaintOnlyTheirArea)
{
    ShownView v;
    const int settled = v.view.paintCount();
    EXPECT_GT(settled, 0);
    // That nothing paints can only be seen by letting time pass.
    QTest::qWait(300);
    EXPECT_EQ(v.view.paintCount(), settled);
    // The fixture stopped the disc animation, so with nothing running the animator's timer is off.
    EXPECT_FALSE(v.sample.scene->animator().timerActive());

    std::vector<QRectF> dirty;
    v.sample.scene->addRepaintListener([&](const Element*, const QRectF& r) { dirty.push_back(r); });
    v.sample.get<Text>(u"txtSongTitle").setText(QStringLiteral("新的歌"));
    ASSERT_FALSE(dirty.empty());
    for (const QRectF& r : dirty)
        EXPECT_TRUE(QRectF(410, 103, 323, 46).contains(r)) << r.x() << "," << r.y();
    // The widget paints later, through the event loop, so the test waits for the count to rise.
    EXPECT_TRUE(QTest::qWaitFor([&] { return v.view.paintCount() > settled; }));

    // Changes inside a closed popup or a hidden panel repaint nothing.
    dirty.clear();
    v.sample.get<TrackBar>(u"VolumeTrackBar").setValue(100);
    v.sample.get<CheckBox>(u"IsUseProxy").setChecked(true);
    // One failure is reported per unexpected rectangle, naming where it was.
    for (const QRectF& r : dirty)
        ADD_FAILURE() << "unexpected repaint at " << r.x() << "," << r.y();
}

TEST(SceneView, SettersGivenTheValuesAnElementHasRepaintNothing)
{
    SampleScene sample;
    auto& title = sample.get<Text>(u"txtSongTitle");
    auto& ground = sample.get<Rectangle>(u"album_bg");
    auto& cover = sample.get<Image>(u"imgAlbum");
    const std::vector<std::function<void()>> setters = {
        [&] { title.setText(QStringLiteral("小雨")); },
        [&] { title.setTextColor(QColor(0xFF, 0x33, 0x66)); },
        [&] { title.setFontFamily(QStringLiteral("Tahoma")); },
        [&] { title.setHorizontalAlign(TextAlign::Far); },
        [&] { title.setVerticalAlign(TextAlign::Near); },
        [&] { title.setWordWrap(true); },
        [&] { ground.setFillColor(QColor(0x10, 0x20, 0x30)); },
        [&] { ground.setOutline(QColor(0x40, 0x50, 0x60)); },
        [&] { ground.setCornerRadius(4); },
        [&] { cover.setFit(ImageFit::Stretch); },
    };
    // The first pass brings every property to its value, so the second pass, watched below, sets
    // only values already held.
    for (const auto& set : setters)
        set();
    std::vector<QRectF> dirty;
    sample.scene->addRepaintListener([&](const Element*, const QRectF& r) { dirty.push_back(r); });
    for (const auto& set : setters)
        set();
    for (const QRectF& r : dirty)
        ADD_FAILURE() << "unexpected repaint at " << r.x() << "," << r.y();
    // A real change still repaints.
    title.setTextColor(QColor(0x00, 0x33, 0x66));
    EXPECT_FALSE(dirty.empty());
}

TEST(SceneView, PressOnEmptyGroundMovesTheWindowAndOnAnElementDoesNot)
{
    ShownView v;
    const QPoint start = v.view.pos();
    // The title text is hit-testable: no move.
    sendMouse(v.view, QEvent::MouseButtonPress, {450, 120}, Qt::LeftButton);
    sendMouse(v.view, QEvent::MouseMove, {480, 150}, Qt::LeftButton);
    sendMouse(v.view, QEvent::MouseButtonRelease, {480, 150}, Qt::NoButton);
    EXPECT_EQ(v.view.pos(), start);
    // The lyric lines are not: the window follows the pointer.
    sendMouse(v.view, QEvent::MouseButtonPress, {600, 450}, Qt::LeftButton);
    sendMouse(v.view, QEvent::MouseMove, {650, 470}, Qt::LeftButton);
    sendMouse(v.view, QEvent::MouseButtonRelease, {650, 470}, Qt::NoButton);
    // The window moves by exactly the pointer's travel from press to release, (650, 470) minus
    // (600, 450).
    EXPECT_EQ(v.view.pos(), start + QPoint(50, 20));
}

TEST(SceneView, ClicksReachHandlersAndHoverRunsTheStyle)
{
    ShownView v;
    auto& play = v.sample.get<PictureButton>(u"btnFmPlay_Play");
    int clicks = 0, enters = 0;
    play.setHandler(SceneEvent::Click, [&](Element&) { ++clicks; });
    play.setHandler(SceneEvent::MouseEnter, [&](Element&) { ++enters; });
    // The point is the form's offsets for the button plus 25 in each direction.
    const QPoint at(152 + 25, 86 + 342 + 25);
    sendMouse(v.view, QEvent::MouseMove, at, Qt::NoButton);
    EXPECT_EQ(enters, 1);
    // Hovering a hit-testable button also switches the view's cursor to the pointing hand.
    EXPECT_EQ(v.view.cursor().shape(), Qt::PointingHandCursor);
    v.sample.step(0.1);
    EXPECT_NEAR(play.styleProgress(0), 0.5f, 0.01f); // halfway through the 0.2 s hover
    v.sample.step(0.2);
    // Past the 0.2 s hover, after 0.3 s in all, progress stays at 1.
    EXPECT_EQ(play.styleProgress(0), 1.0f);
    sendMouse(v.view, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(v.view, QEvent::MouseButtonRelease, at, Qt::NoButton);
    EXPECT_EQ(clicks, 1);
    // Released elsewhere: no click.
    sendMouse(v.view, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(v.view, QEvent::MouseButtonRelease, {5, 300}, Qt::NoButton);
    EXPECT_EQ(clicks, 1);
    sendMouse(v.view, QEvent::MouseMove, {5, 300}, Qt::NoButton);
    // Once the pointer leaves, the hover style runs back to 0 within 0.3 s.
    v.sample.step(0.3);
    EXPECT_EQ(play.styleProgress(0), 0.0f);
}

TEST(CheckBox, ClickIsRaisedBeforeTheStateFlipsByPointerAndKeyboard)
{
    ShownView v;
    // The settings panel is swapped in so the pointer reaches its check box.
    v.sample.get(u"pnFmPlay").setVisible(false);
    v.sample.get(u"pnSet").setVisible(true);
    auto& box = v.sample.get<CheckBox>(u"IsUseProxy");
    std::vector<bool> seen;
    // The handler records the state at the moment of the click, so false, true, false shows each
    // click seen before its flip.
    box.setHandler(SceneEvent::Click, [&](Element& e) { seen.push_back(e.isChecked()); });
    const QPoint at(240 + 38 + 10, 86 + 30 + 13);
    sendMouse(v.view, QEvent::MouseButtonPress, at, Qt::LeftButton);
    sendMouse(v.view, QEvent::MouseButtonRelease, at, Qt::NoButton);
    EXPECT_TRUE(box.isChecked());
    // The press also gave the box keyboard focus, so the keys below reach it.
    EXPECT_EQ(v.sample.scene->focused(), &box);
    QTest::keyClick(&v.view, Qt::Key_Space);
    EXPECT_FALSE(box.isChecked());
    QTest::keyClick(&v.view, Qt::Key_Return);
    EXPECT_TRUE(box.isChecked());
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false}));
}

TEST(TextBox, RealEditorsFollowTheElementBothWays)
{
    ShownView v;
    v.sample.get(u"pnFmPlay").setVisible(false);
    v.sample.get(u"pnSet").setVisible(true);
    auto& address = v.sample.get<TextBox>(u"AddressTextBox");
    QLineEdit* editor = nullptr;
    QLineEdit* password = nullptr;
    QLineEdit* folder = nullptr;
    // The editors show the panel with the next turn of the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        // The three editors are told apart by which contains a point inside the address, password
        // and folder boxes.
        for (auto* e : v.view.findChildren<QLineEdit*>()) {
            if (e->geometry().contains(QPoint(240 + 198 + 89, 86 + 65 + 13)))
                editor = e;
            if (e->geometry().contains(QPoint(240 + 198 + 89, 86 + 170 + 13)))
                password = e;
            if (e->geometry().contains(QPoint(240 + 146 + 80, 86 + 210 + 14)))
                folder = e;
        }
        // The wait also needs the address editor visible, since the editors are found before they
        // are shown.
        return editor && password && folder && editor->isVisible();
    }));
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(password, nullptr);
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(folder->isReadOnly());
    EXPECT_TRUE(address.hasEditor());

    int focusIn = 0;
    address.setHandler(SceneEvent::EnterFocus, [&](Element&) { ++focusIn; });
    // Focus given to the real editor must move the scene's focus to its element and raise
    // EnterFocus once.
    editor->setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return v.sample.scene->focused() == &address; }));
    EXPECT_EQ(focusIn, 1);
    QTest::keyClicks(editor, QStringLiteral("proxy"));
    // A committed input-method string (Chinese input) reaches the element too.
    QInputMethodEvent commit(QString(), {});
    commit.setCommitString(QStringLiteral("代理"));
    QApplication::sendEvent(editor, &commit);
    // Typed keys and the committed string both end up in the element, in the order given.
    EXPECT_EQ(address.text(), u"proxy代理");

    address.setText(QStringLiteral("10.0.0.1"));
    // The element-to-editor direction: the new text reaches the editor later, so it is awaited.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor->text() == u"10.0.0.1"; })) << editor->text().toStdString();

    // Hiding the enclosing RectNet must hide the editor as well, not only the element.
    v.sample.get(u"RectNet").setVisible(false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->isVisible(); }));
}

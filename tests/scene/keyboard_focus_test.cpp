// The keyboard in a scene view: Tab and Shift+Tab in reading order round the window, the focus
// ring that only the keyboard shows, and Space and Enter on what Tab reaches.
#include "tests/scene/scene_fixture.h"
#include "scene/reading_order.h"
#include "scene/scene_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QtTest/QTest>

using namespace scene;
using scene::sample::SampleScene;

namespace {

struct ActiveView {
    SampleScene sample;
    SceneView view;
    ActiveView() : view(*sample.scene)
    {
        view.resize(734, 500);
        view.show();
        view.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&view));
    }
    // Presses a key where a real keyboard would deliver it.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &view;
        QTest::keyClick(target, key, modifiers);
    }
    QString focusedName() const
    {
        const Element* f = sample.scene->focused();
        return f ? f->name() : QString();
    }
};

} // namespace

TEST(KeyboardFocus, TabWalksTheControlsInReadingOrderRoundTheWindow)
{
    ActiveView v;
    const QStringList playerOrder = {u"btnltFmPlayTop_Return"_qs, u"btnFmPlay_Set"_qs, u"btnFmPlay_Suggest"_qs,
                                     u"btnltFmPlayTop_Close"_qs, u"btnDownload"_qs, u"lyricsbox"_qs,
                                     u"btnFmPlay_Play"_qs, u"btnFmPlay_Next"_qs, u"btnFmPlay_Volume"_qs,
                                     u"btn_share_slide"_qs};
    QStringList seen;
    for (int i = 0; i < playerOrder.size(); ++i) {
        v.press(Qt::Key_Tab);
        seen << v.focusedName();
    }
    EXPECT_EQ(seen, playerOrder);
    v.press(Qt::Key_Tab);
    EXPECT_EQ(v.focusedName(), playerOrder.first()) << "the focus goes round, never to another widget";
    v.press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(v.focusedName(), playerOrder.last());

    // A left column is read to its end before the column beside it; text boxes take the focus
    // in their real editors.
    v.sample.get(u"pnFmPlay").setVisible(false);
    v.sample.get(u"pnSet").setVisible(true);
    v.sample.get(u"lbSetLeft_Skin").setHandler(SceneEvent::Click, [](Element&) {});
    v.sample.get(u"lbSetLeft_Skin").setTabStop(true);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        const QWidget* editor = v.view.editorFor(v.sample.get<TextBox>(u"AddressTextBox"));
        return editor && editor->isVisible();
    }));
    const std::vector<Element*> chain = tabChain(*v.sample.scene->root());
    QStringList names;
    for (const Element* e : chain)
        names << e->name();
    EXPECT_EQ(names.value(0), u"lbSetLeft_Skin"_qs) << names.join(u' ').toStdString();
    EXPECT_TRUE(names.contains(u"AddressTextBox"_qs));
    while (v.focusedName() != u"AddressTextBox"_qs && seen.size() < 40) {
        v.press(Qt::Key_Tab);
        seen << v.focusedName();
    }
    ASSERT_EQ(v.focusedName(), u"AddressTextBox"_qs);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("proxy.example"));
    EXPECT_EQ(v.sample.get<TextBox>(u"AddressTextBox").text(), QStringLiteral("proxy.example"));
    v.press(Qt::Key_Tab);
    EXPECT_NE(v.focusedName(), u"AddressTextBox"_qs) << "Tab leaves a text box for the next control";
}

TEST(KeyboardFocus, SpaceAndEnterActivateWhatTabReachesAndTheRingShowsOnlyForTheKeyboard)
{
    ActiveView v;
    int plays = 0;
    auto& play = v.sample.get(u"btnFmPlay_Play");
    play.setHandler(SceneEvent::Click, [&](Element&) { ++plays; });
    // Just above the button, where the ring passes.
    auto ringPixel = [&] {
        const QImage shot = v.view.grab().toImage();
        const QPointF above = play.mapTo(v.sample.scene->root(), QPointF(play.width() / 2, -3));
        return shot.pixelColor(above.toPoint());
    };
    const QColor withoutRing = ringPixel();
    while (v.focusedName() != u"btnFmPlay_Play"_qs && plays == 0 && v.view.paintCount() < 1000)
        v.press(Qt::Key_Tab);
    ASSERT_EQ(v.sample.scene->focused(), &play);
    EXPECT_TRUE(v.sample.scene->focusVisible());
    v.press(Qt::Key_Space);
    v.press(Qt::Key_Return);
    EXPECT_EQ(plays, 2);

    // The ring is drawn around the focused button after Tab and gone after a press of the pointer.
    const QColor withRing = ringPixel();
    EXPECT_GT(std::abs(withRing.lightness() - withoutRing.lightness()), 60)
        << withRing.name().toStdString() << " against " << withoutRing.name().toStdString();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 300), QPointF(v.view.mapToGlobal(QPoint(5, 300))),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&v.view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 300), QPointF(v.view.mapToGlobal(QPoint(5, 300))),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&v.view, &release);
    EXPECT_FALSE(v.sample.scene->focusVisible());
    EXPECT_EQ(ringPixel(), withoutRing);

    // Any element with a click handler that is made a tab stop is clicked by Space and Enter.
    int picks = 0;
    auto& album = v.sample.get(u"imgLastAlbum");
    album.setHandler(SceneEvent::Click, [&](Element&) { ++picks; });
    album.setTabStop(true);
    v.view.focusElement(album, Qt::TabFocusReason);
    v.press(Qt::Key_Enter);
    EXPECT_EQ(picks, 1);
    // Keys an element does not use go on to the window.
    v.press(Qt::Key_M);
    EXPECT_EQ(picks, 1);
}

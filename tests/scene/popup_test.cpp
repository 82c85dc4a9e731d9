// Popups: placement windows, open/close toggling, Escape, loss of activation, modal results and
// the message popup's slide.
#include "tests/scene/scene_fixture.h"
#include "scene/scene_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QtTest/QTest>

using namespace scene;
using scene::sample::SampleScene;

namespace {

struct Host {
    SampleScene sample;
    SceneView view;
    explicit Host(bool manualClock = true) : sample(manualClock), view(*sample.scene)
    {
        view.resize(734, 500);
        view.move(200, 100);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
};

} // namespace

TEST(Popup, OpensBesideItsTargetAndOpeningAgainCloses)
{
    Host h;
    auto& share = h.sample.get<Popup>(u"vgpShare");
    auto& volume = h.sample.get<Popup>(u"vgpPopvolume");
    auto& message = h.sample.get<MessagePopup>(u"MessagePopup1");
    const QPoint o = h.view.mapToGlobal(QPoint(0, 0));
    struct Case { Popup* popup; QPoint where; };
    const Case cases[] = {
        {&share, o + QPoint(470 + 46 - 35, 86 + 344)}, // right of the button, 35 px back
        {&volume, o + QPoint(346, 86 + 355 - 86)},     // above the button
        {&message, o + QPoint((734 - 300) / 2, 86)},   // centred under the top bar
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.popup->name().toStdString());
        EXPECT_FALSE(c.popup->visible());
        c.popup->open();
        EXPECT_TRUE(c.popup->isOpen());
        EXPECT_TRUE(c.popup->visible());
        QWidget* window = h.view.popupWindow(*c.popup);
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->isWindow());
        EXPECT_EQ(window->geometry().topLeft(), c.where);
        EXPECT_EQ(window->size(), QSize(int(c.popup->width()), int(c.popup->height())));
        h.sample.step(1.0); // let an opening slide finish
        c.popup->open(); // already open: closes
        h.sample.step(1.0); // let a closing slide finish
        EXPECT_FALSE(c.popup->isOpen());
        EXPECT_FALSE(c.popup->visible());
        EXPECT_EQ(h.view.popupWindow(*c.popup), nullptr);
    }
}

TEST(Popup, EscapeAndActivationOfTheMainWindowCloseAPopupThatDoesNotStay)
{
    Host h;
    auto& share = h.sample.get<Popup>(u"vgpShare");
    share.open();
    QWidget* window = h.view.popupWindow(share);
    ASSERT_NE(window, nullptr);
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(share.isOpen());

    // Activation passed through no window at all as the popup closed: the look again 100 ms later
    // must be over before the popup opens anew, and nothing outside shows when it is.
    QTest::qWait(150);
    share.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.view.popupWindow(share)));
    // The volume popup here as a second one that takes the focus.
    auto& volume = h.sample.get<Popup>(u"vgpPopvolume");
    volume.setTakesFocus(true);
    volume.open();
    // Activation moving to another open popup keeps the first one open.
    ASSERT_TRUE(QTest::qWaitForWindowActive(h.view.popupWindow(volume)));
    // Staying open can only be seen by letting time pass: when activation passes through no
    // window at all, the popups are looked at again 100 ms later.
    QTest::qWait(150);
    EXPECT_TRUE(share.isOpen());
    h.view.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !share.isOpen(); }));
    EXPECT_FALSE(volume.isOpen());

    // A message popup stays open through Escape and activation changes.
    auto& message = h.sample.get<MessagePopup>(u"MessagePopup1");
    message.open();
    h.sample.step(1.0);
    QTest::keyClick(h.view.popupWindow(message), Qt::Key_Escape);
    EXPECT_TRUE(message.isOpen());
}

TEST(MessagePopup, ModalReturnsTheResultOfItsButtonsAndSlides)
{
    Host h(false); // the real clock: the slides run while the modal loop waits
    auto& message = h.sample.get<MessagePopup>(u"MessagePopup1");
    struct Case { const char16_t* button; int result; };
    for (const auto& c : {Case{u"btn_ok", 1}, Case{u"btn_cancer", 2}}) {
        bool rootDisabledWhileOpen = false;
        float offsetAtOpen = 0;
        QTimer::singleShot(0, [&] {
            offsetAtOpen = message.contentOffset();
            rootDisabledWhileOpen = !h.sample.scene->root()->enabled();
            h.sample.get(c.button).click();
        });
        EXPECT_EQ(message.showModal(), c.result);
        EXPECT_FLOAT_EQ(offsetAtOpen, -200); // slides in from 200 px above
        EXPECT_TRUE(rootDisabledWhileOpen);
        EXPECT_TRUE(h.sample.scene->root()->enabled());
        EXPECT_FALSE(message.isOpen());
        EXPECT_FALSE(message.visible());
    }
    // Escape in its window is the cancelling button.
    int cancels = 0;
    h.sample.get(u"btn_cancer").setHandler(SceneEvent::Click, [&](Element&) { ++cancels; });
    QTimer::singleShot(0, [&] { QTest::keyClick(h.view.popupWindow(message), Qt::Key_Escape); });
    EXPECT_EQ(message.showModal(), kModalCancel);
    EXPECT_EQ(cancels, 1);
}

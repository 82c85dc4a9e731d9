// The main window with keys alone, on the built-in station: play and pause, skip, open the settings
// (the focus goes in, and back to 设置 on Escape), pick a colour with the arrows and confirm. Keys
// go where a keyboard sends them.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include <QApplication>
#include <QTest>

#include "app/frm_main.h"
#include "platform/registry.h"
#include "mainwindow/main_form.h"
#include "scene/scene.h"
#include "scene/scene_view.h"
#include "tests/support/private_home.h"

namespace {

bool isInside(const scene::Element* e, const scene::Element* container)
{
    for (; e; e = e->parent())
        if (e == container)
            return true;
    return false;
}

bool waitFor(const std::function<bool()>& condition, int ms)
{
    return QTest::qWaitFor(condition, ms);
}

class KeyboardOnly : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_registry = platform::makeHiveRegistry(platform::defaultRegistryLocations());
        m_window = std::make_unique<app::TfrmMain>(*m_registry, QStringList{QStringLiteral("Lumbra5")});
        m_window->show();
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    }
    void TearDown() override { m_window.reset(); }

    const mainwindow::MainForm& f() { return m_window->form(); }
    scene::Scene& sceneOf() { return *f().Root1->scene(); }
    QString focusedName() { return sceneOf().focused() ? sceneOf().focused()->name() : QString(); }

    // Sends the key to the widget that holds the keyboard, as the window system would.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << "nothing holds the keyboard";
        ASSERT_TRUE(target == m_window->findChild<scene::SceneView*>() || target->inherits("QLineEdit"))
            << "the keyboard is on " << target->metaObject()->className();
        QTest::keyClick(target, key, modifiers);
    }
    // Tabs to the element; fails when a whole round does not reach it.
    void tabTo(const scene::Element* target)
    {
        for (int i = 0; i < 60 && sceneOf().focused() != target; ++i)
            press(Qt::Key_Tab);
        ASSERT_EQ(sceneOf().focused(), target) << "Tab ends on " << focusedName().toStdString();
    }

    test_support::PrivateHome m_home;
    std::unique_ptr<platform::Registry> m_registry;
    std::unique_ptr<app::TfrmMain> m_window;
};

TEST_F(KeyboardOnly, PlaySkipSettingsColourAndOk)
{
    ASSERT_TRUE(waitFor([&] { return f().pnFmPlay->visible() && f().txtSongTitle->text() != QStringLiteral("Say Hello"); }, 60000));

    // Space flips between playing and paused; the play button, a toggle, is pressed in while playing.
    const auto playing = [&] {
        const scene::AccessInfo& a = f().btnFmPlay_Play->accessInfo();
        return a.checked && a.checked();
    };
    ASSERT_TRUE(playing()) << "playing at start";
    press(Qt::Key_Space);
    ASSERT_TRUE(waitFor([&] { return !playing(); }, 5000));
    press(Qt::Key_Space);
    ASSERT_TRUE(waitFor(playing, 5000));

    // Ctrl+Right skips.
    const QString before = f().txtSongTitle->text();
    press(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_TRUE(waitFor([&] { return f().lastAlbum_bg->visible(); }, 5000)) << "the skip arms the thumbnail";
    ASSERT_TRUE(waitFor([&] { return f().txtSongTitle->text() != before; }, 30000)) << "the page moved on";

    // Tab to 设置 and Enter: the settings slide in with the focus on their first control; Escape
    // leaves them again and the focus is back on 设置.
    tabTo(f().btnFmPlay_Set);
    EXPECT_TRUE(sceneOf().focusVisible());
    press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return f().pnSet->visible() && f().pnSet->x() == 0 && !f().pnFmPlay->visible(); }, 5000));
    ASSERT_TRUE(waitFor([&] { return isInside(sceneOf().focused(), f().pnSet); }, 5000)) << focusedName().toStdString();
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return f().pnFmPlay->visible() && !f().pnSet->visible(); }, 5000));
    ASSERT_TRUE(waitFor([&] { return sceneOf().focused() == f().btnFmPlay_Set; }, 5000)) << focusedName().toStdString();
    tabTo(f().btnFmPlay_Set);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return f().pnSet->visible() && f().pnSet->x() == 0 && !f().pnFmPlay->visible(); }, 5000));

    // The swatches are one group with one Tab stop: Tab to it, and the arrow keys choose within
    // the group (the preview takes the colour); Tab to 确定 and Enter: the player wears it and the
    // panel is left.
    const std::vector<scene::Rectangle*> swatches{
        f().bg_green, f().bg_darkGreen, f().Rectangle3, f().Rectangle4, f().Rectangle5, f().Rectangle6, f().Rectangle7,
        f().Rectangle8, f().Rectangle9, f().Rectangle10, f().Rectangle11, f().Rectangle12, f().Rectangle13,
        f().Rectangle14, f().Rectangle15, f().Rectangle16, f().Rectangle17, f().Rectangle18, f().Rectangle19,
        f().Rectangle20, f().bg_year_2014};
    const auto stop = [&] {
        std::vector<scene::Element*> stops;
        std::copy_if(swatches.begin(), swatches.end(), std::back_inserter(stops), [](auto* e) { return e->isTabStop(); });
        return stops.size() == 1 ? stops.front() : nullptr;
    };
    ASSERT_NE(stop(), nullptr) << "one Tab stop for the group";
    tabTo(stop());
    // The next colour (the last swatch is a picture, not a colour: one step more past it).
    press(Qt::Key_Right);
    if (sceneOf().focused() == f().bg_year_2014)
        press(Qt::Key_Right);
    auto* swatch = dynamic_cast<scene::Rectangle*>(sceneOf().focused());
    ASSERT_NE(swatch, nullptr) << focusedName().toStdString();
    ASSERT_NE(swatch, f().bg_year_2014);
    ASSERT_TRUE(waitFor([&] { return f().RectangleDemo->fillColor() == swatch->fillColor(); }, 5000));
    EXPECT_TRUE(swatch->accessInfo().checked && swatch->accessInfo().checked());
    EXPECT_EQ(stop(), swatch);
    tabTo(f().btnSetClient_OK);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return f().pnFmPlay->visible() && !f().pnSet->visible(); }, 5000));
    EXPECT_EQ(f().pnFmPlay->fillMode(), scene::FillMode::Solid);
    EXPECT_EQ(f().pnFmPlay->fillColor(), swatch->fillColor());
}

}  // namespace

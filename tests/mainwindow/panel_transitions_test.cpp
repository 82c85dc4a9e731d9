// Slides between panels end with exactly one panel at x 0; tabs and the share strip.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include "mainwindow/main_scene.h"
#include "mainwindow/panel_transitions.h"

using namespace mainwindow;

namespace {

class PanelTransitionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        main = loadMainScene();
        f = &main->form;
        f->pnlMain->setVisible(false);
        f->pnFmPlay->setVisible(true);
        transitions = std::make_unique<PanelTransitions>(*f);
    }
    std::vector<scene::Rectangle*> visiblePanels() const
    {
        std::vector<scene::Rectangle*> out;
        for (auto* panel : {f->pnFmPlay, f->pnSet, f->pnFmList})
            if (panel->visible())
                out.push_back(panel);
        return out;
    }
    void expectAtRest(scene::Rectangle* shown) const
    {
        ASSERT_EQ(visiblePanels(), std::vector<scene::Rectangle*>{shown});
        EXPECT_EQ(shown->x(), 0);
        EXPECT_TRUE(shown->enabled());
    }

    std::unique_ptr<MainScene> main;
    MainForm* f = nullptr;
    std::unique_ptr<PanelTransitions> transitions;
};

TEST_F(PanelTransitionsTest, EverySlideEndsWithOnePanelAtRestAndTheLeavingOneHiddenToTheLeft)
{
    transitions->btnFmPlay_SetClick();
    expectAtRest(f->pnSet);
    EXPECT_EQ(f->pnFmPlay->x(), -734);
    EXPECT_TRUE(f->pnFmPlay->enabled());

    transitions->btnSetClient_EscClick();
    expectAtRest(f->pnFmPlay);
    EXPECT_EQ(f->pnSet->x(), -734);

    transitions->btnltFmPlayTop_ReturnClick();
    expectAtRest(f->pnFmList);
    transitions->btnFmListTop_ReturnClick();
    expectAtRest(f->pnFmPlay);
    // Re-entered later, the settings slide in from the right again.
    transitions->btnFmPlay_SetClick();
    expectAtRest(f->pnSet);
}

// A channel picked while the list slides in, or OK pressed while the settings slide in: the running
// slide ends, then the one asked for runs. One that would start from a panel no longer shown is dropped.
TEST_F(PanelTransitionsTest, ASlideAskedForDuringAnotherRunsAfterIt)
{
    QTimer::singleShot(150, [this] { transitions->btnSetTop_ReturnClick(); });
    transitions->btnFmPlay_SetClick();
    expectAtRest(f->pnFmPlay);
    EXPECT_EQ(f->pnSet->x(), -734);

    QTimer::singleShot(150, [this] { transitions->btnFmListTop_ReturnClick(); });
    transitions->btnltFmPlayTop_ReturnClick();
    expectAtRest(f->pnFmPlay);

    QTimer::singleShot(150, [this] {
        transitions->btnFmPlay_SetClick();  // from the player, which is leaving: dropped
        transitions->btnltFmPlayTop_ReturnClick();
    });
    transitions->btnFmPlay_SetClick();
    expectAtRest(f->pnSet);
    EXPECT_FALSE(transitions->sliding());
}

TEST_F(PanelTransitionsTest, TabsShowOnePageAndTheChoiceStays)
{
    transitions->lbSetLeft_NetWorkClick();
    EXPECT_TRUE(f->RectNet->visible());
    EXPECT_FALSE(f->RectShow->visible());
    EXPECT_FALSE(f->RectNormal->visible());
    transitions->btnFmPlay_SetClick();
    EXPECT_TRUE(f->RectNet->visible());
    transitions->lbSetLeft_NormalClick();
    EXPECT_TRUE(f->RectNormal->visible());
    EXPECT_FALSE(f->RectNet->visible());
}

TEST_F(PanelTransitionsTest, ShareStripOpensOnceAndVanishesAtOnceWhenClosed)
{
    transitions->btn_share_slideMouseEnter();
    EXPECT_TRUE(f->vgpShare->isOpen());
    EXPECT_TRUE(f->rgl_share->visible());
    EXPECT_EQ(f->rgl_share->x(), -20);
    transitions->btn_share_slideMouseEnter();
    EXPECT_TRUE(f->vgpShare->isOpen()) << "entering again while open changes nothing";

    // The strip's opening move ends before anyone can click one of its buttons.
    QEventLoop settle;
    QTimer::singleShot(600, &settle, &QEventLoop::quit);
    settle.exec();
    transitions->closeShareStrip();
    EXPECT_FALSE(f->rgl_share->visible());
    EXPECT_EQ(f->rgl_share->x(), 420);
    EXPECT_TRUE(f->vgpShare->isOpen()) << "the popup itself closes by its own rules";
}

}  // namespace

// Each share button opens its own network's share page, and the strip vanishes afterwards.
#include <gtest/gtest.h>

#include <stdexcept>

#include "report/share_links.h"
#include "report/ui/share_buttons.h"
#include "mainwindow/main_scene.h"
#include "mainwindow/panel_transitions.h"
#include "scene/scene_view.h"

namespace {

TEST(ShareButtons, EachButtonOpensItsOwnShareAddressAndThenTheStripCloses)
{
    auto main = mainwindow::loadMainScene();
    auto& f = main->form;
    f.pnlMain->setVisible(false);
    f.pnFmPlay->setVisible(true);
    scene::SceneView view(main->scene);
    view.show();
    mainwindow::PanelTransitions transitions(f);

    std::vector<std::string> opened;
    bool stripVisibleWhenOpened = false;
    bool failOpening = false;
    // The callback records the address and whether the strip was still visible when it was called.
    // It throws when failOpening is set to act as a failed browser launch.
    report::ShareButtons buttons(f, transitions, [&](std::string_view address) {
        opened.emplace_back(address);
        stripVisibleWhenOpened = f.rgl_share->visible();
        if (failOpening)
            throw std::runtime_error("no browser");
    });

    struct Case {
        void (report::ShareButtons::*handler)();
        std::string_view webid;
        bool openFails;
    };
    const std::vector<Case> cases = {
        {&report::ShareButtons::btn_qqClick, "cqq", false},
        {&report::ShareButtons::btn_qzoneClick, "qzone", false},
        {&report::ShareButtons::btn_renrenClick, "renren", false},
        {&report::ShareButtons::btn_t_sinaClick, "tsina", false},
        {&report::ShareButtons::btn_t_weiboClick, "tqq", true},  // no browser: the strip still closes
    };
    std::string commonQuery;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.webid));
        // Each case starts with the share popup closed and the strip slid in again, so the strip's
        // visibility after the click is that case's own.
        f.vgpShare->close();
        transitions.btn_share_slideMouseEnter();
        ASSERT_TRUE(f.rgl_share->visible());
        opened.clear();
        failOpening = c.openFails;

        (buttons.*c.handler)();

        ASSERT_EQ(opened.size(), 1u);
        EXPECT_TRUE(stripVisibleWhenOpened);
        const std::string& address = opened[0];
        const std::string head = "/send/?webid=" + std::string(c.webid) + "&url=http://";
        EXPECT_EQ(address.rfind("http://", 0), 0u);
        const auto at = address.find(head);
        ASSERT_NE(at, std::string::npos) << address;
        // Apart from the network id, every button sends the same query, title unescaped.
        const std::string rest = address.substr(at + head.size());
        // The first button sets the reference query; every later one must equal it exactly.
        if (commonQuery.empty())
            commonQuery = rest;
        EXPECT_EQ(rest, commonQuery);
        // The title appears verbatim, not percent-encoded, between its field name and the uid
        // field.
        EXPECT_NE(address.find("&title=" + std::string(report::kShareTitle) + "&uid="), std::string::npos);
        // The strip is hidden even in the last case, where the open callback threw.
        EXPECT_FALSE(f.rgl_share->visible());
    }
}

}  // namespace

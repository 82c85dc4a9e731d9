// The five buttons of the share strip: each opens its network's share page in the user's browser,
// then the strip closes.
#pragma once

#include "report/share_links.h"
#include "mainwindow/main_form.h"
#include "mainwindow/panel_transitions.h"

#include <functional>
#include <string_view>

namespace report {

class ShareButtons {
public:
    // `open` hands a complete address to the desktop (platform::ShellOpen in the program).
    ShareButtons(mainwindow::MainForm& form, mainwindow::PanelTransitions& transitions,
                 std::function<void(std::string_view)> open);

    void btn_qqClick() { share(ShareNetwork::QQ); }
    void btn_qzoneClick() { share(ShareNetwork::Qzone); }
    void btn_renrenClick() { share(ShareNetwork::Renren); }
    void btn_t_sinaClick() { share(ShareNetwork::SinaWeibo); }
    void btn_t_weiboClick() { share(ShareNetwork::TencentWeibo); }

private:
    void share(ShareNetwork network);

    mainwindow::MainForm& f;
    mainwindow::PanelTransitions& m_transitions;
    std::function<void(std::string_view)> m_open;
};

}  // namespace report

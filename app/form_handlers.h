// The main form's handler names that take no sender, each with the subsystem call that carries it.
#pragma once

#include <QHash>
#include <QString>

#include <functional>

namespace download { class DownloadController; }
namespace mainwindow { class PanelTransitions; }
namespace player { class PlaybackControls; }
namespace report {
class FeedbackForm;
class ShareButtons;
}  // namespace report

namespace app {

struct FormHandlerCarriers {
    player::PlaybackControls& playback;
    download::DownloadController& download;
    report::FeedbackForm& feedback;
    report::ShareButtons& share;
    mainwindow::PanelTransitions& transitions;
};

// The calls hold references to the carriers, which must outlive them.
QHash<QString, std::function<void()>> formHandlers(const FormHandlerCarriers& carriers);

}  // namespace app

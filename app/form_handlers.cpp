/*
 * Builds the table that maps the main form's handler names to calls on five subsystem objects.
 * Each lambda captures one subsystem by reference, so the table owns none of them. A caller looks
 * a name up and calls the std::function with no arguments. Several names lead to one object: the
 * playback controls take six handlers, the panel transitions seven, the share buttons five, the
 * feedback form three, and the download controller one.
 */
#include "app/form_handlers.h"

#include "download/download_controller.h"
#include "mainwindow/panel_transitions.h"
#include "player/playback_controls.h"
#include "report/ui/feedback_form.h"
#include "report/ui/share_buttons.h"

namespace app {

QHash<QString, std::function<void()>> formHandlers(const FormHandlerCarriers& carriers)
{
    // These locals are bound to the subsystem objects themselves. Capturing them by reference ties
    // each lambda to that object, not to `carriers`, so the calls stay valid after a temporary
    // carrier struct is gone.
    auto& playback = carriers.playback;
    auto& download = carriers.download;
    auto& feedback = carriers.feedback;
    auto& share = carriers.share;
    auto& t = carriers.transitions;
    // Keys must match the form's handler names exactly; a name spelled differently here finds no
    // entry. There are 22 keys, all distinct.
    return {
        {QStringLiteral("btnFmPlay_PlayClick"), [&playback] { playback.btnFmPlay_PlayClick(); }},
        {QStringLiteral("btnFmPlay_NextClick"), [&playback] { playback.btnFmPlay_NextClick(); }},
        {QStringLiteral("imgLastAlbumClick"), [&playback] { playback.imgLastAlbumClick(); }},
        {QStringLiteral("btnFmPlay_VolumeClick"), [&playback] { playback.btnFmPlay_VolumeClick(); }},
        {QStringLiteral("btnFmPlay_VolumeMouseEnter"), [&playback] { playback.btnFmPlay_VolumeMouseEnter(); }},
        {QStringLiteral("VolumeTrackBarChange"), [&playback] { playback.VolumeTrackBarChange(); }},
        {QStringLiteral("btnDownloadClick"), [&download] { download.btnDownloadClick(); }},
        {QStringLiteral("btnFmPlay_SuggestClick"), [&feedback] { feedback.btnFmPlay_SuggestClick(); }},
        {QStringLiteral("mmoNoEnterFocus"), [&feedback] { feedback.mmoNoEnterFocus(); }},
        {QStringLiteral("mmoNoKillFocus"), [&feedback] { feedback.mmoNoKillFocus(); }},
        {QStringLiteral("btn_qqClick"), [&share] { share.btn_qqClick(); }},
        {QStringLiteral("btn_qzoneClick"), [&share] { share.btn_qzoneClick(); }},
        {QStringLiteral("btn_renrenClick"), [&share] { share.btn_renrenClick(); }},
        {QStringLiteral("btn_t_sinaClick"), [&share] { share.btn_t_sinaClick(); }},
        {QStringLiteral("btn_t_weiboClick"), [&share] { share.btn_t_weiboClick(); }},
        {QStringLiteral("btnFmPlay_SetClick"), [&t] { t.btnFmPlay_SetClick(); }},
        {QStringLiteral("btnltFmPlayTop_ReturnClick"), [&t] { t.btnltFmPlayTop_ReturnClick(); }},
        {QStringLiteral("btnFmListTop_ReturnClick"), [&t] { t.btnFmListTop_ReturnClick(); }},
        {QStringLiteral("lbSetLeft_SkinClick"), [&t] { t.lbSetLeft_SkinClick(); }},
        {QStringLiteral("lbSetLeft_NormalClick"), [&t] { t.lbSetLeft_NormalClick(); }},
        {QStringLiteral("lbSetLeft_NetWorkClick"), [&t] { t.lbSetLeft_NetWorkClick(); }},
        {QStringLiteral("btn_share_slideMouseEnter"), [&t] { t.btn_share_slideMouseEnter(); }},
    };
}

}  // namespace app

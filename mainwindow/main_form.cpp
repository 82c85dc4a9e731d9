/*
 * Looks up each MainForm field in a loaded element tree by its element name and checks the
 * element's kind. Each lookup goes through the resolve helper, which writes the field and records
 * a failed name. The lookups are independent, so one failure does not stop the rest, and the
 * returned list keeps the order of the calls. The tree must already be loaded, and the fields then
 * point into it.
 */
#include "mainwindow/main_form.h"

namespace mainwindow {

namespace {

// Kind is the field's declared type. dynamic_cast yields null both when no element has the name
// and when the element is not of that kind or a kind derived from it. In either case the field is
// overwritten with null and the name is appended to missing.
template <class Kind>
void resolve(scene::Element& root, const char16_t* name, Kind*& field, QStringList& missing)
{
    field = dynamic_cast<Kind*>(root.findByName(QStringView(name)));
    if (!field)
        missing << QString::fromUtf16(name);
}

}  // namespace

// One call per MainForm field, in the struct's declaration order. Every field is assigned, so
// earlier values never survive, and an empty result means no field is null.
QStringList resolveMainForm(scene::Element& root, MainForm& form)
{
    QStringList missing;
    // Root1 is looked up by name like any other element, so a tree whose top element has another
    // name or kind leaves Root1 null even though the tree has a root.
    resolve(root, u"Root1", form.Root1, missing);
    resolve(root, u"pnFmPlay", form.pnFmPlay, missing);
    resolve(root, u"ltFmPlay", form.ltFmPlay, missing);
    resolve(root, u"ltFmPlay_Top", form.ltFmPlay_Top, missing);
    resolve(root, u"btnltFmPlayTop_Return", form.btnltFmPlayTop_Return, missing);
    resolve(root, u"btnltFmPlayTop_Close", form.btnltFmPlayTop_Close, missing);
    resolve(root, u"btnFmPlay_Set", form.btnFmPlay_Set, missing);
    resolve(root, u"btnFmPlay_Suggest", form.btnFmPlay_Suggest, missing);
    resolve(root, u"ltFmPlay_Client", form.ltFmPlay_Client, missing);
    resolve(root, u"album_bg", form.album_bg, missing);
    resolve(root, u"imgAlbum", form.imgAlbum, missing);
    resolve(root, u"RectangleFloat", form.RectangleFloat, missing);
    resolve(root, u"btnDownload", form.btnDownload, missing);
    resolve(root, u"txtRemainTime", form.txtRemainTime, missing);
    resolve(root, u"txtSongTitle", form.txtSongTitle, missing);
    resolve(root, u"txtSongAlbum", form.txtSongAlbum, missing);
    resolve(root, u"txtSongSinger", form.txtSongSinger, missing);
    resolve(root, u"lastAlbum_bg", form.lastAlbum_bg, missing);
    resolve(root, u"imgLastAlbum", form.imgLastAlbum, missing);
    resolve(root, u"btnFmPlay_Play", form.btnFmPlay_Play, missing);
    resolve(root, u"btnFmPlay_Next", form.btnFmPlay_Next, missing);
    resolve(root, u"lyricsbox", form.lyricsbox, missing);
    resolve(root, u"txtCurrentChannel", form.txtCurrentChannel, missing);
    // MessagePopup1 is checked as a scene::MessagePopup, while vgpShare and vgpPopvolume are
    // checked as scene::Popup.
    resolve(root, u"MessagePopup1", form.MessagePopup1, missing);
    resolve(root, u"mmoNo", form.mmoNo, missing);
    resolve(root, u"mmoSuggest", form.mmoSuggest, missing);
    resolve(root, u"btn_ok", form.btn_ok, missing);
    // The string literal is the name searched for in the tree, so it must stay as written there;
    // renaming the field alone does not change the lookup.
    resolve(root, u"btn_cancer", form.btn_cancer, missing);
    resolve(root, u"btn_share_slide", form.btn_share_slide, missing);
    resolve(root, u"vgpShare", form.vgpShare, missing);
    resolve(root, u"rgl_share", form.rgl_share, missing);
    resolve(root, u"btn_t_sina", form.btn_t_sina, missing);
    resolve(root, u"btn_t_weibo", form.btn_t_weibo, missing);
    resolve(root, u"btn_qzone", form.btn_qzone, missing);
    resolve(root, u"btn_renren", form.btn_renren, missing);
    resolve(root, u"btn_qq", form.btn_qq, missing);
    resolve(root, u"btnFmPlay_Volume", form.btnFmPlay_Volume, missing);
    resolve(root, u"vgpPopvolume", form.vgpPopvolume, missing);
    resolve(root, u"VolumeTrackBar", form.VolumeTrackBar, missing);
    resolve(root, u"pnlMain", form.pnlMain, missing);
    resolve(root, u"ltStart", form.ltStart, missing);
    resolve(root, u"ltStart_Top", form.ltStart_Top, missing);
    resolve(root, u"ltStart_Client", form.ltStart_Client, missing);
    resolve(root, u"imgDisc", form.imgDisc, missing);
    // imgDiscAnimation must resolve to a scene::FloatAnimation, so animations are named elements
    // of the same tree.
    resolve(root, u"imgDiscAnimation", form.imgDiscAnimation, missing);
    resolve(root, u"txtLoading", form.txtLoading, missing);
    resolve(root, u"pnSet", form.pnSet, missing);
    resolve(root, u"ltSet", form.ltSet, missing);
    resolve(root, u"ltSet_Top", form.ltSet_Top, missing);
    resolve(root, u"imgSet_s1", form.imgSet_s1, missing);
    resolve(root, u"ltSet_Client", form.ltSet_Client, missing);
    resolve(root, u"ltSetClient_left", form.ltSetClient_left, missing);
    resolve(root, u"lbSetLeft_Skin", form.lbSetLeft_Skin, missing);
    resolve(root, u"lbSetLeft_Normal", form.lbSetLeft_Normal, missing);
    resolve(root, u"lbSetLeft_NetWork", form.lbSetLeft_NetWork, missing);
    resolve(root, u"Image1", form.Image1, missing);
    resolve(root, u"ltSetClient_Client", form.ltSetClient_Client, missing);
    resolve(root, u"RectNet", form.RectNet, missing);
    resolve(root, u"IsUseProxy", form.IsUseProxy, missing);
    resolve(root, u"AddressLabel", form.AddressLabel, missing);
    resolve(root, u"AddressTextBox", form.AddressTextBox, missing);
    resolve(root, u"PortLabel", form.PortLabel, missing);
    resolve(root, u"PortTextBox", form.PortTextBox, missing);
    resolve(root, u"UserLabel", form.UserLabel, missing);
    resolve(root, u"UserTextBox", form.UserTextBox, missing);
    resolve(root, u"PasswordLabel", form.PasswordLabel, missing);
    resolve(root, u"PasswordTextBox", form.PasswordTextBox, missing);
    resolve(root, u"RectNormal", form.RectNormal, missing);
    resolve(root, u"IsAutoStart", form.IsAutoStart, missing);
    resolve(root, u"saveLabel", form.saveLabel, missing);
    resolve(root, u"saveText", form.saveText, missing);
    // btnOpenDir is checked as a scene::SpeedButton, unlike the PictureButton fields elsewhere in
    // the form.
    resolve(root, u"btnOpenDir", form.btnOpenDir, missing);
    resolve(root, u"RectShow", form.RectShow, missing);
    resolve(root, u"RectangleDemo", form.RectangleDemo, missing);
    resolve(root, u"imgReturnDemo", form.imgReturnDemo, missing);
    resolve(root, u"labelDemo1", form.labelDemo1, missing);
    resolve(root, u"labelDemo2", form.labelDemo2, missing);
    resolve(root, u"labelDemo3", form.labelDemo3, missing);
    resolve(root, u"imgDemoalbum", form.imgDemoalbum, missing);
    resolve(root, u"labelDemoChannel", form.labelDemoChannel, missing);
    resolve(root, u"labelDemotitle", form.labelDemotitle, missing);
    resolve(root, u"labelDemoSinger", form.labelDemoSinger, missing);
    resolve(root, u"labelDemolyric1", form.labelDemolyric1, missing);
    resolve(root, u"labelDemoLyric2", form.labelDemoLyric2, missing);
    resolve(root, u"imgDemoLast", form.imgDemoLast, missing);
    resolve(root, u"labelshowStyle", form.labelshowStyle, missing);
    resolve(root, u"bg_green", form.bg_green, missing);
    resolve(root, u"bg_darkGreen", form.bg_darkGreen, missing);
    // Rectangle3 to Rectangle20 are resolved one by one, and each that fails is its own entry in
    // the missing list.
    resolve(root, u"Rectangle3", form.Rectangle3, missing);
    resolve(root, u"Rectangle4", form.Rectangle4, missing);
    resolve(root, u"Rectangle5", form.Rectangle5, missing);
    resolve(root, u"Rectangle6", form.Rectangle6, missing);
    resolve(root, u"Rectangle7", form.Rectangle7, missing);
    resolve(root, u"Rectangle8", form.Rectangle8, missing);
    resolve(root, u"Rectangle9", form.Rectangle9, missing);
    resolve(root, u"Rectangle10", form.Rectangle10, missing);
    resolve(root, u"Rectangle11", form.Rectangle11, missing);
    resolve(root, u"Rectangle12", form.Rectangle12, missing);
    resolve(root, u"Rectangle13", form.Rectangle13, missing);
    resolve(root, u"Rectangle14", form.Rectangle14, missing);
    resolve(root, u"Rectangle15", form.Rectangle15, missing);
    resolve(root, u"Rectangle16", form.Rectangle16, missing);
    resolve(root, u"Rectangle17", form.Rectangle17, missing);
    resolve(root, u"Rectangle18", form.Rectangle18, missing);
    resolve(root, u"Rectangle19", form.Rectangle19, missing);
    resolve(root, u"Rectangle20", form.Rectangle20, missing);
    resolve(root, u"bg_year_2014", form.bg_year_2014, missing);
    // btnSetClient_OK and btnSetClient_Esc are checked as plain scene::Button elements.
    resolve(root, u"btnSetClient_OK", form.btnSetClient_OK, missing);
    resolve(root, u"btnSetClient_Esc", form.btnSetClient_Esc, missing);
    resolve(root, u"pnFmList", form.pnFmList, missing);
    resolve(root, u"ltFmList", form.ltFmList, missing);
    resolve(root, u"ltFmList_Top", form.ltFmList_Top, missing);
    resolve(root, u"imgFmList_s1", form.imgFmList_s1, missing);
    resolve(root, u"btnFmListTop_Close", form.btnFmListTop_Close, missing);
    resolve(root, u"btnFmListTop_Return", form.btnFmListTop_Return, missing);
    resolve(root, u"ltFmList_Clinet", form.ltFmList_Clinet, missing);
    // buildTree appends this list after the loader's own errors.
    return missing;
}

}  // namespace mainwindow

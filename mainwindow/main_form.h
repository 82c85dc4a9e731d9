// The main window's elements by their names: one field per element of the form, resolved once after loading.
#pragma once

#include <QStringList>

#include "scene/kinds.h"

namespace mainwindow {

// A plain aggregate of raw pointers into the loaded tree, all null until resolveMainForm fills
// them. Copying it, as assemble does, copies only the pointers, which stay tied to the tree's
// elements.
struct MainForm {
    // Checked as a Background rather than a Rectangle.
    scene::Background* Root1 = nullptr;
    // pnFmPlay, pnSet and pnFmList are the panels PanelTransitions slides between; as Rectangles
    // they are moved by their X position and shown or hidden.
    scene::Rectangle* pnFmPlay = nullptr;
    scene::Layout* ltFmPlay = nullptr;
    scene::Layout* ltFmPlay_Top = nullptr;
    // The glyphs of this button and of several other PictureButtons are replaced by loadSkin with
    // files from the skin folder.
    scene::PictureButton* btnltFmPlayTop_Return = nullptr;
    scene::PictureButton* btnltFmPlayTop_Close = nullptr;
    scene::PictureButton* btnFmPlay_Set = nullptr;
    scene::PictureButton* btnFmPlay_Suggest = nullptr;
    scene::Layout* ltFmPlay_Client = nullptr;
    scene::Rectangle* album_bg = nullptr;
    scene::Image* imgAlbum = nullptr;
    scene::Rectangle* RectangleFloat = nullptr;
    scene::PictureButton* btnDownload = nullptr;
    scene::Text* txtRemainTime = nullptr;
    scene::Text* txtSongTitle = nullptr;
    scene::Text* txtSongAlbum = nullptr;
    scene::Text* txtSongSinger = nullptr;
    scene::Rectangle* lastAlbum_bg = nullptr;
    scene::Image* imgLastAlbum = nullptr;
    scene::PictureButton* btnFmPlay_Play = nullptr;
    scene::PictureButton* btnFmPlay_Next = nullptr;
    scene::ListBox* lyricsbox = nullptr;
    scene::Text* txtCurrentChannel = nullptr;
    scene::MessagePopup* MessagePopup1 = nullptr;
    scene::Memo* mmoNo = nullptr;
    scene::Memo* mmoSuggest = nullptr;
    scene::PictureButton* btn_ok = nullptr;
    scene::PictureButton* btn_cancer = nullptr;
    scene::PictureButton* btn_share_slide = nullptr;
    // Opened by PanelTransitions when the pointer enters btn_share_slide; rgl_share is the strip
    // it animates at that moment and in closeShareStrip.
    scene::Popup* vgpShare = nullptr;
    scene::Rectangle* rgl_share = nullptr;
    scene::PictureButton* btn_t_sina = nullptr;
    scene::PictureButton* btn_t_weibo = nullptr;
    scene::PictureButton* btn_qzone = nullptr;
    scene::PictureButton* btn_renren = nullptr;
    scene::PictureButton* btn_qq = nullptr;
    scene::PictureButton* btnFmPlay_Volume = nullptr;
    scene::Popup* vgpPopvolume = nullptr;
    scene::TrackBar* VolumeTrackBar = nullptr;
    scene::Rectangle* pnlMain = nullptr;
    scene::Layout* ltStart = nullptr;
    scene::Layout* ltStart_Top = nullptr;
    scene::Layout* ltStart_Client = nullptr;
    scene::Image* imgDisc = nullptr;
    // An animation element, resolved by name in the same way as the visual ones.
    scene::FloatAnimation* imgDiscAnimation = nullptr;
    scene::Text* txtLoading = nullptr;
    scene::Rectangle* pnSet = nullptr;
    scene::Layout* ltSet = nullptr;
    scene::Layout* ltSet_Top = nullptr;
    scene::Image* imgSet_s1 = nullptr;
    scene::Layout* ltSet_Client = nullptr;
    scene::Layout* ltSetClient_left = nullptr;
    scene::Label* lbSetLeft_Skin = nullptr;
    scene::Label* lbSetLeft_Normal = nullptr;
    scene::Label* lbSetLeft_NetWork = nullptr;
    scene::Image* Image1 = nullptr;
    scene::Layout* ltSetClient_Client = nullptr;
    // RectNet, RectNormal and RectShow are the three pages showTab switches between; it leaves
    // exactly one of them visible.
    scene::Rectangle* RectNet = nullptr;
    scene::CheckBox* IsUseProxy = nullptr;
    scene::Label* AddressLabel = nullptr;
    scene::TextBox* AddressTextBox = nullptr;
    scene::Label* PortLabel = nullptr;
    scene::TextBox* PortTextBox = nullptr;
    scene::Label* UserLabel = nullptr;
    scene::TextBox* UserTextBox = nullptr;
    scene::Label* PasswordLabel = nullptr;
    scene::TextBox* PasswordTextBox = nullptr;
    scene::Rectangle* RectNormal = nullptr;
    scene::CheckBox* IsAutoStart = nullptr;
    scene::Label* saveLabel = nullptr;
    scene::TextBox* saveText = nullptr;
    // SpeedButton, so it is not reachable through the PictureButton fields or loadGlyph.
    scene::SpeedButton* btnOpenDir = nullptr;
    scene::Rectangle* RectShow = nullptr;
    scene::Rectangle* RectangleDemo = nullptr;
    scene::Image* imgReturnDemo = nullptr;
    scene::Label* labelDemo1 = nullptr;
    scene::Label* labelDemo2 = nullptr;
    scene::Label* labelDemo3 = nullptr;
    scene::Image* imgDemoalbum = nullptr;
    scene::Label* labelDemoChannel = nullptr;
    scene::Label* labelDemotitle = nullptr;
    scene::Label* labelDemoSinger = nullptr;
    scene::Label* labelDemolyric1 = nullptr;
    scene::Label* labelDemoLyric2 = nullptr;
    scene::Image* imgDemoLast = nullptr;
    scene::Label* labelshowStyle = nullptr;
    scene::Rectangle* bg_green = nullptr;
    scene::Rectangle* bg_darkGreen = nullptr;
    scene::Rectangle* Rectangle3 = nullptr;
    scene::Rectangle* Rectangle4 = nullptr;
    scene::Rectangle* Rectangle5 = nullptr;
    scene::Rectangle* Rectangle6 = nullptr;
    scene::Rectangle* Rectangle7 = nullptr;
    scene::Rectangle* Rectangle8 = nullptr;
    scene::Rectangle* Rectangle9 = nullptr;
    scene::Rectangle* Rectangle10 = nullptr;
    scene::Rectangle* Rectangle11 = nullptr;
    scene::Rectangle* Rectangle12 = nullptr;
    scene::Rectangle* Rectangle13 = nullptr;
    scene::Rectangle* Rectangle14 = nullptr;
    scene::Rectangle* Rectangle15 = nullptr;
    scene::Rectangle* Rectangle16 = nullptr;
    scene::Rectangle* Rectangle17 = nullptr;
    scene::Rectangle* Rectangle18 = nullptr;
    scene::Rectangle* Rectangle19 = nullptr;
    scene::Rectangle* Rectangle20 = nullptr;
    scene::Rectangle* bg_year_2014 = nullptr;
    // Plain Buttons, unlike the PictureButtons that loadSkin gives glyphs.
    scene::Button* btnSetClient_OK = nullptr;
    scene::Button* btnSetClient_Esc = nullptr;
    scene::Rectangle* pnFmList = nullptr;
    scene::Layout* ltFmList = nullptr;
    scene::Layout* ltFmList_Top = nullptr;
    scene::Image* imgFmList_s1 = nullptr;
    scene::PictureButton* btnFmListTop_Close = nullptr;
    scene::PictureButton* btnFmListTop_Return = nullptr;
    scene::Layout* ltFmList_Clinet = nullptr;
};

// Fills every field from the loaded tree; returns the names that are missing or of another kind.
QStringList resolveMainForm(scene::Element& root, MainForm& form);

}  // namespace mainwindow

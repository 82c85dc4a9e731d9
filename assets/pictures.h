// Where the pictures and icons compiled into lumbra_assets live, and the skin folder's relative names.
// The pictures are rendered from assets/art at build time; see assets/art/manifest.txt.
#pragma once

#include <QIcon>

#include <array>
#include <string_view>

namespace lumbra::assets {

// Pictures carried by the window.
inline constexpr std::string_view kP1 = ":/pictures/P1.jpg";  // player and channel list background
inline constexpr std::string_view kP2 = ":/pictures/P2.jpg";  // skin preview and its swatch
inline constexpr std::string_view kP3 = ":/pictures/P3.png";  // 1 x 1 transparent: the empty glyph
inline constexpr std::string_view kP4 = ":/pictures/P4.jpg";  // listen-again placeholder cover
inline constexpr std::string_view kP5 = ":/pictures/P5.png";  // the turning disc of the loading panel
inline constexpr std::string_view kP6 = ":/pictures/P6.jpg";  // mark at the left edge of a top bar
inline constexpr std::string_view kP7 = ":/pictures/P7.jpg";  // divider of the settings tab column
inline constexpr std::string_view kP8 = ":/pictures/P8.png";  // return arrow of the skin preview
inline constexpr std::string_view kP9 = ":/pictures/P9.jpg";  // sample cover of the skin preview

// The program icon in the sizes the tray and the desktop ask for, smallest first.
inline constexpr std::array<std::string_view, 4> kProgramIcons = {
    ":/icons/lumbra5-16.png", ":/icons/lumbra5-32.png", ":/icons/lumbra5-48.png", ":/icons/lumbra5-256.png"};

// Relative names inside the program folder; letter case matters.
inline constexpr std::string_view kSkinPlay = "skin/play.png";
inline constexpr std::string_view kSkinPause = "skin/pause.png";
inline constexpr std::string_view kSkinNext = "skin/next1.png";
inline constexpr std::string_view kSkinVolumeOn = "skin/volume_on.png";
inline constexpr std::string_view kSkinVolumeOff = "skin/volume_off.png";
inline constexpr std::string_view kSkinShare = "skin/share.png";
inline constexpr std::string_view kSkinQq = "skin/q.png";
inline constexpr std::string_view kSkinQzone = "skin/qz.png";
inline constexpr std::string_view kSkinRenren = "skin/rr.png";
inline constexpr std::string_view kSkinSina = "skin/sina.png";
inline constexpr std::string_view kSkinWeibo = "skin/qw.png";
inline constexpr std::string_view kSkinClose = "skin/close.png";
inline constexpr std::string_view kSkinReturn = "skin/Return.png";
inline constexpr std::string_view kSkinDownload = "skin/down2.png";
inline constexpr std::string_view kSkinCover = "skin/b.jpg";
inline constexpr std::string_view kSkinYear2014 = "skin/bg/year_2014.png";

// The program icon with all its sizes, for the window and the notification area.
QIcon programIcon();

} // namespace lumbra::assets

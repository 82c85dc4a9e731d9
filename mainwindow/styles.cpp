// The main window's style book `Resources1`: one record per named style.
#include "mainwindow/styles.h"

namespace mainwindow {

using namespace scene;

namespace {

QColor argb(uint value) { return QColor::fromRgba(value); }

// Glow shown around focused controls.
const QColor kFocusGlow = argb(0xFFF69E2D); // orange ring of focused boxes and the lyric list

StyleRecord bitmapButtonFlat()
{
    StyleRecord s;
    s.name = QStringLiteral("BitmapButtonStyle_Falt");
    s.opacity = 0.8f;
    s.glyphInset = {3, 3, 3, 0};
    s.captionBelowGlyph = true;
    s.textColor = argb(0xFFE0E0E0); // caption under the glyph
    s.transitions.push_back({.what = Animated::Opacity, .when = Trigger::Hover,
                             .fromValue = 0.8f, .toValue = 1.0f,
                             .forwardSeconds = 0.2, .backSeconds = 0.2});
    return s;
}

StyleRecord bitmapButtonClose()
{
    StyleRecord s;
    s.name = QStringLiteral("BitmapButtonStyle_Close");
    s.background = Box{.fill = argb(0x00E4AAAA)}; // invisible pink plate until hovered
    s.captionBelowGlyph = true;
    s.textColor = argb(0xFFE0E0E0); // caption ("设置", "反馈", "确定", "返回")
    s.transitions.push_back({.what = Animated::BackgroundColor, .when = Trigger::Hover,
                             .fromColor = argb(0x00E4AAAA),
                             .toColor = argb(0xFFE4AAAA), // plate under the pointer
                             .forwardSeconds = 0.2, .backSeconds = 0.2});
    return s;
}

StyleRecord buttonChannel()
{
    StyleRecord s;
    s.name = QStringLiteral("ButtonStyle_Channel");
    s.background = Box{.fill = argb(0x96545454)}; // channel button at rest
    s.textColor = argb(0xFFE0E0E0); // channel name
    s.textInset = {5, 2, 5, 2};
    s.wordWrap = false;
    s.transitions.push_back({.what = Animated::BackgroundColor, .when = Trigger::HoverNotPressed,
                             .fromColor = argb(0x65FFFFFF), // hover starts as a light veil
                             .toColor = argb(0xFF303030), // and settles dark
                             .forwardSeconds = 0.2, .backSeconds = 0.2});
    s.transitions.push_back({.what = Animated::BackgroundColor, .when = Trigger::Pressed,
                             .fromColor = argb(0xFF707070), // press starts grey
                             .toColor = argb(0xFF404040), // and darkens
                             .forwardSeconds = 0.2, .backSeconds = 0.2});
    return s;
}

StyleRecord buttonNone()
{
    StyleRecord s;
    s.name = QStringLiteral("ButtonStyle_None");
    s.background = Box{.fill = argb(0xFFF1F1F1), // top of the OK/Cancel button gradient
                       .gradientBottom = argb(0xFFCFCFCF), // bottom of that gradient
                       .outline = argb(0xFFC1C1C1), // button border
                       .radius = 3};
    s.textColor = argb(0xFF111111); // OK/Cancel caption
    s.textInset = {5, 2, 5, 2};
    s.wordWrap = false;
    s.glows.push_back({.color = argb(0xFFFFD700), // gold halo while hovered
                       .softness = 0.2f, .opacity = 0.9f, .when = Trigger::Hover});
    return s;
}

StyleRecord labelBlack()
{
    StyleRecord s;
    s.name = QStringLiteral("LabelStyle_black");
    s.textColor = argb(0xFF1F1F1F); // settings tab labels on white
    return s;
}

StyleRecord label1()
{
    StyleRecord s;
    s.name = QStringLiteral("Label1Style1");
    s.textColor = argb(0xFF000000); // proxy and folder field names
    return s;
}

StyleRecord checkBox1()
{
    StyleRecord s;
    s.name = QStringLiteral("CheckBox1Style1");
    CheckPart c;
    c.box = Box{.fill = argb(0xFF606060), // top of the check box gradient
                .gradientBottom = argb(0xFF303030), // bottom of that gradient
                .outline = argb(0xFF202020), // check box border
                .radius = 2};
    c.markUnchecked = argb(0x00F5AB28); // check mark hidden
    c.markChecked = argb(0xFFF5AB28); // check mark shown
    c.captionInset = {1, 2, 1, 0};
    s.check = c;
    s.textColor = argb(0xFF1F1F1F); // caption beside the box, on the white settings panel
    s.transitions.push_back({.what = Animated::CheckColor, .when = Trigger::Checked,
                             .fromColor = c.markUnchecked, .toColor = c.markChecked,
                             .forwardSeconds = 0.1, .backSeconds = 0.0001});
    s.glows.push_back({.color = kFocusGlow, .softness = 0.4f, .opacity = 1, .when = Trigger::Focused});
    return s;
}

StyleRecord saveText()
{
    StyleRecord s;
    s.name = QStringLiteral("saveTextStyle1");
    s.background = Box{.fill = argb(0xFF333333), // download folder field
                       .outline = argb(0xFF202020), // its border
                       .radius = 1};
    s.textColor = argb(0xFFEAEAEA); // folder path
    s.selectionColor = argb(0x70F69E2D); // selected part of the path
    s.contentInset = {3, 3, 3, 3};
    s.glows.push_back({.color = kFocusGlow, .softness = 0.4f, .opacity = 1, .when = Trigger::Focused});
    return s;
}

StyleRecord musicThumb()
{
    StyleRecord s;
    s.name = QStringLiteral("musicThumb_vs");
    s.background = Box{.fill = argb(0xFFF4BB40)}; // volume thumb
    s.transitions.push_back({.what = Animated::BackgroundColor, .when = Trigger::Hover,
                             .fromColor = argb(0xFFF4BB40),
                             .toColor = argb(0xFFF9DDA2), // volume thumb under the pointer
                             .forwardSeconds = 0.1, .backSeconds = 0.1});
    return s;
}

StyleRecord musicTrack()
{
    StyleRecord s;
    s.name = QStringLiteral("musicTrack_vs");
    s.background = Box{.fill = argb(0x96E0E0E0)}; // volume track
    ThumbPart t;
    t.box = Box{.fill = argb(0xFFF4BB40)}; // volume thumb (from musicThumb_vs)
    t.inset = {0, 1, 0, 1};
    s.thumb = t;
    s.transitions.push_back({.what = Animated::ThumbColor, .when = Trigger::Hover,
                             .fromColor = argb(0xFFF4BB40),
                             .toColor = argb(0xFFF9DDA2), // volume thumb under the pointer
                             .forwardSeconds = 0.1, .backSeconds = 0.1});
    return s;
}

StyleRecord listbox()
{
    StyleRecord s;
    s.name = QStringLiteral("ListboxStyle");
    s.contentInset = {2, 2, 2, 2};
    s.clipsContent = true;
    s.selectionColor = argb(0xFF936639); // selected item (nothing is selectable in the lyrics)
    s.selectionRadius = 3;
    s.scrollBarColor = argb(0xFF484848); // scroll bars, kept hidden
    s.glows.push_back({.color = kFocusGlow, .softness = 0.4f, .opacity = 1, .when = Trigger::Focused});
    return s;
}

StyleRecord messagePopup()
{
    StyleRecord s;
    s.name = QStringLiteral("MessagePopup1Style1");
    s.clipsContent = true;
    s.background = Box{.fill = argb(0xFFF1A30B), // orange feedback panel
                       .radius = 3,
                       .opacity = 0.9f,
                       .inset = {10, -10, 14, 14}};
    s.shadow = DropShadow{.color = argb(0xFF000000), // shadow under the panel
                          .distance = 1, .directionDegrees = 45, .softness = 0.8f, .opacity = 1};
    s.slide = Slide{.from = -200, .openSeconds = 0.4, .closeSeconds = 0.3};
    return s;
}

} // namespace

StyleBook styleBook()
{
    StyleBook book;
    for (auto&& record : {bitmapButtonFlat(), bitmapButtonClose(), buttonChannel(), buttonNone(),
                          labelBlack(), label1(), checkBox1(), saveText(), musicTrack(), musicThumb(),
                          listbox(), messagePopup()})
        book.add(record);
    book.setFocusRing({.color = argb(0xFFFFFFFF), // keyboard focus ring
                       .halo = argb(0xB0202020)}); // its dark edge, for the white settings panel
    return book;
}

ChannelColumnLook channelColumnLook()
{
    return {.groupNameColor = argb(0xFFFFFFFF)};  // group names in white above their buttons
}

} // namespace mainwindow

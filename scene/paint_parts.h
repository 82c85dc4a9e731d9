// Painting of each kind, reading the element and its style record (internal to the renderer).
#pragma once

#include "scene/kinds.h"
#include "scene/style_book.h"

#include <QPainter>

namespace scene {

class Scene;

// Opacity the style gives the element now (its base, or an Opacity transition's current value).
float styleOpacity(const Element& e, const StyleRecord* style);

struct PaintContext {
    QPainter& p;
    const Scene& scene;
    const StyleRecord* style;
    qreal dpr;
};

// Built-in looks of kinds drawn without a named style.
namespace defaults {
inline const QColor kLabelText = QColor::fromRgba(0xFFE0E0E0); // label text without a style
inline const QColor kText = QColor::fromRgba(0xFF000000); // text element without a fill
inline const QColor kButtonTop = QColor::fromRgba(0xFFF4F4F4); // plain button gradient, top
inline const QColor kButtonBottom = QColor::fromRgba(0xFFDADADA); // plain button gradient, bottom
inline const QColor kButtonOutline = QColor::fromRgba(0xFFA0A0A0); // plain button border
inline const QColor kButtonHover = QColor::fromRgba(0x30FFFFFF); // plain button under the pointer
inline const QColor kButtonText = QColor::fromRgba(0xFF202020); // plain button caption
inline const QColor kEditBox = QColor::fromRgba(0xFFFFFFFF); // text box / memo ground
inline const QColor kEditOutline = QColor::fromRgba(0xFFABADB3); // text box / memo border
inline const QColor kEditFocus = QColor::fromRgba(0xFF569DE5); // its border while focused
inline const QColor kEditText = QColor::fromRgba(0xFF1F1F1F); // typed text
inline const QColor kCheckBox = QColor::fromRgba(0xFFFFFFFF); // plain check box ground
inline const QColor kCheckMark = QColor::fromRgba(0xFF2B2B2B); // plain check mark
inline const QColor kTrack = QColor::fromRgba(0xFFB0B0B0); // plain track
inline const QColor kThumb = QColor::fromRgba(0xFF707070); // plain thumb
inline const QColor kPopupGround = QColor::fromRgba(0x00000000); // plain popup: see-through
} // namespace defaults

void paintBox(QPainter& p, const QRectF& rect, const Box& box, const std::optional<QColor>& fillOverride = {});
void paintGlow(QPainter& p, const QRectF& rect, float radius, const QColor& color, float softness, float opacity);
void paintShadow(QPainter& p, const QRectF& rect, float radius, const DropShadow& shadow);
void paintGlows(const PaintContext& c, const Element& e, const QRectF& rect, float radius);
// Draws the text of `e` inside `rect` with `color`, caching the layout on the element.
void paintText(QPainter& p, const TextElement& e, const QRectF& rect, const QColor& color,
               bool wordWrap, const QString* override = nullptr);
void paintPicture(const PaintContext& c, const Picture& picture, const QRectF& rect, bool keepAspect);
QColor transitionColor(const Element& e, const StyleRecord& style, Animated what, const QColor& fallback);

void paintRectangle(const PaintContext& c, const Rectangle& e);
void paintTextElement(const PaintContext& c, const TextElement& e);
void paintImage(const PaintContext& c, const Image& e);
void paintPictureButton(const PaintContext& c, const PictureButton& e);
void paintButton(const PaintContext& c, const ButtonBase& e);
void paintCheckBox(const PaintContext& c, const CheckBox& e);
void paintEdit(const PaintContext& c, const EditBase& e);
void paintListBox(const PaintContext& c, const Element& e);
void paintTrackBar(const PaintContext& c, const TrackBar& e);
void paintPopup(const PaintContext& c, const Element& e);

} // namespace scene

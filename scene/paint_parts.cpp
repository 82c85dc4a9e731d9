/*
 * Paints each kind of scene element onto a QPainter, from the element's own state and an optional
 * style record carried in the PaintContext. Each per-kind painter picks its colours, in most cases
 * the kind's default first, then the style's colour, then the element's own colour, and draws
 * through paintBox, paintGlows and paintText. paintText keeps a prepared QStaticText in the
 * element's renderCache and rebuilds it only when the text revision, size, wrap mode or shown
 * string changes. fittedText bounds the layout cost by the field's size. transitionColor and
 * styleOpacity read each transition's progress from the element by its index in the style's list,
 * so that order must match the one the element's progress follows.
 */
#include "scene/paint_parts.h"

#include "scene/scene.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QFontMetricsF>
#include <QStaticText>
#include <QTextLayout>

#include <cmath>

namespace scene {

namespace {

// Shrinks r by each margin on its own side; a 100x20 rect with margins {4,2,4,2} becomes 92x16 at
// (4,2).
QRectF inset(const QRectF& r, const Margins& m) { return r.adjusted(m.left, m.top, -m.right, -m.bottom); }

// paintText compares the key fields (revision, size, wrap, shown) before it reuses text. shown is
// part of the key because an override string, such as a password mask, can change while the
// element's revision does not.
struct TextCache {
    std::uint64_t revision = 0;
    QSizeF size;
    bool wrap = false;
    QString shown;
    QStaticText text;
};

// The text a field of this size can show: cut first to its capacity (so a text of any length
// costs no more than a field's worth of layout), then, where it still does not fit, elided on its
// last visible line, never drawn over the fields around it.
QString fittedText(const QString& text, const QFont& font, QSizeF size, const QTextOption& option, bool wrap)
{
    const QFontMetricsF metrics(font);
    // The number of whole lines that fit, never below 1, even when the line spacing is zero. For
    // example, a height of 40 with a line spacing of 13 gives 3.
    const qsizetype lines = wrap ? std::max<qsizetype>(1, qsizetype(size.height() / std::max<qreal>(1, metrics.lineSpacing()))) : 1;
    const qsizetype budget = TextElement::capacity(font, size, wrap);
    // Cutting before layout is what keeps a very long text as cheap as a field's worth.
    QString shown = text.size() > budget ? text.left(budget) : text;
    if (!wrap) {
        // Appending the ellipsis to a cut text makes elidedText end in "…" even when the cut text
        // itself would fit, so the reader can see that text is missing.
        if (metrics.horizontalAdvance(shown) > size.width() || shown.size() < text.size())
            shown = metrics.elidedText(shown + QChar(0x2026), Qt::ElideRight, size.width());
        return shown;
    }
    QTextLayout layout(shown, font);
    layout.setTextOption(option);
    layout.beginLayout();
    int lastStart = -1;
    bool more = false;
    // Creates lines until the text runs out or one line more than fits is needed. lastStart ends
    // as the start of the last line that fits.
    for (qsizetype n = 0;; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The text needs more lines than the height holds, so the rest is dropped after the last
        // fitting line.
        if (n == lines) {
            more = true;
            break;
        }
        line.setLineWidth(size.width());
        lastStart = line.textStart();
    }
    layout.endLayout();
    // Everything fits and nothing was cut, so the text is shown unchanged.
    if (!more && shown.size() == text.size())
        return shown;
    // Keeps the earlier lines as laid out and elides only the last visible one. Newlines become
    // spaces so that elidedText measures it as a single line.
    QString last = shown.mid(lastStart);
    last.replace(u'\n', u' ');
    return shown.left(lastStart) + metrics.elidedText(last + QChar(0x2026), Qt::ElideRight, size.width());
}

} // namespace

// Starts from the style's opacity. Each Opacity transition overrides it in turn, so the last one
// listed wins. A transition from 0.5 to 1 at progress 0.4 gives 0.7.
float styleOpacity(const Element& e, const StyleRecord* style)
{
    if (!style)
        return 1;
    float o = style->opacity;
    for (std::size_t i = 0; i < style->transitions.size(); ++i) {
        const Transition& t = style->transitions[i];
        if (t.what == Animated::Opacity)
            o = t.fromValue + (t.toValue - t.fromValue) * e.styleProgress(int(i));
    }
    return o;
}

void paintBox(QPainter& p, const QRectF& rect, const Box& box, const std::optional<QColor>& fillOverride)
{
    const qreal oldOpacity = p.opacity();
    // Multiplies into the painter's current opacity rather than replacing it. The painter's
    // opacity is restored before returning.
    if (box.opacity < 1)
        p.setOpacity(oldOpacity * box.opacity);
    QBrush brush = Qt::NoBrush;
    // An override fill replaces the style fill with a flat colour. The gradient applies only when
    // there is no override.
    const std::optional<QColor> fill = fillOverride ? fillOverride : box.fill;
    if (fill && box.gradientBottom && !fillOverride) {
        QLinearGradient g(rect.topLeft(), rect.bottomLeft());
        g.setColorAt(0, *fill);
        g.setColorAt(1, *box.gradientBottom);
        brush = QBrush(g);
    } else if (fill && fill->alpha() > 0) {
        brush = QBrush(*fill);
    }
    const QPen pen = box.outline ? QPen(*box.outline, 1) : QPen(Qt::NoPen);
    if (brush.style() != Qt::NoBrush || pen.style() != Qt::NoPen) {
        p.setBrush(brush);
        p.setPen(pen);
        // The half-pixel inset puts the 1-pixel pen on whole pixels inside rect instead of
        // straddling its edge.
        const QRectF r = box.outline ? rect.adjusted(0.5, 0.5, -0.5, -0.5) : rect;
        if (box.radius > 0)
            p.drawRoundedRect(r, box.radius, box.radius);
        else
            p.drawRect(r);
    }
    p.setOpacity(oldOpacity);
}

void paintGlow(QPainter& p, const QRectF& rect, float radius, const QColor& color, float softness, float opacity)
{
    // Concentric rings fading outwards: a cheap halo without a blur pass.
    const qreal spread = 2 + softness * 6;
    constexpr int kRings = 4;
    p.setBrush(Qt::NoBrush);
    for (int k = 0; k < kRings; ++k) {
        const qreal d = spread * (k + 0.5) / kRings;
        QColor c = color;
        c.setAlphaF(color.alphaF() * opacity * 0.55f * (1.0f - float(k) / kRings));
        p.setPen(QPen(c, spread / kRings));
        const QRectF r = rect.adjusted(-d, -d, d, d);
        p.drawRoundedRect(r, radius + d, radius + d);
    }
}

void paintShadow(QPainter& p, const QRectF& rect, float radius, const DropShadow& s)
{
    const qreal rad = qDegreesToRadians(qreal(s.directionDegrees));
    // Qt's y axis points down, so 90 degrees at distance 4 shifts the shadow to (0,4), straight
    // below.
    const QPointF offset(std::cos(rad) * s.distance, std::sin(rad) * s.distance);
    const qreal spread = 1 + s.softness * 5;
    constexpr int kSteps = 4;
    p.setPen(Qt::NoPen);
    // Layers go from the widest to the rect itself, each at 18% of the shadow's alpha. Where they
    // overlap the shadow darkens, so its centre is densest. With softness 1 the layers grow by
    // 4.5, 3, 1.5 and 0.
    for (int k = kSteps - 1; k >= 0; --k) {
        const qreal d = spread * k / kSteps;
        QColor c = s.color;
        c.setAlphaF(s.color.alphaF() * s.opacity * 0.18f);
        p.setBrush(c);
        const QRectF r = rect.translated(offset).adjusted(-d, -d, d, d);
        p.drawRoundedRect(r, radius + d, radius + d);
    }
}

// Glows come only from a style, and each is drawn only while its trigger holds for e.
void paintGlows(const PaintContext& c, const Element& e, const QRectF& rect, float radius)
{
    if (!c.style)
        return;
    for (const Glow& g : c.style->glows)
        if (triggerHolds(g.when, e))
            paintGlow(c.p, rect, radius, g.color, g.softness, g.opacity);
}

// Only transitions of the kind `what` count. One under way sets a blended colour, and a later one
// under way overrides it. One at zero progress resets to fallback only while none is under way, so
// a hover at 0.5 keeps its blend when a later pressed transition sits at 0.
QColor transitionColor(const Element& e, const StyleRecord& style, Animated what, const QColor& fallback)
{
    QColor result = fallback;
    bool any = false;
    for (std::size_t i = 0; i < style.transitions.size(); ++i) {
        const Transition& t = style.transitions[i];
        if (t.what != what)
            continue;
        const float progress = e.styleProgress(int(i));
        // A later transition that is under way wins over earlier ones (pressed over hover).
        if (progress > 0 || !any) {
            result = progress > 0 ? mixColor(t.fromColor, t.toColor, progress) : fallback;
            any = any || progress > 0;
        }
    }
    return result;
}

void paintText(QPainter& p, const TextElement& e, const QRectF& rect, const QColor& color, bool wrap,
               const QString* override)
{
    const QString& shown = override ? *override : e.text();
    if (shown.isEmpty() || rect.width() <= 0 || color.alpha() == 0)
        return;
    // Creates the cache on first use. A renderCache holding any other type fails the any_cast and
    // is replaced.
    auto* cache = std::any_cast<TextCache>(&e.renderCache);
    if (!cache) {
        e.renderCache = TextCache{};
        cache = std::any_cast<TextCache>(&e.renderCache);
    }
    // A rebuild is needed when the look (revision), the box, the wrap mode or the string itself
    // differs from the cached one.
    if (cache->revision != e.textRevision() || cache->size != rect.size() || cache->wrap != wrap
        || cache->shown != shown) {
        cache->revision = e.textRevision();
        cache->size = rect.size();
        cache->wrap = wrap;
        cache->shown = shown;
        QTextOption option;
        const Qt::Alignment h = e.horizontalAlign() == TextAlign::Near ? Qt::AlignLeft
                                : e.horizontalAlign() == TextAlign::Far ? Qt::AlignRight
                                                                        : Qt::AlignHCenter;
        option.setAlignment(h);
        option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
        cache->text = QStaticText(fittedText(shown, e.font(), rect.size(), option, wrap));
        cache->text.setTextFormat(Qt::PlainText);
        cache->text.setTextOption(option);
        // Without wrapping the width is unbounded. The text then has no box to align in, so the
        // horizontal alignment below is done by hand from its measured size.
        cache->text.setTextWidth(wrap ? rect.width() : -1);
        cache->text.setPerformanceHint(QStaticText::AggressiveCaching);
        cache->text.prepare(QTransform(), e.font());
    }
    const QSizeF size = cache->text.size();
    qreal x = rect.left();
    if (!wrap) {
        if (e.horizontalAlign() == TextAlign::Center)
            x += (rect.width() - size.width()) / 2;
        else if (e.horizontalAlign() == TextAlign::Far)
            x += rect.width() - size.width();
    }
    qreal y = rect.top();
    // Vertical alignment always uses the laid-out height, so wrapped text centres as a block.
    if (e.verticalAlign() == TextAlign::Center)
        y += (rect.height() - size.height()) / 2;
    else if (e.verticalAlign() == TextAlign::Far)
        y += rect.height() - size.height();
    p.setFont(e.font());
    p.setPen(color);
    p.drawStaticText(QPointF(x, y), cache->text);
}

void paintPicture(const PaintContext& c, const Picture& picture, const QRectF& rect, bool keepAspect)
{
    if (picture.isNull() || rect.isEmpty())
        return;
    QRectF target = rect;
    if (keepAspect) {
        // When keeping the aspect ratio, the picture is scaled to fit inside rect and centred in
        // it.
        const QSizeF s = QSizeF(picture.size()).scaled(rect.size(), Qt::KeepAspectRatio);
        target = QRectF(rect.center() - QPointF(s.width() / 2, s.height() / 2), s);
    }
    // The device scale is the pixel ratio times the world transform's uniform scale. At a ratio of
    // 2 with the painter scaled by 1.5, a 40x20 target asks the Picture for a 120x60 copy, which
    // is drawn without further resampling.
    const qreal scale = c.dpr * std::sqrt(std::abs(c.p.worldTransform().determinant()));
    const QSize device(std::max(1, qRound(target.width() * scale)), std::max(1, qRound(target.height() * scale)));
    c.p.drawPixmap(target, picture.scaled(device), QRectF(QPointF(0, 0), QSizeF(device)));
}

void paintRectangle(const PaintContext& c, const Rectangle& e)
{
    const QRectF r = e.localRect();
    QPainter& p = c.p;
    const float radius = e.cornerRadius();
    if (e.fillMode() == FillMode::Solid && e.fillColor().alpha() > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(e.fillColor());
        if (radius > 0)
            p.drawRoundedRect(r, radius, radius);
        else
            p.drawRect(r);
    } else if (e.fillMode() == FillMode::Picture && !e.fillPicture().isNull()) {
        // Stretch fills r with one scaled copy. Tile repeats a tile the Picture provides for the
        // current device scale.
        if (e.fillWrap() == PictureWrap::Stretch)
            paintPicture(c, e.fillPicture(), r, false);
        else
            p.drawTiledPixmap(r, e.fillPicture().tile(c.dpr * std::sqrt(std::abs(p.worldTransform().determinant()))));
    }
    // The outline uses the corner radius even when it is 0, which draws a plain rectangle.
    if (e.outline() && e.outline()->alpha() > 0) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(*e.outline(), 1));
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
}

void paintTextElement(const PaintContext& c, const TextElement& e)
{
    // The colour comes from the kind's default, then the style, then the element's own colour, in
    // rising priority. The text is inset only when a style is present.
    QColor color = e.kind() == Kind::Text ? defaults::kText : defaults::kLabelText;
    if (c.style && c.style->textColor)
        color = *c.style->textColor;
    if (e.textColor())
        color = *e.textColor();
    const QRectF r = c.style ? inset(e.localRect(), c.style->textInset) : e.localRect();
    paintText(c.p, e, r, color, e.wordWrap());
}

void paintImage(const PaintContext& c, const Image& e)
{
    paintPicture(c, e.picture(), e.localRect(), e.fit() == ImageFit::Fit);
}

void paintPictureButton(const PaintContext& c, const PictureButton& e)
{
    const QRectF r = e.localRect();
    if (c.style && c.style->background) {
        // The background fill follows any BackgroundColor transition, falling back to the style's
        // fill or to transparent.
        const QColor fill = transitionColor(e, *c.style, Animated::BackgroundColor,
                                            c.style->background->fill.value_or(QColor(Qt::transparent)));
        paintBox(c.p, r, *c.style->background, fill);
    }
    QRectF content = c.style ? inset(r, c.style->glyphInset) : r;
    QRectF captionRect = content;
    if (e.hasGlyph()) {
        const float n = e.glyphSize();
        const float pad = e.glyphPadding();
        QRectF glyph;
        // Left takes a strip at the left of the content, min(glyphSize, width) wide and full
        // height, and the caption starts at its right edge.
        if (e.glyphLayout() == GlyphLayout::Left) {
            glyph = QRectF(content.left(), content.top(), std::min<qreal>(n, content.width()), content.height());
            captionRect.setLeft(glyph.right());
        } else {
            // Centred uses a square of side min(glyphSize, width, height). With content of 80x60
            // and a size of 32, the square is 32 wide. With a caption it moves to the top, and the
            // caption fills the space below it.
            const qreal side = std::min<qreal>(n, std::min(content.width(), content.height()));
            glyph = QRectF(content.center().x() - side / 2, content.top() + (content.height() - side) / 2, side, side);
            if (!e.text().isEmpty()) {
                glyph.moveTop(content.top());
                captionRect.setTop(glyph.bottom());
            }
        }
        // The padding shrinks the glyph square on each side before the picture is fitted into it.
        paintPicture(c, e.glyph(), glyph.adjusted(pad, pad, -pad, -pad), true);
    }
    const QColor color = e.textColor().value_or(c.style && c.style->textColor ? *c.style->textColor : defaults::kButtonText);
    paintText(c.p, e, captionRect, color, false);
}

void paintButton(const PaintContext& c, const ButtonBase& e)
{
    const QRectF r = e.localRect();
    // Without a style the corners are 3 units round. A style's background supplies its own radius,
    // which the glows also use.
    float radius = 3;
    if (c.style && c.style->background) {
        const Box& box = *c.style->background;
        radius = box.radius;
        paintGlows(c, e, r, radius);
        // Goes through transitionColor only when the style animates the background colour.
        // Otherwise it keeps the box's own gradient.
        const bool animated = std::any_of(c.style->transitions.begin(), c.style->transitions.end(),
                                          [](const Transition& t) { return t.what == Animated::BackgroundColor; });
        if (animated)
            paintBox(c.p, r, box, transitionColor(e, *c.style, Animated::BackgroundColor, box.fill.value_or(Qt::transparent)));
        else
            paintBox(c.p, r, box);
    } else {
        Box box{.fill = defaults::kButtonTop, .gradientBottom = defaults::kButtonBottom,
                .outline = defaults::kButtonOutline, .radius = radius};
        paintBox(c.p, r, box);
        // Without a style, hovering lays a translucent box over the default gradient instead of
        // using a transition.
        if (e.isHovered())
            paintBox(c.p, r, Box{.fill = defaults::kButtonHover, .radius = radius});
    }
    const QColor color = e.textColor().value_or(c.style && c.style->textColor ? *c.style->textColor : defaults::kButtonText);
    const QRectF text = c.style ? inset(r, c.style->textInset) : r.adjusted(4, 1, -4, -1);
    // The caption wraps only when the style asks for it.
    paintText(c.p, e, text, color, c.style ? c.style->wordWrap : false);
}

void paintCheckBox(const PaintContext& c, const CheckBox& e)
{
    const QRectF r = e.localRect();
    CheckPart part;
    if (c.style && c.style->check)
        part = *c.style->check;
    else {
        part.box = Box{.fill = defaults::kCheckBox, .outline = defaults::kEditOutline, .radius = 2};
        part.markUnchecked = QColor(Qt::transparent);
        part.markChecked = defaults::kCheckMark;
        part.captionInset = {2, 0, 0, 0};
    }
    // The box is centred horizontally in a column of columnWidth and vertically in the element.
    // The caption starts where that column ends.
    const QRectF box((part.columnWidth - part.boxSize) / 2, r.top() + (r.height() - part.boxSize) / 2,
                     part.boxSize, part.boxSize);
    paintGlows(c, e, box, part.box.radius);
    paintBox(c.p, box, part.box);
    // The mark colour comes from the state and, with a style, can blend between the unchecked and
    // checked colours.
    const QColor mark = c.style ? transitionColor(e, *c.style, Animated::CheckColor,
                                                  e.isChecked() ? part.markChecked : part.markUnchecked)
                                : (e.isChecked() ? part.markChecked : part.markUnchecked);
    if (mark.alpha() > 0) {
        // A tick drawn as a filled path inside the box.
        QPainterPath tick;
        // The tick's points are fractions of the box side, so it scales with boxSize.
        const qreal s = box.width();
        const QPointF o = box.topLeft();
        tick.moveTo(o + QPointF(0.18 * s, 0.52 * s));
        tick.lineTo(o + QPointF(0.40 * s, 0.74 * s));
        tick.lineTo(o + QPointF(0.84 * s, 0.24 * s));
        tick.lineTo(o + QPointF(0.74 * s, 0.16 * s));
        tick.lineTo(o + QPointF(0.40 * s, 0.56 * s));
        tick.lineTo(o + QPointF(0.27 * s, 0.42 * s));
        tick.closeSubpath();
        c.p.setPen(Qt::NoPen);
        c.p.setBrush(mark);
        c.p.drawPath(tick);
    }
    QRectF caption = r;
    caption.setLeft(part.columnWidth);
    caption = inset(caption, part.captionInset);
    const QColor color = e.textColor().value_or(c.style && c.style->textColor ? *c.style->textColor : defaults::kLabelText);
    paintText(c.p, e, caption, color, false);
}

void paintEdit(const PaintContext& c, const EditBase& e)
{
    const QRectF r = e.localRect();
    // Without a style background, the outline colour shows focus. A style background replaces the
    // whole box, outline included.
    Box box{.fill = defaults::kEditBox, .outline = e.isFocused() ? defaults::kEditFocus : defaults::kEditOutline, .radius = 2};
    Margins content{4, 2, 4, 2};
    QColor color = defaults::kEditText;
    if (c.style) {
        if (c.style->background)
            box = *c.style->background;
        if (c.style->textColor)
            color = *c.style->textColor;
        content = c.style->contentInset;
        paintGlows(c, e, r, box.radius);
    }
    paintBox(c.p, r, box);
    if (e.hasEditor())
        return; // the live editor draws the text, caret and selection
    if (e.textColor())
        color = *e.textColor();
    if (e.password()) {
        // One bullet per character, never wrapped. It is passed as an override, so the cache's
        // shown field catches a change in its length.
        const QString masked(e.text().size(), QChar(0x2022));
        paintText(c.p, e, inset(r, content), color, false, &masked);
    } else {
        paintText(c.p, e, inset(r, content), color, e.wordWrap());
    }
}

void paintListBox(const PaintContext& c, const Element& e)
{
    // A list box paints only its style glows. Its items paint themselves as child elements.
    if (c.style)
        paintGlows(c, e, e.localRect(), 2);
}

void paintTrackBar(const PaintContext& c, const TrackBar& e)
{
    const QRectF r = e.localRect();
    Box track{.fill = defaults::kTrack};
    Box thumb{.fill = defaults::kThumb};
    Margins thumbInset;
    if (c.style) {
        if (c.style->background)
            track = *c.style->background;
        if (c.style->thumb) {
            thumb = c.style->thumb->box;
            thumbInset = c.style->thumb->inset;
        }
        paintGlows(c, e, r, track.radius);
    }
    paintBox(c.p, r, track);
    // Without a style the thumb keeps its default fill, so dereferencing it is valid.
    const QColor thumbFill = c.style ? transitionColor(e, *c.style, Animated::ThumbColor, thumb.fill.value_or(defaults::kThumb))
                                     : *thumb.fill;
    paintBox(c.p, inset(e.thumbRect(), thumbInset), thumb, thumbFill);
}

void paintPopup(const PaintContext& c, const Element& e)
{
    if (!c.style || !c.style->background)
        return;
    const Box& panel = *c.style->background;
    // The panel is drawn shifted by contentShift. The clip keeps the shadow and the shifted panel
    // inside the popup's own bounds.
    const QPointF shift = e.contentShift();
    const QRectF r = inset(e.localRect(), panel.inset).translated(shift);
    // save and restore keep the clip from reaching whatever is painted after the popup.
    c.p.save();
    c.p.setClipRect(e.localRect(), Qt::IntersectClip);
    if (c.style->shadow)
        paintShadow(c.p, r, panel.radius, *c.style->shadow);
    paintBox(c.p, r, panel);
    c.p.restore();
}

} // namespace scene

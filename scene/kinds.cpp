/*
 * Implements the concrete element kinds on top of Element. Most setters return early when the
 * value is unchanged and otherwise call update() to repaint. Text-related setters go through
 * textChanged(), which also bumps a revision that invalidates the cached capacity. Changes that
 * other parts of the scene observe are reported with notify() only while the element is in a
 * scene, and events go out through raise(). Buttons and check boxes turn Space and Enter into
 * click(). Track bars map pointer positions and arrow keys onto a clamped value. Float animations
 * drive a property of their parent through the scene's animator.
 */
#include "scene/kinds.h"

#include "scene/scene.h"

#include <QFontMetricsF>
#include <QScopedValueRollback>

#include <algorithm>

namespace scene {

namespace {
// Key for the track bar's value, placed just past prop::KindBase; resolveKindProperty hands it out
// and kindFloat and setKindFloat act on it.
constexpr PropertyKey kTrackValue = prop::KindBase + 1;
} // namespace

// Backgrounds and layouts start with hit testing off.
Background::Background(QString name) : Element(Kind::Background, std::move(name)) { setHitTest(false); }

Layout::Layout(QString name) : Element(Kind::Layout, std::move(name)) { setHitTest(false); }

// --- Rectangle ---

Rectangle::Rectangle(QString name) : Element(Kind::Rectangle, std::move(name)) {}

QString Rectangle::fillColorText() const { return argbText(m_fillColor); }

void Rectangle::setFillNone()
{
    if (m_fillMode == FillMode::None)
        return;
    m_fillMode = FillMode::None;
    update();
}

void Rectangle::setFillColor(const QColor& color)
{
    if (m_fillMode == FillMode::Solid && m_fillColor == color)
        return;
    m_fillMode = FillMode::Solid;
    m_fillColor = color;
    update();
}

bool Rectangle::setFillColorText(QStringView argb)
{
    const QColor c = colorFromArgbText(argb);
    if (!c.isValid())
        return false;
    setFillColor(c);
    return true;
}

// Unlike the other setters this always repaints, because pictures are not compared.
void Rectangle::setFillPicture(const Picture& picture, PictureWrap wrap)
{
    m_fillMode = FillMode::Picture;
    m_fillPicture = picture;
    m_fillWrap = wrap;
    update();
}

bool Rectangle::loadFillPicture(const QString& path, PictureWrap wrap)
{
    Picture p;
    if (!p.loadFromFile(path))
        return false;
    setFillPicture(p, wrap);
    return true;
}

void Rectangle::setOutline(std::optional<QColor> color)
{
    if (color == m_outline)
        return;
    m_outline = color;
    update();
}

void Rectangle::setCornerRadius(float radius)
{
    if (radius == m_radius)
        return;
    m_radius = radius;
    update();
}

// --- texts ---

TextElement::TextElement(Kind kind, QString name) : Element(kind, std::move(name)) {}

void TextElement::textChanged()
{
    // Bumping the revision makes capacity() recompute on its next call.
    ++m_revision;
    update();
}

void TextElement::setText(QString text)
{
    if (text == m_text)
        return;
    m_text = std::move(text);
    textChanged();
    // Only text changes are reported to the scene; font, colour and alignment changes only
    // repaint.
    if (scene())
        scene()->notify(*this, SceneChange::Name);
}

void TextElement::setFontSize(float size)
{
    // Zero or negative sizes are ignored, so the size stays positive.
    if (size == m_fontSize || size <= 0)
        return;
    m_fontSize = size;
    textChanged();
}

void TextElement::setBold(bool bold)
{
    if (bold == m_bold)
        return;
    m_bold = bold;
    textChanged();
}

void TextElement::setFontFamily(QString family)
{
    if (family == m_family)
        return;
    m_family = std::move(family);
    textChanged();
}

QFont TextElement::font() const
{
    QFont f(m_family);
    // Rounds to the nearest whole pixel and keeps at least 1: a size of 0.3 gives int(0.8) = 0,
    // which is raised to 1.
    f.setPixelSize(std::max(1, int(m_fontSize + 0.5f)));
    f.setBold(m_bold);
    return f;
}

// Upper bound on the characters a field of this size can show: width divided by the narrowest
// glyph width, plus two, times the number of whole lines. With pixel size 16 the narrowest glyph
// is 2, so width 100 gives 50+2 = 52 per line; height 40 with line spacing 19 and wrap on gives 2
// lines, so 104 in all.
qsizetype TextElement::capacity(const QFont& font, QSizeF size, bool wrap)
{
    const QFontMetricsF metrics(font);
    // No glyph a field shows is narrower than an eighth of the font's size.
    const qreal narrowest = std::max<qreal>(1, font.pixelSize() / 8.0);
    const qreal lineHeight = std::max<qreal>(1, metrics.lineSpacing());
    // Without wrap only one line counts; with wrap at least one line counts, even when the field
    // is shorter than a line.
    const qsizetype lines = wrap ? std::max<qsizetype>(1, qsizetype(size.height() / lineHeight)) : 1;
    return (qsizetype(std::max<qreal>(0, size.width()) / narrowest) + 2) * lines;
}

qsizetype TextElement::capacity() const
{
    const QSizeF size(width(), height());
    // The cache is checked against both the text revision and the current size, so a resize or any
    // text-affecting setter forces a fresh count.
    if (m_capacity.revision != m_revision || m_capacity.size != size)
        m_capacity = {m_revision, size, capacity(font(), size, m_wordWrap)};
    return m_capacity.value;
}

void TextElement::setTextColor(std::optional<QColor> color)
{
    if (color == m_color)
        return;
    m_color = color;
    textChanged();
}

bool TextElement::setTextColorText(QStringView argb)
{
    const QColor c = colorFromArgbText(argb);
    if (!c.isValid())
        return false;
    setTextColor(c);
    return true;
}

void TextElement::setHorizontalAlign(TextAlign align)
{
    if (align == m_hAlign)
        return;
    m_hAlign = align;
    textChanged();
}

void TextElement::setVerticalAlign(TextAlign align)
{
    if (align == m_vAlign)
        return;
    m_vAlign = align;
    textChanged();
}

void TextElement::setWordWrap(bool wrap)
{
    if (wrap == m_wordWrap)
        return;
    m_wordWrap = wrap;
    textChanged();
}

Text::Text(QString name) : TextElement(Kind::Text, std::move(name)) {}

Label::Label(QString name) : TextElement(Kind::Label, std::move(name))
{
    // Labels are not hit tested, align text to the near side and keep it on one line.
    setHitTest(false);
    setHorizontalAlign(TextAlign::Near);
    setWordWrap(false);
}

ListItem::ListItem(QString name) : TextElement(Kind::ListItem, std::move(name))
{
    setHitTest(false);
    setHorizontalAlign(TextAlign::Near);
    setWordWrap(false);
    // List items start 19 high; ListBox stacks items by each item's own height.
    setHeight(19);
}

// --- Image ---

Image::Image(QString name) : Element(Kind::Image, std::move(name)) {}

void Image::setPicture(const Picture& picture)
{
    m_picture = picture;
    update();
}

bool Image::loadPicture(const QString& path)
{
    Picture p;
    if (!p.loadFromFile(path))
        return false;
    setPicture(p);
    return true;
}

bool Image::loadPictureData(QByteArrayView bytes)
{
    Picture p;
    if (!p.loadFromData(bytes))
        return false;
    setPicture(p);
    return true;
}

void Image::setFit(ImageFit fit)
{
    if (fit == m_fit)
        return;
    m_fit = fit;
    update();
}

// --- buttons ---

ButtonBase::ButtonBase(Kind kind, QString name) : TextElement(kind, std::move(name)) {}

void ButtonBase::click()
{
    // The click event is raised first. A nonzero modal result then walks up the parents and closes
    // the nearest enclosing message popup; with no such ancestor nothing more happens.
    raise(SceneEvent::Click);
    if (m_modalResult == 0)
        return;
    for (Element* e = parent(); e; e = e->parent())
        if (e->kind() == Kind::MessagePopup) {
            static_cast<MessagePopup*>(e)->closeWithResult(m_modalResult);
            return;
        }
}

bool ButtonBase::keyPressed(int qtKey)
{
    if (qtKey == Qt::Key_Space || qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) {
        click();
        return true;
    }
    return false;
}

Button::Button(QString name) : ButtonBase(Kind::Button, std::move(name)) {}

SpeedButton::SpeedButton(QString name) : ButtonBase(Kind::SpeedButton, std::move(name)) {}

PictureButton::PictureButton(QString name) : ButtonBase(Kind::PictureButton, std::move(name)) {}

void PictureButton::setGlyph(const Picture& picture)
{
    m_glyph = picture;
    update();
}

bool PictureButton::loadGlyph(const QString& path)
{
    Picture p;
    if (!p.loadFromFile(path))
        return false;
    setGlyph(p);
    return true;
}

void PictureButton::setGlyphLayout(GlyphLayout layout, float size, float padding)
{
    if (layout == m_layout && size == m_glyphSize && padding == m_glyphPadding)
        return;
    m_layout = layout;
    m_glyphSize = size;
    m_glyphPadding = padding;
    update();
}

bool PictureButton::hasGlyph() const
{
    // A glyph that is 1 pixel or less in either direction counts as no glyph.
    return !m_glyph.isNull() && m_glyph.size().width() > 1 && m_glyph.size().height() > 1;
}

// --- check box ---

CheckBox::CheckBox(QString name) : TextElement(Kind::CheckBox, std::move(name))
{
    setHorizontalAlign(TextAlign::Near);
    setWordWrap(false);
}

void CheckBox::setChecked(bool checked)
{
    if (checked == m_checked)
        return;
    m_checked = checked;
    update();
    // Triggers and observers are told only while the box is in a scene.
    if (scene()) {
        scene()->updateTriggers(*this);
        scene()->notify(*this, SceneChange::State);
    }
}

void CheckBox::click()
{
    raise(SceneEvent::Click);
    // Each click raises the click event and then toggles the checked state.
    setChecked(!m_checked);
}

bool CheckBox::keyPressed(int qtKey)
{
    if (qtKey == Qt::Key_Space || qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) {
        click();
        return true;
    }
    return false;
}

// --- edits ---

EditBase::EditBase(Kind kind, QString name) : TextElement(kind, std::move(name))
{
    setHorizontalAlign(TextAlign::Near);
    // Memos start top-aligned and wrapping; text boxes start vertically centred on one line.
    setVerticalAlign(kind == Kind::Memo ? TextAlign::Near : TextAlign::Center);
    setWordWrap(kind == Kind::Memo);
}

void EditBase::setReadOnly(bool readOnly)
{
    // Read-only and password changes go through textChanged even when the value is unchanged, so
    // they always repaint and invalidate the capacity.
    m_readOnly = readOnly;
    textChanged();
}

void EditBase::setPassword(bool password)
{
    m_password = password;
    textChanged();
}

TextBox::TextBox(QString name) : EditBase(Kind::TextBox, std::move(name)) {}

Memo::Memo(QString name) : EditBase(Kind::Memo, std::move(name)) {}

// --- list box ---

ListBox::ListBox(QString name) : Element(Kind::ListBox, std::move(name)) {}

int ListBox::count() const
{
    int n = 0;
    // Only ListItem children are counted; other children are skipped.
    for (int i = 0; i < childCount(); ++i)
        n += child(i)->kind() == Kind::ListItem ? 1 : 0;
    return n;
}

ListItem* ListBox::itemByIndex(int index) const
{
    if (index < 0)
        return nullptr;
    for (int i = 0; i < childCount(); ++i)
        if (child(i)->kind() == Kind::ListItem && index-- == 0)
            return static_cast<ListItem*>(child(i));
    return nullptr;
}

ListItem& ListBox::addItem(std::unique_ptr<ListItem> item)
{
    return static_cast<ListItem&>(addChild(std::move(item)));
}

void ListBox::addItems(std::vector<std::unique_ptr<ListItem>> items)
{
    {
        // Each addition would lay out every item again.
        const QScopedValueRollback placing(m_placingItems, true);
        for (auto& item : items)
            addChild(std::move(item));
    }
    layoutChildren();
}

void ListBox::clear()
{
    releaseChildrenIf([](const Element& c) { return c.kind() == Kind::ListItem; });
}

QRectF ListBox::childClipRect() const
{
    // Without a scene or a style record, the whole local rect is used.
    Margins m;
    if (scene())
        if (const StyleRecord* s = scene()->styleFor(*this))
            m = s->contentInset;
    return localRect().adjusted(m.left, m.top, -m.right, -m.bottom);
}

// Stacks list items top to bottom inside the style's content inset, each as wide as the content
// and as high as itself. With top inset 2, items of height 19 and 25 land at y 2 and y 21.
void ListBox::layoutChildren()
{
    // Placing an item asks its parent to lay out again; the pass under way already does that.
    if (m_placingItems)
        return;
    m_placingItems = true;
    const QRectF content = childClipRect();
    float y = float(content.top());
    for (int i = 0; i < childCount(); ++i) {
        Element* c = child(i);
        if (c->kind() != Kind::ListItem)
            continue;
        // Hidden items keep their slot so that lines do not move when they appear.
        placeChild(*c, float(content.left()), y, float(content.width()), c->height());
        y += c->height();
    }
    m_placingItems = false;
    // The base layout still runs after the items are placed, once the flag is cleared.
    Element::layoutChildren();
}

// --- track bar ---

TrackBar::TrackBar(QString name) : Element(Kind::TrackBar, std::move(name)) {}

void TrackBar::setRange(float minimum, float maximum)
{
    m_min = minimum;
    // A maximum below the minimum is raised to it, so the range never reverses; setValue then
    // clamps the current value into the new range.
    m_max = std::max(minimum, maximum);
    setValue(m_value);
    update();
}

void TrackBar::setValue(float value)
{
    // Clamping comes before the equality check, so an out-of-range value that clamps to the
    // current value changes nothing and raises nothing.
    value = std::clamp(value, m_min, m_max);
    if (value == m_value)
        return;
    m_value = value;
    update();
    if (scene())
        scene()->notify(*this, SceneChange::Value);
    // Change is raised for every real change, whether it comes from setRange, keys, dragging or
    // the property path.
    raise(SceneEvent::Change);
}

void TrackBar::setOrientation(Orientation o)
{
    m_orientation = o;
    update();
}

// The thumb's offset is the value's fraction of the range times the travel left after the thumb's
// length. With min 0, max 10, value 5, width 110 and thumb 10, x = 0.5 × 100 = 50. An empty range
// puts the thumb at the start.
QRectF TrackBar::thumbRect() const
{
    const float span = m_max - m_min;
    const float frac = span > 0 ? (m_value - m_min) / span : 0;
    if (m_orientation == Orientation::Vertical) {
        const float len = std::min(m_thumbLength, height());
        return {0, frac * (height() - len), width(), len};
    }
    const float len = std::min(m_thumbLength, width());
    return {frac * (width() - len), 0, len, height()};
}

void TrackBar::setFromPoint(QPointF local)
{
    const bool vertical = m_orientation == Orientation::Vertical;
    const float along = float(vertical ? local.y() : local.x());
    const float extent = (vertical ? height() : width()) - m_thumbLength;
    // Centres the thumb on the pointer. With width 110 and thumb 10 the extent is 100, so x 55
    // gives (55−5)/100 = 0.5. Points past either end clamp to 0 or 1, and with no travel left the
    // value goes to the minimum.
    const float frac = extent > 0 ? std::clamp((along - m_thumbLength / 2) / extent, 0.0f, 1.0f) : 0;
    setValue(m_min + frac * (m_max - m_min));
}

void TrackBar::pointerPressed(QPointF local)
{
    m_dragging = true;
    setFromPoint(local);
}

void TrackBar::pointerMoved(QPointF local)
{
    if (m_dragging)
        setFromPoint(local);
}

void TrackBar::pointerReleased(QPointF local)
{
    if (m_dragging)
        setFromPoint(local);
    // Release applies the last position before ending the drag.
    m_dragging = false;
}

bool TrackBar::keyPressed(int qtKey)
{
    // Arrow keys move the value by a twentieth of the range: Up and Left decrease it, Down and
    // Right increase it.
    const float step = (m_max - m_min) / 20;
    if (qtKey == Qt::Key_Up || qtKey == Qt::Key_Left)
        setValue(m_value - step);
    else if (qtKey == Qt::Key_Down || qtKey == Qt::Key_Right)
        setValue(m_value + step);
    else
        return false;
    return true;
}

std::optional<PropertyKey> TrackBar::resolveKindProperty(QStringView name) const
{
    // Only "value", in any letter case, resolves here; other names give no key.
    if (name.compare(u"value", Qt::CaseInsensitive) == 0)
        return kTrackValue;
    return {};
}

float TrackBar::kindFloat(PropertyKey key) const { return key == kTrackValue ? m_value : 0; }

void TrackBar::setKindFloat(PropertyKey key, float value)
{
    if (key == kTrackValue)
        setValue(value);
}

// --- float animation ---

FloatAnimation::FloatAnimation(QString name) : Element(Kind::FloatAnimation, std::move(name))
{
    setHitTest(false);
}

FloatAnimation::~FloatAnimation()
{
    // A live animator entry is stopped only while the scene can still be reached.
    if (m_id && scene())
        scene()->animator().stop(m_id, false);
}

void FloatAnimation::setAutoStart(bool autoStart)
{
    m_autoStart = autoStart;
    // Turning auto-start on while already in a scene starts the animation at once; otherwise
    // attachedToScene starts it later.
    if (autoStart && scene() && !isRunning())
        start();
}

void FloatAnimation::attachedToScene()
{
    if (m_autoStart && !isRunning())
        start();
}

void FloatAnimation::start()
{
    Element* target = parent();
    Scene* s = scene();
    // A parent is needed as the target, and so is a scene; starting again while running does
    // nothing.
    if (!target || !s || isRunning())
        return;
    const auto key = target->resolveProperty(m_property);
    // Nothing happens when the parent lacks the property or is hidden.
    if (!key || !target->visible())
        return;
    // Durations under a millisecond jump straight to the end value and create no animator entry.
    if (m_duration < 0.001) {
        target->setFloatValue(*key, m_stop);
        return;
    }
    // The target is set to the start value before the animator takes over.
    target->setFloatValue(*key, m_start);
    AnimationSpec params;
    params.property = *key;
    params.start = m_start;
    params.target = m_stop;
    params.duration = m_duration;
    params.interpolation = m_interpolation;
    params.repeat = m_loop;
    m_id = s->animator().start(*target, std::move(params));
}

void FloatAnimation::stop()
{
    if (!isRunning())
        return;
    // Stopping also jumps the target to the end value, through the property name rather than the
    // resolved key.
    scene()->animator().stop(m_id, false);
    m_id = 0;
    if (Element* target = parent())
        target->setFloatProperty(m_property, m_stop);
}

bool FloatAnimation::isRunning() const
{
    // An id alone is not enough: the animator must still report it running, so a finished run
    // reads as stopped.
    return m_id && scene() && const_cast<FloatAnimation*>(this)->scene()->animator().isRunning(m_id);
}

} // namespace scene

// The kinds of scene element: what each adds to the element model.
#pragma once

#include "scene/animation.h"
#include "scene/element.h"
#include "scene/picture.h"
#include "scene/popup.h"

#include <QColor>
#include <QFont>

#include <any>

namespace scene {

enum class TextAlign { Near, Center, Far };
enum class FillMode { None, Solid, Picture };
enum class PictureWrap { Tile, Stretch };
enum class ImageFit { Fit, Stretch };

// The scene root; draws nothing.
class Background : public Element {
public:
    explicit Background(QString name = {});
};

// Invisible container.
class Layout : public Element {
public:
    explicit Layout(QString name = {});
};

class Rectangle : public Element {
public:
    explicit Rectangle(QString name = {});
    FillMode fillMode() const { return m_fillMode; }
    const QColor& fillColor() const { return m_fillColor; }
    QString fillColorText() const;
    const Picture& fillPicture() const { return m_fillPicture; }
    PictureWrap fillWrap() const { return m_fillWrap; }
    void setFillNone();
    void setFillColor(const QColor& color);
    // Accepts "#AARRGGBB"; returns false (and changes nothing) on bad text.
    bool setFillColorText(QStringView argb);
    void setFillPicture(const Picture& picture, PictureWrap wrap);
    // Keeps the current fill when the file is missing or broken.
    bool loadFillPicture(const QString& path, PictureWrap wrap);
    const std::optional<QColor>& outline() const { return m_outline; }
    void setOutline(std::optional<QColor> color);
    float cornerRadius() const { return m_radius; }
    void setCornerRadius(float radius);

private:
    FillMode m_fillMode = FillMode::Solid;
    QColor m_fillColor = QColor::fromRgba(0xFFE0E0E0);
    Picture m_fillPicture;
    PictureWrap m_fillWrap = PictureWrap::Tile;
    std::optional<QColor> m_outline = QColor::fromRgba(0xFF000000);
    float m_radius = 0;
};

// Shared by every kind that shows a text: font, colour, alignment, wrapping.
class TextElement : public Element {
public:
    TextElement(Kind kind, QString name);
    const QString& text() const { return m_text; }
    void setText(QString text);
    float fontSize() const { return m_fontSize; }
    void setFontSize(float size);
    bool bold() const { return m_bold; }
    void setBold(bool bold);
    const QString& fontFamily() const { return m_family; }
    void setFontFamily(QString family);
    QFont font() const;
    // Own text colour; unset means the style's or the kind's default.
    const std::optional<QColor>& textColor() const { return m_color; }
    void setTextColor(std::optional<QColor> color);
    bool setTextColorText(QStringView argb);
    TextAlign horizontalAlign() const { return m_hAlign; }
    void setHorizontalAlign(TextAlign align);
    TextAlign verticalAlign() const { return m_vAlign; }
    void setVerticalAlign(TextAlign align);
    bool wordWrap() const { return m_wordWrap; }
    void setWordWrap(bool wrap);
    // The most characters a box of this size can show in this font; a longer text is cut to it
    // before it is laid out, whatever its length.
    static qsizetype capacity(const QFont& font, QSizeF size, bool wrap);
    qsizetype capacity() const;
    // Bumped on every change of the text's look; renderers key their layout caches on it.
    std::uint64_t textRevision() const { return m_revision; }
    // Layout kept by the renderer between frames (keyed by textRevision and size).
    mutable std::any renderCache;

protected:
    void textChanged();

private:
    QString m_text;
    QString m_family = QStringLiteral("Tahoma");
    float m_fontSize = 11;
    bool m_bold = false;
    std::optional<QColor> m_color;
    TextAlign m_hAlign = TextAlign::Center;
    TextAlign m_vAlign = TextAlign::Center;
    bool m_wordWrap = true;
    std::uint64_t m_revision = 1;
    // The last capacity worked out (a font lookup), with the look and size it was for.
    struct CapacityMemo {
        std::uint64_t revision = 0;
        QSizeF size;
        qsizetype value = 0;
    };
    mutable CapacityMemo m_capacity;
};

class Text : public TextElement {
public:
    explicit Text(QString name = {});
};

// Text control; not hit-testable by default; its default text colour is #FFE0E0E0.
class Label : public TextElement {
public:
    explicit Label(QString name = {});
};

class Image : public Element {
public:
    explicit Image(QString name = {});
    const Picture& picture() const { return m_picture; }
    void setPicture(const Picture& picture);
    bool loadPicture(const QString& path);
    bool loadPictureData(QByteArrayView bytes);
    ImageFit fit() const { return m_fit; }
    void setFit(ImageFit fit);

private:
    Picture m_picture;
    ImageFit m_fit = ImageFit::Fit;
};

// Captioned button kinds; a modal result closes the message popup that holds the button.
class ButtonBase : public TextElement {
public:
    ButtonBase(Kind kind, QString name);
    int modalResult() const { return m_modalResult; }
    void setModalResult(int result) { m_modalResult = result; }
    void click() override;
    bool acceptsFocus() const override { return true; }
    bool keyPressed(int qtKey) override;

private:
    int m_modalResult = 0;
};

class Button : public ButtonBase {
public:
    explicit Button(QString name = {});
};

class SpeedButton : public ButtonBase {
public:
    explicit SpeedButton(QString name = {});
    // Keeps the focus where it is when pressed, but is reached with Tab.
    bool acceptsFocus() const override { return false; }

protected:
    bool tabStopByDefault() const override { return true; }
};

enum class GlyphLayout { Centred, Left };

class PictureButton : public ButtonBase {
public:
    explicit PictureButton(QString name = {});
    const Picture& glyph() const { return m_glyph; }
    void setGlyph(const Picture& picture);
    bool loadGlyph(const QString& path);
    GlyphLayout glyphLayout() const { return m_layout; }
    float glyphSize() const { return m_glyphSize; }
    float glyphPadding() const { return m_glyphPadding; }
    void setGlyphLayout(GlyphLayout layout, float size, float padding = 2);
    // A 1-pixel glyph (the empty placeholder) lays out nothing.
    bool hasGlyph() const;
    // Keeps the focus where it is when pressed, but is reached with Tab.
    bool acceptsFocus() const override { return false; }

protected:
    bool tabStopByDefault() const override { return true; }

private:
    Picture m_glyph;
    GlyphLayout m_layout = GlyphLayout::Centred;
    float m_glyphSize = 32;
    float m_glyphPadding = 2;
};

class CheckBox : public TextElement {
public:
    explicit CheckBox(QString name = {});
    bool isChecked() const override { return m_checked; }
    void setChecked(bool checked);
    // Raises Click first, then flips the state (handlers see the state before the click).
    void click() override;
    bool acceptsFocus() const override { return true; }
    bool keyPressed(int qtKey) override;

private:
    bool m_checked = false;
};

// One-line (text box) and multi-line (memo) editable text. The view puts a real editor over it.
class EditBase : public TextElement {
public:
    EditBase(Kind kind, QString name);
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);
    bool password() const { return m_password; }
    void setPassword(bool password);
    bool acceptsFocus() const override { return true; }
    // Set by the view while a real editor shows this element's text.
    bool hasEditor() const { return m_hasEditor; }
    void setHasEditor(bool has) { m_hasEditor = has; }

private:
    bool m_readOnly = false;
    bool m_password = false;
    bool m_hasEditor = false;
};

class TextBox : public EditBase {
public:
    explicit TextBox(QString name = {});
};

class Memo : public EditBase {
public:
    explicit Memo(QString name = {});
};

// Item of a list box; holds child elements; not hit-testable by default.
class ListItem : public TextElement {
public:
    explicit ListItem(QString name = {});
};

class ListBox : public Element {
public:
    explicit ListBox(QString name = {});
    int count() const;
    // The item at `index`, or nullptr outside 0..count-1.
    ListItem* itemByIndex(int index) const;
    ListItem& addItem(std::unique_ptr<ListItem> item);
    // Appends the items and lays the box out once, however many there are.
    void addItems(std::vector<std::unique_ptr<ListItem>> items);
    // Removes and releases every item with its children.
    void clear();
    bool clipsChildren() const override { return true; }
    QRectF childClipRect() const override;
    bool acceptsFocus() const override { return true; }

protected:
    void layoutChildren() override;

private:
    bool m_placingItems = false;
};

enum class Orientation { Horizontal, Vertical };

class TrackBar : public Element {
public:
    explicit TrackBar(QString name = {});
    float minimum() const { return m_min; }
    float maximum() const { return m_max; }
    float value() const { return m_value; }
    void setRange(float minimum, float maximum);
    // Clamps to the range; raises Change when the value changes.
    void setValue(float value);
    Orientation orientation() const { return m_orientation; }
    void setOrientation(Orientation o);
    // Thumb rectangle in local coordinates.
    QRectF thumbRect() const;
    float thumbLength() const { return m_thumbLength; }
    bool acceptsFocus() const override { return true; }
    void pointerPressed(QPointF local) override;
    void pointerMoved(QPointF local) override;
    void pointerReleased(QPointF local) override;
    void click() override {}
    bool keyPressed(int qtKey) override;

protected:
    std::optional<PropertyKey> resolveKindProperty(QStringView name) const override;
    float kindFloat(PropertyKey key) const override;
    void setKindFloat(PropertyKey key, float value) override;

private:
    void setFromPoint(QPointF local);
    float m_min = 0, m_max = 10, m_value = 0;
    Orientation m_orientation = Orientation::Horizontal;
    float m_thumbLength = 10;
    bool m_dragging = false;
};

// Animates one float property of its parent; repeating ones start over at the end.
class FloatAnimation : public Element {
public:
    explicit FloatAnimation(QString name = {});
    ~FloatAnimation() override;
    const QString& propertyName() const { return m_property; }
    void setPropertyName(QString path) { m_property = std::move(path); }
    float startValue() const { return m_start; }
    float stopValue() const { return m_stop; }
    void setValues(float start, float stop) { m_start = start; m_stop = stop; }
    double duration() const { return m_duration; }
    void setDuration(double seconds) { m_duration = seconds; }
    bool loop() const { return m_loop; }
    void setLoop(bool loop) { m_loop = loop; }
    Interpolation interpolation() const { return m_interpolation; }
    void setInterpolation(Interpolation i) { m_interpolation = i; }
    // Starts now when in a scene, otherwise as soon as the element joins one.
    void setAutoStart(bool autoStart);
    void start();
    // Sets the property to the stop value and ends the animation.
    void stop();
    bool isRunning() const;

protected:
    void attachedToScene() override;

private:
    QString m_property;
    float m_start = 0, m_stop = 1;
    double m_duration = 0.2;
    bool m_loop = false;
    bool m_autoStart = false;
    Interpolation m_interpolation = Interpolation::Linear;
    AnimationId m_id = 0;
};

} // namespace scene

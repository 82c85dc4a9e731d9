// The base of every scene element: tree ownership, geometry and alignment, input flags, looks
// shared by all kinds, float properties addressed by path, and the events the logic binds to.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringView>
#include <QTransform>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace scene {

class Scene;

enum class Kind {
    Background, Rectangle, Layout, Text, Label, Image, PictureButton, Button, SpeedButton,
    CheckBox, TextBox, Memo, ListBox, ListItem, TrackBar, Popup, MessagePopup, FloatAnimation,
};

enum class Align { None, Top, Bottom, Left, Right, Client, Center };
enum class CursorShape { Arrow, Hand };

// Events an element raises; the logic binds a handler to each by name (see form_loader.h).
enum class SceneEvent { Click, MouseEnter, MouseLeave, EnterFocus, KillFocus, Change };
inline constexpr int kSceneEventCount = 6;

// How assistive technology presents an element when its kind alone does not say it well.
enum class AccessRole { Auto, Ignored, PushButton, ToggleButton, RadioButton, PageTab, Label, List, Dialog, Slider, Notification };

struct Margins {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const Margins&) const = default;
};

class Element;
// Handlers receive the element that raised the event.
using Handler = std::function<void(Element& sender)>;

// What a screen reader says about an element beyond what its kind and text tell (see accessibility.h).
struct AccessInfo {
    QString name; // replaces the caption, text or hint as the spoken name
    QString description; // what the element shows, such as "歌名" for a text holding a title
    QString shortcut; // the key that does the same anywhere in the window
    AccessRole role = AccessRole::Auto;
    // Set for a choice among several (a swatch, a page tab) or a toggle button: says whether it is
    // the chosen one, or pressed in.
    std::function<bool()> checked;
    // A track bar read as 0..100 %; `reversed`: full at the bar's start (the top of an upright one).
    bool percent = false;
    bool reversed = false;
    // A list's current entry (the lyric line being sung), which readers get as its selected item.
    std::function<const Element*()> current;
};

// Resolved float property; kinds add their own keys from kKindPropertyBase on.
using PropertyKey = int;
namespace prop {
inline constexpr PropertyKey X = 0, Y = 1, Width = 2, Height = 3, Opacity = 4, RotateAngle = 5;
inline constexpr PropertyKey StyleProgressBase = 100; // one per style transition
inline constexpr PropertyKey KindBase = 200;
}

class Element {
public:
    explicit Element(Kind kind, QString name = {});
    virtual ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    Kind kind() const { return m_kind; }
    const QString& name() const { return m_name; }
    void setName(QString name) { m_name = std::move(name); }

    // --- tree ---
    Element* parent() const { return m_parent; }
    int childCount() const { return int(m_children.size()); }
    Element* child(int index) const;
    int indexInParent() const;
    // Takes ownership and appends (drawn above the earlier children). Returns the child.
    Element& addChild(std::unique_ptr<Element> child);
    template <class T, class... Args> T& add(Args&&... args)
    {
        return static_cast<T&>(addChild(std::make_unique<T>(std::forward<Args>(args)...)));
    }
    // Moves this element (with its subtree) under `newParent`, appended last.
    void setParent(Element& newParent);
    std::unique_ptr<Element> takeFromParent();
    // Removes and releases every child.
    void clearChildren();
    // Removes and releases the children `doomed` picks in one pass; the rest keep their order.
    void releaseChildrenIf(const std::function<bool(const Element&)>& doomed);
    Scene* scene() const { return m_scene; }
    // True when the element and all its ancestors are visible.
    bool isEffectivelyVisible() const;

    Element* findByName(QStringView name);
    Element* findBinding(QStringView bindingName);
    // Same as findBinding; the name the logic uses.
    Element* FindBinding(QStringView bindingName) { return findBinding(bindingName); }

    // --- geometry (relative to the parent's top-left corner) ---
    float x() const { return m_x; }
    float y() const { return m_y; }
    QPointF position() const { return {m_x, m_y}; }
    float width() const { return m_w; }
    float height() const { return m_h; }
    QRectF localRect() const { return {0, 0, m_w, m_h}; }
    QRectF boundsInParent() const { return {m_x, m_y, m_w, m_h}; }
    void setX(float x);
    void setY(float y);
    void setPosition(QPointF p);
    void setWidth(float w);
    void setHeight(float h);
    void setSize(float w, float h);
    void setBounds(float x, float y, float w, float h);
    Align align() const { return m_align; }
    void setAlign(Align align);
    // Space kept around the element when it is aligned.
    Margins padding() const { return m_padding; }
    void setPadding(Margins padding);
    float rotation() const { return m_rotation; }
    void setRotation(float degrees);
    // Parent-from-local mapping (position and rotation about the centre).
    QTransform transformToParent() const;
    // Maps a point of this element to the coordinates of `ancestor` (nullptr: the tree root).
    QPointF mapTo(const Element* ancestor, QPointF local) const;

    // --- flags and looks ---
    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    bool hitTest() const { return m_hitTest; }
    void setHitTest(bool hitTest) { m_hitTest = hitTest; }
    float opacity() const { return m_opacity; }
    void setOpacity(float opacity);
    CursorShape cursor() const { return m_cursor; }
    void setCursor(CursorShape cursor) { m_cursor = cursor; }
    const QString& hint() const { return m_hint; }
    void setHint(QString hint) { m_hint = std::move(hint); }
    bool showHint() const { return m_showHint; }
    void setShowHint(bool show) { m_showHint = show; }
    const QString& styleName() const { return m_styleName; }
    void setStyleName(QString name);
    const QString& bindingName() const { return m_bindingName; }
    void setBindingName(QString name) { m_bindingName = std::move(name); }

    // --- float properties by path ("Position.X", "opacity", "width", "RotateAngle"; any case) ---
    std::optional<PropertyKey> resolveProperty(QStringView path) const;
    float floatValue(PropertyKey key) const;
    void setFloatValue(PropertyKey key, float value);
    std::optional<float> floatProperty(QStringView path) const;
    bool setFloatProperty(QStringView path, float value);

    // --- events ---
    void setHandler(SceneEvent event, Handler handler);
    const Handler& handler(SceneEvent event) const { return m_handlers[std::size_t(event)]; }
    void raise(SceneEvent event);

    // --- accessibility ---
    const AccessInfo& accessInfo() const { return m_access; }
    // Both announce the new name to assistive technology.
    void setAccessInfo(AccessInfo info);
    void setAccessibleName(QString name);

    // --- input (called by the view) ---
    // Whether a press of the pointer moves the focus here.
    virtual bool acceptsFocus() const { return false; }
    // Whether Tab stops here; by default what takes the focus on a press, and buttons.
    bool isTabStop() const { return m_tabStop.value_or(tabStopByDefault()); }
    void setTabStop(bool stop) { m_tabStop = stop; }
    virtual void pointerPressed(QPointF /*local*/) {}
    virtual void pointerMoved(QPointF /*local*/) {}
    virtual void pointerReleased(QPointF /*local*/) {}
    // A press and release on the element: raises Click (kinds add their own behaviour).
    virtual void click();
    // Returns true when the key was used. Space and Enter click an element that has a click handler.
    virtual bool keyPressed(int qtKey);
    // Whether the content of this element clips its children.
    virtual bool clipsChildren() const { return false; }
    // Rectangle (local) to which children are clipped when clipsChildren().
    virtual QRectF childClipRect() const { return localRect(); }
    // Offset of the children when this element is drawn as the root of a window.
    virtual QPointF contentShift() const { return {}; }

    // Interaction state kept by the scene; the style triggers follow it.
    bool isHovered() const { return m_hovered; }
    bool isPressed() const { return m_pressed; }
    bool isFocused() const { return m_focused; }
    virtual bool isChecked() const { return false; }

    // Progress (0..1) of this element's style transitions, animated by the scene.
    float styleProgress(int index) const;

    // Asks the hosting views to repaint this element.
    void update();
    // Asks them to repaint only `part` of it (local coordinates, effects included): for an element
    // that knows which of its pixels one change touches.
    void update(const QRectF& part);
    // Bumped by every update(): drawn pixels cached for this element are stale once it moves on.
    std::uint64_t paintRevision() const { return m_paintRevision; }

protected:
    virtual bool tabStopByDefault() const { return acceptsFocus(); }
    // Lays out aligned children inside `area` (local coordinates).
    virtual void layoutChildren();
    virtual QRectF alignArea() const { return localRect(); }
    virtual std::optional<PropertyKey> resolveKindProperty(QStringView /*name*/) const { return {}; }
    virtual float kindFloat(PropertyKey) const { return 0; }
    virtual void setKindFloat(PropertyKey, float) {}
    virtual void attachedToScene() {}
    virtual void geometryChanged() {}
    void relayoutParent();
    // Sets a child's geometry from this element's layout without laying this element out again.
    static void placeChild(Element& child, float x, float y, float w, float h) { child.setGeometryInternal(x, y, w, h); }

private:
    friend class Scene;
    void setSceneRecursive(Scene* scene);
    void setGeometryInternal(float x, float y, float w, float h);
    void setInteraction(bool hovered, bool pressed, bool focused);

    Kind m_kind;
    QString m_name;
    Element* m_parent = nullptr;
    Scene* m_scene = nullptr;
    std::vector<std::unique_ptr<Element>> m_children;
    float m_x = 0, m_y = 0, m_w = 0, m_h = 0;
    float m_rotation = 0;
    float m_opacity = 1;
    Align m_align = Align::None;
    Margins m_padding;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_hitTest = true;
    bool m_showHint = false;
    bool m_hovered = false, m_pressed = false, m_focused = false;
    bool m_inLayout = false;
    CursorShape m_cursor = CursorShape::Arrow;
    QString m_hint;
    QString m_styleName;
    QString m_bindingName;
    std::vector<float> m_styleProgress;
    std::array<Handler, kSceneEventCount> m_handlers;
    std::uint64_t m_paintRevision = 0;
    AccessInfo m_access;
    std::optional<bool> m_tabStop;
};

// Room around an element's rectangle for what it draws outside it (glows, shadows, outlines).
inline constexpr qreal kEffectMargin = 8;

// Popups and message popups draw in windows of their own, never in the window of their container.
inline bool isPopupKind(const Element& e) { return e.kind() == Kind::Popup || e.kind() == Kind::MessagePopup; }

} // namespace scene

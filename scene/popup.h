// Popups: containers shown in frameless top-level windows of their own beside a placement target
// (the scene's PopupHost makes the windows), and message popups that run modally.
#pragma once

#include "scene/animation.h"
#include "scene/element.h"

class QEventLoop;

namespace scene {

enum class Placement { Bottom, Right, Top, Center };

// A container shown in a top-level window of its own beside its placement target.
class Popup : public Element {
public:
    explicit Popup(QString name = {});
    Popup(Kind kind, QString name);
    ~Popup() override;
    Placement placement() const { return m_placement; }
    void setPlacement(Placement p) { m_placement = p; }
    const QString& placementTargetName() const { return m_targetName; }
    void setPlacementTarget(QString name) { m_targetName = std::move(name); }
    Element* placementTarget() const;
    float horizontalOffset() const { return m_hOffset; }
    void setHorizontalOffset(float offset) { m_hOffset = offset; }
    bool staysOpen() const { return m_staysOpen; }
    void setStaysOpen(bool stays) { m_staysOpen = stays; }
    // A popup the pointer opens in passing (by hovering its target) leaves the keyboard and the
    // activation with the window the user is in; a press anywhere in the program closes it.
    bool takesFocus() const { return m_takesFocus; }
    void setTakesFocus(bool takes) { m_takesFocus = takes; }
    bool isOpen() const { return m_open; }
    // Opens; opening a popup that is already open closes it.
    void open();
    // Plays the style's closing slide (if any), then hides the popup and its window.
    void close();
    // Vertical offset of the content inside the popup window (the style's slide animates it).
    float contentOffset() const { return m_contentOffset; }
    QPointF contentShift() const override { return {0, m_contentOffset}; }
    bool clipsChildren() const override { return true; }

protected:
    std::optional<PropertyKey> resolveKindProperty(QStringView name) const override;
    float kindFloat(PropertyKey key) const override;
    void setKindFloat(PropertyKey key, float value) override;
    virtual void finishClose();

private:
    Placement m_placement = Placement::Bottom;
    QString m_targetName;
    float m_hOffset = 0;
    float m_contentOffset = 0;
    bool m_staysOpen = false;
    bool m_takesFocus = true;
    bool m_open = false;
    bool m_closing = false;
    AnimationId m_slide = 0;
};

// The modal result of a button that dismisses a message popup (Escape presses it).
inline constexpr int kModalCancel = 2;

// A popup centred on its target that stays open until a button with a modal result closes it.
class MessagePopup : public Popup {
public:
    explicit MessagePopup(QString name = {});
    // Opens, disables the rest of the window, runs the event loop until closed, returns the result.
    int showModal();
    void closeWithResult(int result);
    int modalResult() const { return m_result; }

protected:
    void finishClose() override;

private:
    int m_result = 0;
    QEventLoop* m_loop = nullptr;
};

} // namespace scene

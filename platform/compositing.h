// Whether the desktop composes translucent windows over what lies behind them. On X11 that takes a
// compositing manager, which many light desktops lack or switch off; without one the uncovered
// pixels of a translucent window show black.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <memory>

namespace platform {

class CompositingMonitor : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Needs the application object. Under X11 it follows the owner of the screen's
    // _NET_WM_CM_S<n> selection; elsewhere (Wayland, offscreen) windows are always composed.
    explicit CompositingMonitor(QObject* parent = nullptr);
    ~CompositingMonitor() override;

    bool isActive() const { return m_active; }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

Q_SIGNALS:
    // A compositing manager started or ended.
    void changed(bool active);

private:
    void setActive(bool active);

    struct X11;
    std::unique_ptr<X11> m_x11;
    bool m_active = true;
};

// The screen number named by an X11 display name (":1.2" is screen 2); 0 when it names none.
int x11ScreenNumber(QByteArrayView displayName);

}  // namespace platform

// The desktop lyric bar: a frameless, transparent window above the others with the line being sung,
// sweeping word by word where the lyrics have word stamps, and under it the line's translation or
// the next line. Locked, every press passes through it to the windows below; unlocked it can be
// dragged by any point and its text resized with the wheel or the + and - keys. It hides while it
// has nothing to show: no lyrics, no page, or the song paused for a while.
#pragma once

#include "lyrics/karaoke.h"
#include "lyrics/sweep_line.h"
#include "scene/scene.h"
#include "scene/style_book.h"

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace scene {
class Label;
class Rectangle;
class SceneView;
}

namespace lyrics {

class DesktopBar : public QObject {
    Q_OBJECT
public:
    static constexpr QStringView kTitle = u"桌面歌词";
    // How long a paused song keeps the bar on screen.
    static constexpr qint64 kRestMs = 8000;
    static constexpr int kMinFontSize = 16;
    static constexpr int kMaxFontSize = 64;

    struct State {
        bool shown = false;   // the user wants it (it still hides with nothing to show)
        bool locked = true;   // presses pass through it
        QPoint position;      // top-left on the screen; none yet: bottom centre of the screen
        bool placed = false;
        int fontSize = 28;
    };

    // `clickThrough` makes a window pass the pointer's presses on to what lies below it, or not.
    DesktopBar(Karaoke& karaoke, std::function<void(QWidget&, bool)> clickThrough);
    ~DesktopBar() override;

    void setState(const State& state);
    const State& state() const { return m_state; }
    void setShown(bool shown);
    void setLocked(bool locked);
    // The skin's main colour: the sung part, the glow and the unlocked plate take their tones from it.
    void setSkinColor(const QColor& color);

    // Without a compositing manager the window is cut to what it draws (else its see-through
    // pixels show black).
    void setShapesWindow(bool shaped);

    // The window, and what it shows now.
    QWidget& window();
    bool onScreen() const;
    QString lineText() const;
    QString secondText() const;
    const SweepLine* sweep() const { return m_sweep.get(); }
    scene::Scene& scene() { return m_scene; }

Q_SIGNALS:
    // Shown, locked, position or text size changed by the user or the program.
    void stateChanged();

private:
    void buildScene();
    void applyStyles();
    void applyPlate();
    void showLine();
    void moveSweep();
    void updateVisibility();
    void layOut();
    void placeWindow();
    bool filter(QObject* watched, QEvent* event);
    class EventFilter;

    Karaoke& m_karaoke;
    std::function<void(QWidget&, bool)> m_clickThrough;
    State m_state;
    QColor m_skin{0xFF, 0xB0, 0x3A};
    scene::Scene m_scene;
    scene::Rectangle* m_plate = nullptr;
    scene::Label* m_line = nullptr;
    scene::Label* m_second = nullptr;
    std::unique_ptr<scene::SceneView> m_view;
    std::unique_ptr<EventFilter> m_filter;
    std::unique_ptr<SweepLine> m_sweep;
};

}  // namespace lyrics

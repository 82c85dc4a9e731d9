// Float animations on one shared 33 ms clock. Time is read through an injectable TimeSource so
// tests step a manual clock; the clock's timer runs only while at least one animation runs.
#pragma once

#include "scene/element.h"

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace scene {

class TimeSource {
public:
    virtual ~TimeSource() = default;
    // Monotonic seconds.
    virtual double seconds() const = 0;
};

// Wall-clock time (steady clock).
class SteadyTimeSource final : public TimeSource {
public:
    double seconds() const override;
};

// Time that moves only when told to; for tests.
class ManualTimeSource final : public TimeSource {
public:
    double seconds() const override { return m_now; }
    void advance(double seconds) { m_now += seconds; }

private:
    double m_now = 1000.0;
};

enum class AnimationType { In, Out, InOut };
enum class Interpolation { Linear, Quadratic };

// Maps progress x in [0, 1] to the eased fraction.
float easedFraction(float x, AnimationType type, Interpolation interpolation);

using AnimationId = std::uint64_t;

struct AnimationSpec {
    PropertyKey property = prop::X;
    float start = 0;
    float target = 0;
    double duration = 0;
    AnimationType type = AnimationType::In;
    Interpolation interpolation = Interpolation::Linear;
    bool repeat = false;
    std::function<void()> onFinished; // runs after the tick that ended it
};

class Animator final : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 33;

    explicit Animator(const TimeSource& time);
    ~Animator() override;

    // Starts an animation of `element`. Animations started while a tick runs join after it.
    AnimationId start(Element& element, AnimationSpec params);
    // Ends an animation; with `jumpToTarget` the property is set to its target first.
    void stop(AnimationId id, bool jumpToTarget);
    bool isRunning(AnimationId id) const;
    // The element was hidden: its animations jump to their targets and end.
    void finishAllFor(const Element& element);
    // The element is going away: its animations end without touching it.
    void cancelAllFor(const Element& element);
    // Ends the animations of `element` on `property` where they stand.
    void stopOn(const Element& element, PropertyKey property);
    // Animations of `element` on `property` that are still running.
    int runningOn(const Element& element, PropertyKey property) const;

    // Advances every running animation by the wall-clock time since its previous step.
    void tick();
    bool timerActive() const { return m_timer.isActive(); }
    int runningCount() const;

private:
    struct Running {
        AnimationId id;
        Element* element;
        AnimationSpec params;
        double t = 0;
        double lastSeen = 0;
        bool done = false;
    };
    void finish(Running& r, bool jumpToTarget);
    void sweep();
    void updateTimer();

    const TimeSource& m_time;
    QTimer m_timer;
    std::vector<Running> m_running;
    std::vector<Running> m_joining; // started during a tick
    std::vector<std::function<void()>> m_finishedCallbacks;
    AnimationId m_nextId = 1;
    bool m_ticking = false;
};

// Animates the float property at `path` of `element` from its current value to `target`.
// A duration below 0.001 s, or an element outside a scene, sets the target at once; a hidden
// element does not animate at all. Returns 0 when nothing runs.
AnimationId AnimateFloat(Element& element, QStringView path, float target, double duration,
                         AnimationType type = AnimationType::In,
                         Interpolation interpolation = Interpolation::Linear);

// As AnimateFloat, but returns only when the animation has ended, processing the event loop
// meanwhile (other handlers, including this caller's own, may run before it returns).
void AnimateFloatWait(Element& element, QStringView path, float target, double duration,
                      AnimationType type = AnimationType::In,
                      Interpolation interpolation = Interpolation::Linear);

} // namespace scene

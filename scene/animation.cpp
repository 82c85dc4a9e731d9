/*
 * Runs float property animations on the Animator's one timer. start files an animation into
 * m_running, or into m_joining while a tick is iterating. tick advances each animation by the
 * TimeSource's elapsed time and writes the eased value; anything that ends is only marked done,
 * with its callback queued. sweep then drops done entries, merges the joiners and runs the queued
 * callbacks outside the tick. Finally updateTimer starts or stops the timer. AnimateFloat and
 * AnimateFloatWait resolve a property path and start an animation from the property's current
 * value.
 */
#include "scene/animation.h"

#include "scene/scene.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <thread>

namespace scene {

double SteadyTimeSource::seconds() const
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Linear ignores the type; otherwise, at x = 0.25, In gives 0.0625, Out 0.4375 and InOut 0.125.
// The clamp makes progress past the end read as 1.
float easedFraction(float x, AnimationType type, Interpolation interpolation)
{
    x = std::clamp(x, 0.0f, 1.0f);
    if (interpolation == Interpolation::Linear)
        return x;
    switch (type) {
    case AnimationType::In:
        return x * x;
    case AnimationType::Out:
        return 1 - (1 - x) * (1 - x);
    case AnimationType::InOut:
        return x < 0.5f ? 2 * x * x : 1 - 2 * (1 - x) * (1 - x);
    }
    return x;
}

Animator::Animator(const TimeSource& time) : m_time(time)
{
    // Configured here but started only by updateTimer once an animation runs.
    m_timer.setInterval(kIntervalMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Animator::tick);
}

Animator::~Animator() = default;

AnimationId Animator::start(Element& element, AnimationSpec params)
{
    Running r{m_nextId++, &element, std::move(params)};
    // Stamping the start time makes the first tick count only the time since start. Ids begin at
    // 1, leaving 0 free to mean that nothing runs.
    r.lastSeen = m_time.seconds();
    const AnimationId id = r.id;
    (m_ticking ? m_joining : m_running).push_back(std::move(r));
    updateTimer();
    return id;
}

void Animator::finish(Running& r, bool jumpToTarget)
{
    // The done flag makes finishing idempotent; the callback is queued for sweep and never run
    // here.
    if (r.done)
        return;
    r.done = true;
    if (jumpToTarget && r.element)
        r.element->setFloatValue(r.params.property, r.params.target);
    if (r.params.onFinished)
        m_finishedCallbacks.push_back(std::move(r.params.onFinished));
}

void Animator::stop(AnimationId id, bool jumpToTarget)
{
    for (auto* list : {&m_running, &m_joining})
        for (auto& r : *list)
            if (r.id == id)
                finish(r, jumpToTarget);
    // While a tick runs, erasing waits for the tick's own sweep, because tick walks m_running by
    // index.
    if (!m_ticking)
        sweep();
}

bool Animator::isRunning(AnimationId id) const
{
    for (const auto* list : {&m_running, &m_joining})
        for (const auto& r : *list)
            if (r.id == id)
                return !r.done;
    return false;
}

void Animator::finishAllFor(const Element& element)
{
    for (auto* list : {&m_running, &m_joining})
        for (auto& r : *list)
            if (r.element == &element)
                finish(r, true);
    if (!m_ticking)
        sweep();
}

void Animator::cancelAllFor(const Element& element)
{
    for (auto* list : {&m_running, &m_joining})
        for (auto& r : *list)
            if (r.element == &element) {
                // Clearing the element first keeps finish from writing to it and makes tick skip
                // the entry; its callback is dropped as well.
                r.element = nullptr;
                r.params.onFinished = nullptr;
                finish(r, false);
            }
    if (!m_ticking)
        sweep();
}

void Animator::stopOn(const Element& element, PropertyKey property)
{
    for (auto* list : {&m_running, &m_joining})
        for (auto& r : *list)
            if (r.element == &element && r.params.property == property)
                finish(r, false);
    if (!m_ticking)
        sweep();
}

int Animator::runningOn(const Element& element, PropertyKey property) const
{
    int n = 0;
    for (const auto* list : {&m_running, &m_joining})
        for (const auto& r : *list)
            n += (!r.done && r.element == &element && r.params.property == property) ? 1 : 0;
    return n;
}

int Animator::runningCount() const
{
    int n = 0;
    for (const auto* list : {&m_running, &m_joining})
        for (const auto& r : *list)
            n += r.done ? 0 : 1;
    return n;
}

void Animator::tick()
{
    if (m_ticking)
        return; // a handler run from a finish callback re-entered the loop; the next tick catches up
    m_ticking = true;
    const double now = m_time.seconds();
    // Index loop: setting a property may start or stop animations, which only touch m_joining
    // or mark entries done while m_ticking is set.
    for (std::size_t i = 0; i < m_running.size(); ++i) {
        Running& r = m_running[i];
        if (r.done || !r.element)
            continue;
        if (!r.element->visible()) {
            finish(r, true);
            continue;
        }
        // Time advances by the gap since this entry's previous step and never goes backwards.
        // Example: duration 0.3 s, start 0, target 10, linear: at t = 0.1 the property is set to
        // about 3.33.
        r.t += std::max(0.0, now - r.lastSeen);
        r.lastSeen = now;
        if (r.t >= r.params.duration) {
            if (r.params.repeat) {
                // A repeating animation lands on its target, restarts at 0 and jumps back to
                // start, unless setting the target ran code that stopped it.
                r.element->setFloatValue(r.params.property, r.params.target);
                r.t = 0;
                if (!r.done)
                    r.element->setFloatValue(r.params.property, r.params.start);
            } else {
                finish(r, true);
            }
            continue;
        }
        const float f = easedFraction(float(r.t / r.params.duration), r.params.type, r.params.interpolation);
        r.element->setFloatValue(r.params.property, r.params.start + (r.params.target - r.params.start) * f);
    }
    m_ticking = false;
    // Joins queued animations and runs completion callbacks outside the tick, so they may start,
    // stop or wait freely.
    sweep();
}

void Animator::sweep()
{
    // Joiners stopped before the tick ended are discarded rather than merged.
    std::erase_if(m_running, [](const Running& r) { return r.done; });
    for (auto& r : m_joining)
        if (!r.done)
            m_running.push_back(std::move(r));
    m_joining.clear();
    if (!m_ticking && !m_finishedCallbacks.empty()) {
        // Callbacks are moved out before they run, so any that they queue wait for a later sweep
        // instead of growing the list in use.
        auto callbacks = std::move(m_finishedCallbacks);
        m_finishedCallbacks.clear();
        for (auto& cb : callbacks)
            cb();
    }
    updateTimer();
}

void Animator::updateTimer()
{
    // Counts non-done entries in both lists, so the timer stops once the last animation has
    // finished.
    const bool want = runningCount() > 0;
    if (want && !m_timer.isActive())
        m_timer.start();
    else if (!want && m_timer.isActive())
        m_timer.stop();
}

namespace {

AnimationId startFloat(Element& element, QStringView path, float target, double duration,
                       AnimationType type, Interpolation interpolation)
{
    const auto key = element.resolveProperty(path);
    if (!key)
        return 0;
    if (!element.visible())
        return 0;
    Scene* scene = element.scene();
    if (duration < 0.001 || !scene) {
        element.setFloatValue(*key, target);
        return 0;
    }
    AnimationSpec params;
    params.property = *key;
    // Starts from the property's current value.
    params.start = element.floatValue(*key);
    params.target = target;
    params.duration = duration;
    params.type = type;
    params.interpolation = interpolation;
    return scene->animator().start(element, std::move(params));
}

} // namespace

AnimationId AnimateFloat(Element& element, QStringView path, float target, double duration,
                         AnimationType type, Interpolation interpolation)
{
    return startFloat(element, path, target, duration, type, interpolation);
}

void AnimateFloatWait(Element& element, QStringView path, float target, double duration,
                      AnimationType type, Interpolation interpolation)
{
    Scene* scene = element.scene();
    const AnimationId id = startFloat(element, path, target, duration, type, interpolation);
    // Id 0 means the target was set directly or nothing was animated, so there is nothing to wait
    // for.
    if (id == 0 || !scene)
        return;
    // The scene may go away while nested handlers run; hold it through a guard object.
    QPointer<Animator> animator(&scene->animator());
    while (animator && animator->isRunning(id)) {
        // WaitForMoreEvents lets the thread sleep until an event such as the animator's next timer
        // tick arrives. The loop ends when the animation has stopped or the animator is destroyed.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        std::this_thread::yield();
    }
}

} // namespace scene

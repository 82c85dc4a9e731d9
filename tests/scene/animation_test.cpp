// The shared animation clock, driven by a manual time source.
#include "scene/animation.h"
#include "scene/kinds.h"
#include "scene/scene.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

using namespace scene;

namespace {

struct Fixture {
    ManualTimeSource* clock = nullptr;
    std::unique_ptr<Scene> scene;
    Rectangle* rect = nullptr;

    Fixture()
    {
        auto time = std::make_unique<ManualTimeSource>();
        clock = time.get();
        scene = std::make_unique<Scene>(std::move(time));
        auto root = std::make_unique<Background>();
        rect = &root->add<Rectangle>(QStringLiteral("r"));
        rect->setBounds(0, 0, 100, 100);
        scene->setRoot(std::move(root));
    }
    void step(double seconds)
    {
        clock->advance(seconds);
        scene->animator().tick();
    }
};

} // namespace

TEST(Animation, LinearAndQuadraticInFollowTheClock)
{
    struct Case { Interpolation interpolation; float at25, at50; };
    const Case cases[] = {{Interpolation::Linear, 25, 50}, {Interpolation::Quadratic, 6.25f, 25}};
    for (const auto& c : cases) {
        Fixture f;
        SCOPED_TRACE(int(c.interpolation));
        AnimateFloat(*f.rect, u"Position.X", 100, 1.0, AnimationType::In, c.interpolation);
        EXPECT_TRUE(f.scene->animator().timerActive());
        f.step(0.25);
        EXPECT_NEAR(f.rect->x(), c.at25, 1e-3);
        f.step(0.25);
        EXPECT_NEAR(f.rect->x(), c.at50, 1e-3);
        f.step(0.6); // past the end: exactly the target, and the clock stops
        EXPECT_EQ(f.rect->x(), 100);
        EXPECT_EQ(f.scene->animator().runningCount(), 0);
        EXPECT_FALSE(f.scene->animator().timerActive());
    }
}

TEST(Animation, ImmediateCases)
{
    {
        Fixture f; // duration below a millisecond
        EXPECT_EQ(AnimateFloat(*f.rect, u"opacity", 0.5f, 0.0009), 0u);
        EXPECT_FLOAT_EQ(f.rect->opacity(), 0.5f);
        EXPECT_FALSE(f.scene->animator().timerActive());
    }
    {
        Rectangle loose; // not in a scene
        AnimateFloatWait(loose, u"width", 40, 5.0);
        EXPECT_EQ(loose.width(), 40);
    }
    {
        Fixture f; // hidden element: nothing starts, nothing changes, the wait returns at once
        f.rect->setVisible(false);
        AnimateFloatWait(*f.rect, u"Position.Y", 300, 10.0);
        EXPECT_EQ(f.rect->y(), 0);
        EXPECT_EQ(f.scene->animator().runningCount(), 0);
    }
    {
        Fixture f; // only the element's own visibility counts
        f.scene->root()->setVisible(false);
        AnimateFloat(*f.rect, u"Position.Y", 300, 1.0);
        EXPECT_EQ(f.scene->animator().runningCount(), 1);
    }
}

TEST(Animation, HidingDuringARunJumpsToTheTarget)
{
    Fixture f;
    AnimateFloat(*f.rect, u"width", 300, 1.0);
    f.step(0.1);
    EXPECT_LT(f.rect->width(), 300);
    f.rect->setVisible(false);
    EXPECT_EQ(f.rect->width(), 300);
    EXPECT_EQ(f.scene->animator().runningCount(), 0);
}

TEST(Animation, TwoAnimationsOnOnePropertyBothRun)
{
    Fixture f;
    AnimateFloat(*f.rect, u"Position.X", 100, 1.0);
    AnimateFloat(*f.rect, u"Position.X", -100, 0.5);
    f.step(0.25);
    EXPECT_EQ(f.scene->animator().runningOn(*f.rect, prop::X), 2);
    f.step(0.3); // the short one ended on its target
    EXPECT_EQ(f.scene->animator().runningOn(*f.rect, prop::X), 1);
    f.step(0.1); // the long one owns the property again
    EXPECT_NEAR(f.rect->x(), 65, 1e-3);
    f.step(0.5);
    EXPECT_EQ(f.rect->x(), 100);
}

TEST(Animation, StartsAndStopsDuringATickAreQueued)
{
    Fixture f;
    auto& bar = f.scene->root()->add<TrackBar>();
    bar.setRange(0, 100);
    int started = 0;
    // Every change of the bar (set by the animation) starts another animation and ends itself.
    bar.setHandler(SceneEvent::Change, [&](Element&) {
        ++started;
        AnimateFloat(*f.rect, u"height", 10, 0.1);
    });
    AnimateFloat(bar, u"value", 100, 0.2);
    f.step(0.1);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(f.scene->animator().runningCount(), 2); // joined after the tick
    f.step(0.1);
    f.step(0.1);
    EXPECT_EQ(f.rect->height(), 10);
    EXPECT_EQ(bar.value(), 100);
}

TEST(Animation, RepeatingFloatAnimationAndStop)
{
    Fixture f;
    auto& disc = f.scene->root()->add<Image>(QStringLiteral("imgDisc"));
    auto& spin = disc.add<FloatAnimation>(QStringLiteral("imgDiscAnimation"));
    spin.setPropertyName(QStringLiteral("RotateAngle"));
    spin.setValues(0, 360);
    spin.setDuration(3);
    spin.setLoop(true);
    spin.setAutoStart(true);
    EXPECT_TRUE(spin.isRunning());
    f.step(1.5);
    EXPECT_NEAR(disc.rotation(), 180, 1e-3);
    f.step(1.6); // wraps and keeps going
    EXPECT_TRUE(spin.isRunning());
    f.step(1.5);
    EXPECT_NEAR(disc.rotation(), 180, 1e-3);
    spin.stop();
    EXPECT_FALSE(spin.isRunning());
    EXPECT_EQ(disc.rotation(), 360);
    EXPECT_FALSE(f.scene->animator().timerActive());
}

TEST(Animation, WaitProcessesEventsAndAllowsReentry)
{
    Fixture f;
    // The real 33 ms timer ticks; the manual clock is moved from inside the wait.
    int timerRuns = 0;
    QTimer other;
    other.setInterval(5);
    QObject::connect(&other, &QTimer::timeout, &other, [&] {
        ++timerRuns;
        f.clock->advance(0.1);
    });
    other.start();
    bool nestedDone = false;
    QTimer::singleShot(0, [&] {
        // A second wait nested inside the first one.
        AnimateFloatWait(*f.rect, u"height", 10, 0.3);
        nestedDone = true;
    });
    AnimateFloatWait(*f.rect, u"Position.X", 50, 1.0);
    EXPECT_EQ(f.rect->x(), 50);
    EXPECT_TRUE(nestedDone);
    EXPECT_GT(timerRuns, 0);
    EXPECT_EQ(f.scene->animator().runningCount(), 0);
}

TEST(Animation, ElementReleasedWhileAnimatingEndsItsAnimations)
{
    Fixture f;
    AnimateFloat(*f.rect, u"width", 300, 1.0);
    f.scene->root()->clearChildren();
    EXPECT_EQ(f.scene->animator().runningCount(), 0);
    f.step(0.5); // must not touch the released element
}

// The main window's scene on a manual clock, its view, the hidden page and the lyric controller,
// with a fixture page whose lyric lines, "current" marks and time the tests change between ticks.
#pragma once

#include "tests/support/page_wait.h"

#include "lyrics/lyric_sync.h"
#include "page/handler_gate.h"
#include "page/page_host.h"
#include "mainwindow/main_scene.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>

namespace scene {
class ListItem;
class SceneView;
class TextElement;
}

namespace lyrics::test {

using test_support::waitUntil;

// Lines "line 0", "line 1", ... as the fixture page shows them.
QStringList numberedLines(int count);

// A page in the service's shape: lines in "playerpanel-lyrics", the time in "playerpanel-timeinfo",
// and script functions that change both.
QString lyricPage(const QStringList& lines, const QString& time = QStringLiteral("-03:20"));

class LyricFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    void open(const QString& html);
    // Runs a script in the page and waits for it to finish.
    void js(const QString& script);
    // Marks the given lines "current" (and no others).
    void setCurrent(std::initializer_list<int> lines);
    void setTitle(const QString& title);
    // Moves the scene's clock and steps the animations.
    void advance(double seconds);
    // Steps the clock by the scene's 33 ms frames until every animation of a tick has ended.
    void settle();
    // Marks one line current, ticks and lets every animation end.
    void tickAt(int line);

    scene::ListItem& item(int index) const;
    scene::TextElement& label(int index) const;
    float boxY() const;
    bool animating(const scene::Element& element, scene::PropertyKey property) const;

    QTemporaryDir m_dir;
    int m_pages = 0;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<page::HandlerGate> m_gate;
    std::unique_ptr<page::PageHost> m_host;
    scene::ManualTimeSource* m_clock = nullptr;
    std::unique_ptr<mainwindow::MainScene> m_main;
    scene::SceneView* m_view = nullptr;
    std::unique_ptr<LyricSync> m_sync;
};

// What a line's label looks like.
struct Look {
    float size;
    bool bold;
    std::optional<QRgb> color;  // none: the label's default colour
    friend bool operator==(const Look&, const Look&) = default;
};
inline constexpr Look kDefault{11, false, std::nullopt};
inline constexpr Look kCurrent{14, true, 0xFFFFFFFF};
inline constexpr Look kPassed{12, false, 0xFFDDDEDE};
Look lookOf(const scene::TextElement& label);
void PrintTo(const Look& look, std::ostream* os);

}  // namespace lyrics::test

// The style book: named looks as typed records (colours, insets, radii, glows, shadows, and the
// transitions their triggers run). Painting reads these records; each window brings its own book
// (the main window's is in mainwindow/styles.h).
#pragma once

#include <QColor>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

#include "scene/element.h"

namespace scene {

// Conditions that drive style transitions and glows.
enum class Trigger { Hover, HoverNotPressed, Pressed, Focused, Checked };

// Whether the element is in the state the trigger names (pointer over it, pressed, focused, checked).
bool triggerHolds(Trigger trigger, const Element& element);

// What a transition animates.
enum class Animated { Opacity, BackgroundColor, CheckColor, ThumbColor };

struct Transition {
    Animated what = Animated::Opacity;
    Trigger when = Trigger::Hover;
    QColor fromColor, toColor; // colour transitions
    float fromValue = 0, toValue = 0; // opacity transitions
    double forwardSeconds = 0.2; // when the condition becomes true
    double backSeconds = 0.2; // when it becomes false again
};

struct Glow {
    QColor color;
    float softness = 0.4f; // 0..1, spread of the glow
    float opacity = 1.0f;
    Trigger when = Trigger::Focused;
};

struct DropShadow {
    QColor color;
    float distance = 1;
    float directionDegrees = 45;
    float softness = 0.8f;
    float opacity = 1;
};

// A filled, outlined shape: a solid fill or a vertical gradient.
struct Box {
    std::optional<QColor> fill;
    std::optional<QColor> gradientBottom; // with `fill` as the top colour
    std::optional<QColor> outline;
    float radius = 0;
    float opacity = 1;
    Margins inset; // negative values reach outside the element
};

struct CheckPart {
    float columnWidth = 20; // the box sits in a column on the left
    float boxSize = 15;
    Box box;
    QColor markUnchecked, markChecked; // check mark fill, animated by a CheckColor transition
    Margins captionInset;
};

struct ThumbPart {
    Box box; // the base look; a ThumbColor transition animates its fill
    Margins inset;
};

struct Slide {
    float from = 0; // vertical offset of the content when opening starts / closing ends
    double openSeconds = 0;
    double closeSeconds = 0;
};

// The ring around the element that holds the keyboard focus, shown after Tab (not after a click).
// Two tones, so it shows on light and dark grounds alike; an invalid colour draws no ring.
struct FocusRing {
    QColor color;
    QColor halo; // a wider line under `color`
    float width = 2;
    float outset = 2; // gap between the element's edge and the ring
    float radius = 3;
};

struct StyleRecord {
    QString name;
    float opacity = 1; // whole element; an Opacity transition overrides it
    std::optional<Box> background;
    std::optional<QColor> textColor;
    Margins textInset;
    bool wordWrap = true;
    bool captionBelowGlyph = false;
    Margins glyphInset;
    std::optional<CheckPart> check;
    std::optional<ThumbPart> thumb;
    std::optional<QColor> selectionColor;
    float selectionRadius = 0;
    std::optional<QColor> scrollBarColor; // list box scroll bars (kept hidden)
    Margins contentInset; // text box content, list box margins
    bool clipsContent = false;
    std::optional<DropShadow> shadow;
    std::optional<Slide> slide;
    std::vector<Transition> transitions;
    std::vector<Glow> glows;
};

class StyleBook {
public:
    void add(StyleRecord record);
    const StyleRecord* find(QStringView name) const;
    int size() const { return int(m_records.size()); }
    const std::vector<StyleRecord>& records() const { return m_records; }
    const FocusRing& focusRing() const { return m_focusRing; }
    void setFocusRing(FocusRing ring) { m_focusRing = std::move(ring); }

private:
    std::vector<StyleRecord> m_records;
    FocusRing m_focusRing;
};

// Colour of a colour transition at `progress` (0..1).
QColor mixColor(const QColor& from, const QColor& to, float progress);
// Parses "#AARRGGBB" (alpha first); returns an invalid colour on bad input.
QColor colorFromArgbText(QStringView text);
// Formats as "#AARRGGBB" in upper case.
QString argbText(const QColor& color);

} // namespace scene

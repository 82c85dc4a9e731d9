/*
 * Builds and drives the desktop lyric bar: a scene whose plate rectangle holds two clipping rows
 * of strip and label, shown in a SceneView window. Karaoke's lineChanged runs showLine, which sets
 * both texts and rebuilds the SweepLine; frame runs moveSweep, which scrolls a strip wider than
 * the bar; taken rechecks visibility. Any restyle or relayout drops the sweep and rebuilds it
 * through showLine. The event filter turns the window's show, move, wheel and key events into
 * click-through calls, saved positions and font steps.
 */
#include "lyrics/desktop_bar.h"

#include "scene/kinds.h"
#include "scene/scene_view.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace lyrics {

namespace {

// The bar is always 880 wide with 14 of padding on each side, so each row's viewport is 852 wide.
constexpr float kPad = 14;
constexpr float kWidth = 880;
constexpr float kLineFactor = 1.5f;     // line height to font size
constexpr float kSecondFactor = 0.6f;   // second row's font to the line's
constexpr int kBottomGap = 72;          // above the screen's bottom, where docks sit

const QString kPlateStyle = u"DesktopLyrics_Plate"_s;
const QString kLineStyle = u"DesktopLyrics_Line"_s;
const QString kSecondStyle = u"DesktopLyrics_Second"_s;

// Shows its children only inside its own rectangle.
class Viewport : public scene::Layout {
public:
    // Clipping lets a strip wider than the bar slide sideways without drawing over the padding.
    bool clipsChildren() const override { return true; }
};

// The skin's colour made bright enough to read on any desktop.
QColor sungColorOf(const QColor& skin)
{
    // A grey has no hue (Qt reports a negative one), so a fixed hue of 0.11 is used; saturation is
    // raised to at least 0.55 and value set to full.
    const float hue = skin.hsvHueF() < 0 ? 0.11f : skin.hsvHueF();
    return QColor::fromHsvF(hue, std::max(0.55f, skin.hsvSaturationF()), 1.0f);
}

scene::StyleBook barStyles(const QColor& skin)
{
    scene::StyleBook book;
    // The plate keeps the skin's hue but takes a fixed saturation, value and 0.72 alpha, so it
    // stays dark and see-through for any skin.
    const QColor dark = QColor::fromHsvF(skin.hsvHueF() < 0 ? 0 : skin.hsvHueF(), 0.5f, 0.18f, 0.72f);
    scene::StyleRecord plate;
    plate.name = kPlateStyle;
    scene::Box box;
    box.fill = dark;                    // the plate behind the lines while unlocked
    box.outline = sungColorOf(skin);    // its edge, in the skin's tone
    box.radius = 10;
    plate.background = box;
    book.add(plate);
    scene::DropShadow shadow;
    shadow.color = QColor(0, 0, 0, 220);  // keeps the text apart from any desktop
    shadow.distance = 1.5f;
    shadow.softness = 0.9f;
    const auto addLineStyle = [&](const QString& name, QRgb color) {
        scene::StyleRecord line;
        line.name = name;
        line.textColor = QColor::fromRgba(color);
        line.wordWrap = false;
        line.shadow = shadow;
        book.add(line);
    };
    addLineStyle(kLineStyle, 0xFFF4F4F4);    // the unsung part of the line
    addLineStyle(kSecondStyle, 0xFFDADADA);  // the translation or the next line
    return book;
}

}  // namespace

class DesktopBar::EventFilter : public QObject {
public:
    explicit EventFilter(DesktopBar& bar) : m_bar(bar) {}
    // Forwards the window's events to DesktopBar::filter; it holds a reference to the bar, so the
    // destructor takes it off the view first.
    bool eventFilter(QObject* watched, QEvent* event) override { return m_bar.filter(watched, event); }

private:
    DesktopBar& m_bar;
};

DesktopBar::DesktopBar(Karaoke& karaoke, std::function<void(QWidget&, bool)> clickThrough)
    : m_karaoke(karaoke), m_clickThrough(std::move(clickThrough))
{
    // Order matters: the scene exists before the view that shows it, the filter is in place before
    // anything is shown, and applyStyles and layOut need the pointers buildScene sets.
    buildScene();
    m_view = std::make_unique<scene::SceneView>(m_scene);
    scene::SceneView::makeTranslucentFrameless(*m_view);
    m_view->setWindowFlags(m_view->windowFlags() | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::WindowDoesNotAcceptFocus);
    m_view->setAttribute(Qt::WA_ShowWithoutActivating);
    m_view->setWindowTitle(kTitle.toString());
    m_view->setAccessibleName(kTitle.toString());
    m_filter = std::make_unique<EventFilter>(*this);
    m_view->installEventFilter(m_filter.get());
    applyStyles();
    layOut();

    connect(&m_karaoke, &Karaoke::lineChanged, this, &DesktopBar::showLine);
    connect(&m_karaoke, &Karaoke::frame, this, &DesktopBar::moveSweep);
    connect(&m_karaoke, &Karaoke::taken, this, [this] {
        updateVisibility();
        moveSweep();
    });
}

DesktopBar::~DesktopBar()
{
    // The karaoke is told the bar no longer shows; the sweep goes first, and the filter is removed
    // before the view it watches is destroyed.
    m_karaoke.setViewerShown(Karaoke::Viewer::Bar, false);
    m_sweep.reset();
    m_view->removeEventFilter(m_filter.get());
    m_view.reset();
}

void DesktopBar::buildScene()
{
    auto plate = std::make_unique<scene::Rectangle>(u"DesktopLyrics"_s);
    plate->setFillNone();
    plate->setOutline(std::nullopt);
    plate->setHitTest(false);
    m_plate = plate.get();
    // Each of the two rows nests plate, Viewport, strip Layout and Label; layOut and showLine
    // reach them through child(row) and child(0), so this nesting must stay.
    for (int row = 0; row < 2; ++row) {
        auto& viewport = m_plate->add<Viewport>();
        viewport.setHitTest(false);
        auto& strip = viewport.add<scene::Layout>();
        strip.setHitTest(false);
        auto& label = strip.add<scene::Label>(row == 0 ? u"txtDesktopLyric"_s : u"txtDesktopLyricSecond"_s);
        label.setStyleName(row == 0 ? kLineStyle : kSecondStyle);
        label.setHorizontalAlign(scene::TextAlign::Center);
        label.setWordWrap(false);
        label.setBold(row == 0);
        (row == 0 ? m_line : m_second) = &label;
    }
    scene::AccessInfo access;
    access.description = kTitle.toString();
    access.role = scene::AccessRole::Label;
    m_line->setAccessInfo(std::move(access));
    m_scene.setRoot(std::move(plate));
}

void DesktopBar::applyPlate()
{
    // The plate is the window's root: its look is the record's, drawn as the rectangle's own fill.
    const scene::StyleRecord* record = m_scene.styleBook().find(kPlateStyle);
    // Locked, or without a usable plate record, the plate draws nothing, so only the text shows.
    if (m_state.locked || !record || !record->background || !record->background->fill) {
        m_plate->setFillNone();
        m_plate->setOutline(std::nullopt);
        return;
    }
    m_plate->setFillColor(*record->background->fill);
    m_plate->setOutline(record->background->outline);
    m_plate->setCornerRadius(record->background->radius);
}

void DesktopBar::applyStyles()
{
    m_scene.setStyleBook(barStyles(m_skin));
    applyPlate();
    // The sung colour comes from the skin, so a running sweep is rebuilt through showLine; without
    // one there is nothing to redo.
    if (m_sweep) {
        m_sweep.reset();
        showLine();
    }
}

void DesktopBar::setSkinColor(const QColor& color)
{
    if (!color.isValid() || color == m_skin)
        return;
    m_skin = color;
    applyStyles();
}

void DesktopBar::setState(const State& state)
{
    m_state = state;
    m_state.fontSize = std::clamp(m_state.fontSize, kMinFontSize, kMaxFontSize);
    applyStyles();
    layOut();
    placeWindow();
    // A hidden window gets its click-through on its next Show event in filter.
    if (m_view->isVisible())
        m_clickThrough(*m_view, m_state.locked);
    updateVisibility();
}

void DesktopBar::setShown(bool shown)
{
    if (shown == m_state.shown)
        return;
    m_state.shown = shown;
    updateVisibility();
    Q_EMIT stateChanged();
}

void DesktopBar::setLocked(bool locked)
{
    if (locked == m_state.locked)
        return;
    m_state.locked = locked;
    // Only the plate's look depends on the lock; size and place stay as they are.
    applyPlate();
    if (m_view->isVisible())
        m_clickThrough(*m_view, locked);
    Q_EMIT stateChanged();
}

void DesktopBar::setShapesWindow(bool shaped)
{
    m_view->setShapesWindows(shaped);
}

QWidget& DesktopBar::window()
{
    return *m_view;
}

bool DesktopBar::onScreen() const
{
    return m_view->isVisible();
}

QString DesktopBar::lineText() const
{
    return m_line->text();
}

QString DesktopBar::secondText() const
{
    return m_second->text();
}

void DesktopBar::layOut()
{
    // For font size 28: line height ceil(42) = 42, second font round(16.8) = 17, second height
    // ceil(25.5) = 26, plate height 28 + 42 + 26 = 96.
    const float lineHeight = std::ceil(float(m_state.fontSize) * kLineFactor);
    const float secondSize = std::round(float(m_state.fontSize) * kSecondFactor);
    const float secondHeight = std::ceil(secondSize * kLineFactor);
    const float inner = kWidth - 2 * kPad;
    m_plate->setBounds(0, 0, kWidth, 2 * kPad + lineHeight + secondHeight);
    m_line->setFontSize(float(m_state.fontSize));
    m_second->setFontSize(secondSize);
    const float heights[] = {lineHeight, secondHeight};
    for (int row = 0; row < 2; ++row) {
        scene::Element* viewport = m_plate->child(row);
        viewport->setBounds(kPad, kPad + (row == 0 ? 0 : lineHeight), inner, heights[row]);
        viewport->child(0)->setBounds(0, 0, inner, heights[row]);
        viewport->child(0)->child(0)->setBounds(0, 0, inner, heights[row]);
    }
    m_view->setFixedSize(int(kWidth), int(m_plate->height()));
    // Text widths depend on the font size, so strips and sweep are rebuilt.
    if (m_sweep) {
        m_sweep.reset();
        showLine();
    }
}

void DesktopBar::placeWindow()
{
    // A saved position wins; otherwise the bar sits centred above the bottom gap of the primary
    // screen, and with no screen it stays put.
    if (m_state.placed) {
        m_view->move(m_state.position);
        return;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // Example: an available area of 1920 by 1040 at 0,0 has bottom 1039, giving x = (1920 - 880) /
    // 2 = 520 and y = 1039 - 72 - 96 = 871.
    m_view->move(area.x() + (area.width() - m_view->width()) / 2, area.bottom() - kBottomGap - m_view->height());
}

void DesktopBar::showLine()
{
    m_sweep.reset();
    const QString second = m_karaoke.translation().isEmpty() ? m_karaoke.nextText() : m_karaoke.translation();
    // A line wider than the bar gets a strip as wide as its text, which moves to keep the sweep
    // point in view.
    const QString texts[] = {m_karaoke.text(), second};
    for (int row = 0; row < 2; ++row) {
        scene::Label& label = row == 0 ? *m_line : *m_second;
        scene::Element& strip = *label.parent();
        const float inner = strip.parent()->width();
        // The strip and label take the text's width plus 4, never less than the viewport's width.
        const float textWidth = float(QFontMetricsF(label.font()).horizontalAdvance(texts[row])) + 4;
        const float width = std::max(inner, textWidth);
        strip.setBounds(0, 0, width, strip.height());
        label.setBounds(0, 0, width, strip.height());
        label.setText(texts[row]);
    }
    m_line->setAccessibleName(m_karaoke.text());
    // A sweep exists only for a non-empty line that the karaoke sweeps; otherwise the line is
    // shown without one.
    if (m_karaoke.sweeps() && !m_karaoke.text().isEmpty())
        m_sweep = std::make_unique<SweepLine>(*m_line, sungColorOf(m_skin));
    moveSweep();
}

void DesktopBar::moveSweep()
{
    if (!m_sweep)
        return;
    m_sweep->setSung(m_karaoke.sung());
    scene::Element& strip = *m_line->parent();
    const float inner = strip.parent()->width();
    if (strip.width() <= inner)
        return;
    // Keeps the sweep point at the viewport's middle, clamped to the strip's ends. Example: inner
    // 852, strip 1200, sweepX 700 gives 426 - 700 = -274, inside [-348, 0]; shifts under one unit
    // are skipped.
    const float x = std::clamp(inner / 2 - m_sweep->sweepX(), inner - strip.width(), 0.0f);
    if (std::abs(x - strip.x()) >= 1)
        strip.setX(std::round(x));
}

void DesktopBar::updateVisibility()
{
    // Shown only when the user wants it, a line exists and the karaoke has not rested longer than
    // kRestMs.
    const bool wanted = m_state.shown && m_karaoke.hasLine() && !m_karaoke.restingLongerThan(kRestMs);
    if (wanted != m_view->isVisible()) {
        if (wanted) {
            placeWindow();
            m_view->show();
        } else {
            m_view->hide();
        }
    }
    m_karaoke.setViewerShown(Karaoke::Viewer::Bar, wanted);
}

bool DesktopBar::filter(QObject* watched, QEvent* event)
{
    if (watched != m_view.get())
        return false;
    switch (event->type()) {
    case QEvent::Show:
        // Where the input shape lives with the window, it is set again each time it is mapped.
        m_clickThrough(*m_view, m_state.locked);
        return false;
    case QEvent::Move:
        // Moves of a hidden window are not saved; once visible, any new position, from a drag or
        // from placeWindow, is kept as placed.
        if (m_view->isVisible() && m_view->pos() != m_state.position) {
            m_state.position = m_view->pos();
            m_state.placed = true;
            Q_EMIT stateChanged();
        }
        return false;
    case QEvent::Wheel:
    case QEvent::KeyPress: {
        if (m_state.locked)
            return false;
        int step = 0;
        if (event->type() == QEvent::Wheel)
            step = static_cast<QWheelEvent*>(event)->angleDelta().y() > 0 ? 2 : -2;
        else if (const int key = static_cast<QKeyEvent*>(event)->key(); key == Qt::Key_Plus || key == Qt::Key_Equal)
            step = 2;
        else if (key == Qt::Key_Minus)
            step = -2;
        // Each wheel event or key press steps the size by 2, e.g. 28 to 30, kept within 16 to 64.
        const int size = std::clamp(m_state.fontSize + step, kMinFontSize, kMaxFontSize);
        // Other keys pass on; a known step at the limit is still consumed, without a change or
        // signal.
        if (step == 0 || size == m_state.fontSize)
            return step != 0;
        m_state.fontSize = size;
        layOut();
        Q_EMIT stateChanged();
        return true;
    }
    default:
        return false;
    }
}

}  // namespace lyrics

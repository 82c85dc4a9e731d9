/*
 * A QWidget that paints one render root of a scene and forwards input to it. The public
 * constructor delegates to the protected one, which sets up the renderer, editors and repaint
 * listener. It then adds what only the main view has: popup windows and accessibility. Repaint
 * requests for its own render root become widget updates. Mouse events go to the window drag or
 * the input router. Keys, tooltips and Tab go to the router. detach removes the listener, so later
 * scene changes no longer reach the view.
 */
#include "scene/scene_view.h"

#include "scene/accessibility.h"
#include "scene/editor_overlay.h"
#include "scene/kinds.h"
#include "scene/popup.h"
#include "scene/popup_view.h"
#include "scene/popup_windows.h"
#include "scene/renderer.h"

#include <QMouseEvent>
#include <QPainter>

namespace scene {

// The delegating constructor runs first; only this constructor makes the view the scene's popup
// host and gives it accessibility.
SceneView::SceneView(Scene& scene, QWidget* parent) : SceneView(scene, parent, Qt::WindowFlags())
{
    m_popups = std::make_unique<PopupWindows>(*this);
    m_scene.setPopupHost(m_popups.get());
    m_access = std::make_unique<SceneAccessibility>(*this);
}

SceneView::SceneView(Scene& scene, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_scene(scene), m_renderer(std::make_unique<Renderer>(scene)),
      m_editors(std::make_unique<EditorOverlay>(*this))
{
    installAccessibility();
    // Every view, main or popup, caches its static layer.
    m_renderer->setCachesStaticLayer(true);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_listener = m_scene.addRepaintListener(
        [this](const Element* root, const QRectF& rect) { onRepaint(root, rect); });
    // The editors are placed once at the start, before any repaint asks for it.
    m_editors->scheduleSync();
}

SceneView::~SceneView()
{
    // Popups and accessibility go first, while the view and its scene link are still whole.
    m_popups.reset();
    m_access.reset();
    // A detached view has already removed its listener.
    if (!m_detached)
        m_scene.removeRepaintListener(m_listener);
}

void SceneView::detach()
{
    if (m_detached)
        return;
    m_scene.removeRepaintListener(m_listener);
    m_listener = 0;
    m_detached = true;
    m_editors->close();
}

const Element* SceneView::renderRoot() const
{
    if (m_detached)
        return nullptr;
    if (const Popup* shown = popup())
        return shown;
    return m_scene.root();
}

void SceneView::makeTranslucentFrameless(QWidget& window)
{
    window.setWindowFlag(Qt::FramelessWindowHint, true);
    window.setAttribute(Qt::WA_TranslucentBackground);
}

QWidget* SceneView::editorFor(const EditBase& edit) const
{
    return m_editors->editorFor(edit);
}

QWidget* SceneView::popupWindow(const Popup& popup) const
{
    return m_popups ? m_popups->viewOf(popup) : nullptr;
}

void SceneView::setShapesWindows(bool shaped)
{
    if (m_shaper.enabled() == shaped)
        return;
    if (m_popups)
        m_popups->setShapesWindows(shaped);
    m_shaper.setEnabled(shaped);
}

void SceneView::onRepaint(const Element* root, const QRectF& rect)
{
    // Requests for other render roots belong to other views.
    if (root != renderRoot())
        return;
    // Aligned outward, so fractional edges are repainted too.
    const QRect area = rect.toAlignedRect();
    update(area);
    m_shaper.repainting(area);
    m_editors->scheduleSync();
}

void SceneView::paintEvent(QPaintEvent* event)
{
    ++m_paintCount;
    const Element* root = renderRoot();
    QPainter p(this);
    // Source mode writes transparent pixels outright, so the exposed area starts empty before
    // normal blending resumes.
    if (testAttribute(Qt::WA_TranslucentBackground)) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(event->rect(), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (root)
        m_renderer->render(p, *root, QRectF(event->rect()));
    // The shaper hears of every paint, with a root or without one.
    m_shaper.painted();
}

void SceneView::mousePressEvent(QMouseEvent* event)
{
    if (m_popups)
        m_popups->closeUnfocused();
    // Only the main window moves by its ground; a popup's ground is part of the popup.
    if (!m_input.press(*event) && !popup() && event->button() == Qt::LeftButton)
        m_drag.start(*window(), *event);
}

void SceneView::mouseMoveEvent(QMouseEvent* event)
{
    // A drag in progress takes the moves and the release; the router gets them only otherwise.
    if (!m_drag.follow(*event))
        m_input.move(*event);
}

void SceneView::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_drag.finish())
        m_input.release(*event);
}

void SceneView::leaveEvent(QEvent* event)
{
    m_input.leave();
    QWidget::leaveEvent(event);
}

void SceneView::keyPressEvent(QKeyEvent* event)
{
    // Keys the router does not take go to QWidget.
    if (!m_input.key(*event))
        QWidget::keyPressEvent(event);
}

void SceneView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    if (SceneAccessibility* access = accessibility())
        access->announceFocus(*this);
}

bool SceneView::focusNextPrevChild(bool next)
{
    // No target in the tab chain: Qt's own focus chain decides.
    Element* target = m_input.tabTarget(next);
    if (!target)
        return QWidget::focusNextPrevChild(next);
    focusElement(*target, next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void SceneView::focusElement(Element& element, Qt::FocusReason reason)
{
    // Focus moved this way shows the ring.
    m_scene.setFocusVisible(true);
    if (auto* edit = dynamic_cast<EditBase*>(&element)) {
        if (QWidget* editor = editorFor(*edit)) {
            editor->setFocus(reason); // its focus handler moves the scene's focus
            // Scene::setFocus ignores a repeat, so this is harmless if the editor's handler
            // already set it.
            m_scene.setFocus(&element);
            return;
        }
    }
    // The scene's focus first: the editor losing the keyboard then leaves it alone.
    m_scene.setFocus(&element);
    setFocus(reason);
}

bool SceneView::event(QEvent* event)
{
    // A detached view passes tooltips on to QWidget.
    if (event->type() == QEvent::ToolTip && !m_detached) {
        m_input.toolTip(*static_cast<QHelpEvent*>(event));
        return true;
    }
    return QWidget::event(event);
}

} // namespace scene

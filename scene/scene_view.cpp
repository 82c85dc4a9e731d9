#include "scene/scene_view.h"

#include "scene/accessibility.h"
#include "scene/kinds.h"
#include "scene/reading_order.h"
#include "scene/renderer.h"
#include "scene/window_shape.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTimer>
#include <QToolTip>
#include <QWindow>

namespace scene {

namespace {

QString cssColor(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Wayland compositors place top-level windows themselves and give focus only on a click; a window
// opens where the program asks only as a popup surface, placed relative to its parent window.
bool placesTopLevels()
{
    return !QGuiApplication::platformName().startsWith(u"wayland");
}

// A popup that takes typing (one that stays open holds the editors) must be able to hold the
// keyboard, which on Wayland only a top-level window can; the others open as popup surfaces there.
bool opensAsPopupSurface(const Popup& popup)
{
    return !placesTopLevels() && !popup.staysOpen();
}

Qt::WindowFlags popupWindowFlags(const Popup& popup)
{
    if (opensAsPopupSurface(popup))
        return Qt::ToolTip | Qt::FramelessWindowHint;
    return Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
}

} // namespace

SceneView::SceneView(Scene& scene, QWidget* parent) : QWidget(parent), m_scene(scene)
{
    m_scene.setPopupHost(this);
    init();
    m_access = std::make_unique<SceneAccessibility>(*this);
}

SceneView::SceneView(Scene& scene, Popup& popup, SceneView& owner, QWidget* hostWindow)
    : QWidget(hostWindow, hostWindow ? Qt::WindowFlags() : popupWindowFlags(popup)),
      m_scene(scene), m_popup(&popup), m_owner(&owner)
{
    if (hostWindow) {
        init();
        return;
    }
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_DeleteOnClose);
    init();
    // Keep the popup above its main window and let the window manager group them; on Wayland a
    // popup surface needs its parent window to be placed at all.
    winId();
    if (QWindow* w = windowHandle(); w && owner.window()->windowHandle())
        w->setTransientParent(owner.window()->windowHandle());
}

void SceneView::init()
{
    installAccessibility();
    m_renderer = std::make_unique<Renderer>(m_scene);
    m_renderer->setCachesStaticLayer(true);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    m_listener = m_scene.addRepaintListener(
        [this](const Element* root, const QRectF& rect) { onRepaint(root, rect); });
    if (!m_popup)
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { checkPopupActivation(); });
    scheduleEditorSync();
}

SceneView::~SceneView()
{
    if (m_detached)
        return; // cut off its scene when its popup closed; the scene may be gone by now
    m_access.reset();
    m_scene.removeRepaintListener(m_listener);
    if (!m_popup && m_scene.popupHost() == this)
        m_scene.setPopupHost(nullptr);
    for (auto& [popup, window] : m_popupWindows)
        if (window)
            delete window.data();
}

const Element* SceneView::renderRoot() const
{
    if (m_detached)
        return nullptr;
    return m_popup ? static_cast<const Element*>(m_popup) : m_scene.root();
}

void SceneView::makeTranslucentFrameless(QWidget& window)
{
    window.setWindowFlag(Qt::FramelessWindowHint, true);
    window.setAttribute(Qt::WA_TranslucentBackground);
}

SceneAccessibility* SceneView::accessibility() const
{
    if (m_access)
        return m_access.get();
    return m_owner && !m_detached ? m_owner->m_access.get() : nullptr;
}

QWidget* SceneView::editorFor(const EditBase& edit) const
{
    auto it = m_editors.find(&edit);
    return it == m_editors.end() ? nullptr : it->second.data();
}

QWidget* SceneView::popupWindow(const Popup& popup) const
{
    auto it = m_popupWindows.find(&popup);
    return it == m_popupWindows.end() ? nullptr : it->second.data();
}

void SceneView::onRepaint(const Element* root, const QRectF& rect)
{
    if (root != renderRoot())
        return;
    const QRect area = rect.toAlignedRect();
    update(area);
    if (m_shapesWindows) {
        // Only what changed can change the shape; a part outside the present one would not even be painted.
        m_shapeDirty += area;
        scheduleShapeUpdate();
    }
    scheduleEditorSync();
}

void SceneView::paintEvent(QPaintEvent* event)
{
    ++m_paintCount;
    const Element* root = renderRoot();
    QPainter p(this);
    if (testAttribute(Qt::WA_TranslucentBackground)) {
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(event->rect(), Qt::transparent);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (root)
        m_renderer->render(p, *root, QRectF(event->rect()));
    if (m_shapesWindows)
        scheduleShapeUpdate();
}

// --- window shape ---

void SceneView::setShapesWindows(bool shaped)
{
    if (m_shapesWindows == shaped)
        return;
    m_shapesWindows = shaped;
    for (auto& [popup, window] : m_popupWindows)
        if (window && window->isWindow())
            window->setShapesWindows(shaped);
    if (shaped) {
        updateShape();
    } else if (window()->testAttribute(Qt::WA_TranslucentBackground) && !window()->mask().isEmpty()) {
        window()->clearMask();
        window()->update();
    }
}

void SceneView::scheduleShapeUpdate()
{
    if (m_shapePending)
        return;
    m_shapePending = true;
    QTimer::singleShot(0, this, [this] {
        m_shapePending = false;
        updateShape();
    });
}

void SceneView::updateShape()
{
    QWidget* top = window();
    const Element* root = renderRoot();
    if (!m_shapesWindows || !root || !top->testAttribute(Qt::WA_TranslucentBackground))
        return;
    // The shape is in window coordinates. Outside what the scene repainted since the last time,
    // the old shape stands: drawing the whole scene for every lyric line would cost several times
    // the frame itself.
    const QPoint offset = mapTo(top, QPoint());
    const QRegion oldShape = top->mask();
    const bool whole = oldShape.isEmpty() || m_shapeSize != size();
    const QRect changed = whole ? rect() : (m_shapeDirty & rect()).boundingRect();
    m_shapeDirty = QRegion();
    m_shapeSize = size();
    if (changed.isEmpty())
        return;
    // What the scene draws there, at one pixel per unit.
    QImage drawn(changed.size(), QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    {
        QPainter p(&drawn);
        p.translate(-changed.topLeft());
        if (!m_shapeRenderer)
            m_shapeRenderer = std::make_unique<Renderer>(m_scene);
        m_shapeRenderer->render(p, *root, QRectF(changed));
    }
    QRegion shape = drawnShape(drawn).translated(changed.topLeft() + offset);
    if (!whole)
        shape = oldShape.subtracted(QRegion(changed.translated(offset))).united(shape);
    if (shape == oldShape)
        return;
    top->setMask(shape);
    // Painting is clipped to the old shape: what the new one uncovers must be drawn.
    top->update(oldShape.isEmpty() ? QRegion(top->rect()) : shape.subtracted(oldShape));
}

// --- input ---

QPointF SceneView::localPoint(const Element& e, QPointF viewPos) const
{
    const Element* root = renderRoot();
    const QPointF shift = (root && &e != root) ? root->contentShift() : QPointF();
    return viewPos - shift - e.mapTo(root, QPointF());
}

void SceneView::mousePressEvent(QMouseEvent* event)
{
    if (!m_popup && !placesTopLevels())
        closePopupsWithoutFocus();
    m_scene.setFocusVisible(false);
    const Element* root = renderRoot();
    Element* hit = root ? m_scene.hitTest(*root, event->position()) : nullptr;
    if (!hit) {
        if (!m_popup && event->button() == Qt::LeftButton) {
            QWindow* handle = window()->windowHandle();
            if (!handle || !handle->startSystemMove()) {
                m_moving = true;
                m_moveStartGlobal = event->globalPosition().toPoint();
                m_moveStartWindow = window()->pos();
            }
        }
        return;
    }
    if (hit->acceptsFocus())
        m_scene.setFocus(hit);
    if (!hit->acceptsFocus() || (hit->kind() != Kind::TextBox && hit->kind() != Kind::Memo))
        setFocus(Qt::MouseFocusReason);
    m_scene.setPressed(hit);
    if (m_scene.pressed() == hit)
        hit->pointerPressed(localPoint(*hit, event->position()));
}

void SceneView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_moving) {
        window()->move(m_moveStartWindow + event->globalPosition().toPoint() - m_moveStartGlobal);
        return;
    }
    const Element* root = renderRoot();
    if (!root)
        return;
    if (Element* pressed = m_scene.pressed(); pressed && (event->buttons() & Qt::LeftButton)) {
        pressed->pointerMoved(localPoint(*pressed, event->position()));
        return;
    }
    Element* hit = m_scene.hitTest(*root, event->position());
    m_scene.setHovered(hit);
    setCursor(hit && hit->cursor() == CursorShape::Hand ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void SceneView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_moving) {
        m_moving = false;
        return;
    }
    const Element* root = renderRoot();
    Element* pressed = m_scene.pressed();
    if (!root || !pressed)
        return;
    pressed->pointerReleased(localPoint(*pressed, event->position()));
    Element* hit = m_scene.hitTest(*root, event->position());
    m_scene.setPressed(nullptr);
    if (hit == pressed)
        hit->click();
}

void SceneView::leaveEvent(QEvent* event)
{
    if (Element* h = m_scene.hovered(); h && m_scene.renderRootOf(*h) == renderRoot())
        m_scene.setHovered(nullptr);
    QWidget::leaveEvent(event);
}

void SceneView::keyPressEvent(QKeyEvent* event)
{
    if (m_popup && event->key() == Qt::Key_Escape && !m_popup->staysOpen()) {
        m_popup->close();
        return;
    }
    if (m_popup && event->key() == Qt::Key_Escape && m_popup->kind() == Kind::MessagePopup) {
        // As in any dialog, Escape is the cancelling button, with everything its click does.
        ButtonBase* cancel = nullptr;
        visitInReadingOrder(*m_popup, [&cancel](Element& e) {
            if (auto* b = dynamic_cast<ButtonBase*>(&e); b && b->modalResult() == kModalCancel && b->enabled())
                cancel = b;
            return !cancel;
        });
        if (cancel) {
            cancel->click();
            return;
        }
    }
    // A focused element that has since been hidden (its panel slid away) takes no keys.
    if (Element* f = m_scene.focused(); f && m_scene.renderRootOf(*f) == renderRoot() && isShown(*f) && f->enabled()
        && f->keyPressed(event->key()))
        return;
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
    const Element* root = renderRoot();
    const std::vector<Element*> chain = root ? tabChain(*root) : std::vector<Element*>();
    if (chain.empty())
        return QWidget::focusNextPrevChild(next);
    const std::size_t n = chain.size();
    const auto current = std::find(chain.begin(), chain.end(), m_scene.focused());
    std::size_t index = next ? 0 : n - 1;
    if (current != chain.end()) {
        const auto at = std::size_t(current - chain.begin());
        index = next ? (at + 1) % n : (at + n - 1) % n;
    }
    focusElement(*chain[index], next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void SceneView::focusElement(Element& element, Qt::FocusReason reason)
{
    m_scene.setFocusVisible(true);
    if (auto* edit = dynamic_cast<EditBase*>(&element)) {
        if (QWidget* editor = editorFor(*edit)) {
            editor->setFocus(reason); // its focus handler moves the scene's focus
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
    if (m_detached)
        return QWidget::event(event);
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const Element* root = renderRoot();
        Element* hit = root ? m_scene.hitTest(*root, help->pos()) : nullptr;
        if (hit && hit->showHint() && !hit->hint().isEmpty())
            QToolTip::showText(help->globalPos(), hit->hint(), this);
        else
            QToolTip::hideText();
        return true;
    }
    if (m_popup && !m_detached && event->type() == QEvent::WindowDeactivate && m_owner)
        QTimer::singleShot(0, m_owner.data(), [owner = m_owner] {
            if (owner)
                owner->checkPopupActivation();
        });
    return QWidget::event(event);
}

// --- popups ---

QRectF SceneView::globalRectOf(const Element& element) const
{
    const QPointF topLeft = element.mapTo(m_scene.root(), QPointF());
    return QRectF(mapToGlobal(topLeft), QSizeF(element.width(), element.height()));
}

void SceneView::showPopup(Popup& popup)
{
    const Element* target = popup.placementTarget();
    const QRectF t = target ? globalRectOf(*target) : QRectF(mapToGlobal(QPointF()), QSizeF());
    QPointF at;
    switch (popup.placement()) {
    case Placement::Right: at = t.topRight(); break;
    case Placement::Top: at = QPointF(t.left(), t.top() - popup.height()); break;
    case Placement::Bottom: at = t.bottomLeft(); break;
    case Placement::Center: at = QPointF(t.center().x() - popup.width() / 2, t.bottom()); break;
    }
    at.rx() += popup.horizontalOffset();
    const QRect place(at.toPoint(), QSize(int(popup.width()), int(popup.height())));

    auto& slot = m_popupWindows[&popup];
    if (!slot) {
        // Where the compositor would put a window that takes typing anywhere it likes, such a
        // popup that lies within the main window is drawn in the main window itself.
        QWidget* main = window();
        const QRect inMain(main->mapFromGlobal(place.topLeft()), place.size());
        const bool hosted = !placesTopLevels() && !opensAsPopupSurface(popup) && main->rect().contains(inMain);
        slot = new SceneView(m_scene, popup, *this, hosted ? main : nullptr);
    }
    SceneView* w = slot.data();
    w->setGeometry(w->isWindow() ? place : QRect(w->parentWidget()->mapFromGlobal(place.topLeft()), place.size()));
    if (w->isWindow())
        w->setShapesWindows(m_shapesWindows);
    w->show();
    if (!w->isWindow()) {
        w->raise();
    } else if (!popup.staysOpen() && !opensAsPopupSurface(popup)) {
        w->raise();
        w->activateWindow();
    }
    w->update();
    if (m_access)
        m_access->announcePopup(*w, true);
}

void SceneView::hidePopup(Popup& popup)
{
    auto it = m_popupWindows.find(&popup);
    if (it == m_popupWindows.end())
        return;
    if (SceneView* w = it->second.data()) {
        if (m_access)
            m_access->announcePopup(*w, false);
        // The window may be handling the event that closed it: cut it off the scene now and
        // release it later.
        w->hide();
        w->m_scene.removeRepaintListener(w->m_listener);
        w->m_listener = 0;
        w->m_detached = true;
        for (auto& [edit, editor] : w->m_editors)
            if (editor)
                editor->hide();
        w->m_editors.clear();
        w->deleteLater();
    }
    m_popupWindows.erase(it);
    if (m_scene.hovered() && m_scene.renderRootOf(*m_scene.hovered()) == &popup)
        m_scene.setHovered(nullptr);
}

void SceneView::closePopupsWithoutFocus()
{
    // A click in the main window closes the popups that never took the focus, as focus moving to
    // the main window closes them where they can take it. Closing may open or close others: copy.
    std::vector<Popup*> open;
    for (auto& [popup, window] : m_popupWindows)
        if (window && opensAsPopupSurface(*popup))
            open.push_back(const_cast<Popup*>(popup));
    for (Popup* popup : open)
        if (popup->isOpen())
            popup->close();
}

bool SceneView::isOwnPopupWindow(const QWidget* w) const
{
    for (auto& [popup, window] : m_popupWindows)
        if (window && window.data() == w)
            return true;
    return false;
}

void SceneView::checkPopupActivation(bool confirmNoFocus)
{
    QWindow* active = QGuiApplication::focusWindow();
    if (!active && !confirmNoFocus) {
        // Activation passes through "no window" between two of ours; look again shortly.
        QTimer::singleShot(100, this, [this] { checkPopupActivation(true); });
        return;
    }
    // Closing may run handlers that open or close other popups; work on a copy.
    std::vector<std::pair<Popup*, QPointer<SceneView>>> open;
    for (auto& [popup, window] : m_popupWindows)
        open.emplace_back(const_cast<Popup*>(popup), window);
    for (auto& [popup, window] : open) {
        if (!window || popup->staysOpen())
            continue;
        if (active && active == window->windowHandle())
            continue;
        bool toOtherPopup = false;
        for (auto& [other, otherWindow] : open)
            toOtherPopup = toOtherPopup || (otherWindow && active && otherWindow->windowHandle() == active);
        if (!toOtherPopup)
            popup->close();
    }
}

// --- editors ---

void SceneView::scheduleEditorSync()
{
    if (m_syncPending)
        return;
    m_syncPending = true;
    QTimer::singleShot(0, this, [this] {
        m_syncPending = false;
        syncEditors();
    });
}

void SceneView::collectEdits(const Element& e, std::vector<EditBase*>& out, bool isRoot) const
{
    if (!isRoot && isPopupKind(e))
        return;
    if (e.kind() == Kind::TextBox || e.kind() == Kind::Memo)
        out.push_back(const_cast<EditBase*>(static_cast<const EditBase*>(&e)));
    for (int i = 0; i < e.childCount(); ++i)
        collectEdits(*e.child(i), out, false);
}

QWidget* SceneView::makeEditor(EditBase& edit)
{
    QWidget* w = nullptr;
    if (edit.kind() == Kind::TextBox) {
        auto* line = new QLineEdit(this);
        line->setFrame(false);
        connect(line, &QLineEdit::textEdited, this, [&edit, this](const QString& text) {
            if (m_editors.count(&edit))
                edit.setText(text);
        });
        w = line;
    } else {
        auto* memo = new QPlainTextEdit(this);
        memo->setFrameStyle(0);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        connect(memo, &QPlainTextEdit::textChanged, this, [&edit, memo, this] {
            if (m_editors.count(&edit))
                edit.setText(memo->toPlainText());
        });
        w = memo;
    }
    w->setAttribute(Qt::WA_InputMethodEnabled);
    w->installEventFilter(this);
    w->setProperty("sceneEdit", QVariant::fromValue(static_cast<void*>(&edit)));
    return w;
}

void SceneView::syncEditors()
{
    if (m_detached)
        return;
    const Element* root = renderRoot();
    std::vector<EditBase*> edits;
    if (root)
        collectEdits(*root, edits, true);
    // Drop editors whose elements are gone.
    for (auto it = m_editors.begin(); it != m_editors.end();) {
        if (std::find(edits.begin(), edits.end(), it->first) == edits.end()) {
            if (it->second)
                it->second->deleteLater();
            it = m_editors.erase(it);
        } else {
            ++it;
        }
    }
    for (EditBase* edit : edits) {
        auto& slot = m_editors[edit];
        if (!slot)
            slot = makeEditor(*edit);
        QWidget* w = slot.data();
        edit->setHasEditor(true);
        const StyleRecord* style = m_scene.styleFor(*edit);
        const Margins in = style ? style->contentInset : Margins{4, 2, 4, 2};
        const QPointF origin = edit->mapTo(root, QPointF()) + (m_popup ? m_popup->contentShift() : QPointF());
        const QRect r = QRectF(origin.x() + in.left, origin.y() + in.top, edit->width() - in.left - in.right,
                               edit->height() - in.top - in.bottom).toAlignedRect();
        bool shown = true;
        for (const Element* e = edit; e && e != root; e = e->parent())
            shown = shown && e->visible();
        if (w->geometry() != r)
            w->setGeometry(r);
        w->setEnabled(edit->enabled());
        const QColor text = edit->textColor().value_or(style && style->textColor ? *style->textColor : QColor::fromRgba(0xFF1F1F1F));
        const QColor selection = style && style->selectionColor ? *style->selectionColor : QColor::fromRgba(0xFF3399FF);
        const QString sheet = QStringLiteral("background: transparent; border: none; color: %1; selection-background-color: %2;")
                                  .arg(cssColor(text), cssColor(selection));
        if (w->styleSheet() != sheet)
            w->setStyleSheet(sheet);
        if (w->font() != edit->font())
            w->setFont(edit->font());
        if (const QString name = accessibleNameOf(*edit); w->accessibleName() != name)
            w->setAccessibleName(name);
        if (w->accessibleDescription() != edit->accessInfo().description)
            w->setAccessibleDescription(edit->accessInfo().description);
        if (auto* line = qobject_cast<QLineEdit*>(w)) {
            line->setReadOnly(edit->readOnly());
            line->setEchoMode(edit->password() ? QLineEdit::Password : QLineEdit::Normal);
            if (line->text() != edit->text())
                line->setText(edit->text());
        } else if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
            memo->setReadOnly(edit->readOnly());
            memo->setLineWrapMode(edit->wordWrap() ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
            if (memo->toPlainText() != edit->text())
                memo->setPlainText(edit->text());
        }
        if (w->isVisible() != shown)
            w->setVisible(shown);
    }
}

bool SceneView::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        auto* edit = static_cast<EditBase*>(watched->property("sceneEdit").value<void*>());
        if (edit && m_editors.count(edit)) {
            if (event->type() == QEvent::FocusIn)
                m_scene.setFocus(edit);
            else if (m_scene.focused() == edit)
                m_scene.setFocus(nullptr);
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace scene

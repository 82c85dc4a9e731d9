/*
 * Lays real Qt line and plain-text editors over the TextBox and Memo elements of one view, so
 * typing, input methods and selection go through native widgets. sync, coalesced into one queued
 * call by scheduleSync, collects the edits under the render root and deletes editors whose
 * elements vanished. It then creates any missing editors and copies geometry, visibility, colors,
 * font, accessible text and content onto each. Edits in a widget flow back to its element through
 * signal handlers, and focus changes reach the scene through eventFilter. After close nothing
 * syncs again.
 */
#include "scene/editor_overlay.h"

#include "scene/accessibility.h"
#include "scene/kinds.h"
#include "scene/scene_view.h"

#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>

namespace scene {

namespace {

QString cssColor(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// The text boxes and memos a view of `e` shows; those of popups inside show in the popups' views.
void collectEdits(const Element& e, std::vector<EditBase*>& out, bool isRoot)
{
    // Nested popups are skipped, but the root itself may be a popup. The static_cast relies on
    // TextBox and Memo kinds being EditBase elements.
    if (!isRoot && isPopupKind(e))
        return;
    if (e.kind() == Kind::TextBox || e.kind() == Kind::Memo)
        out.push_back(const_cast<EditBase*>(static_cast<const EditBase*>(&e)));
    for (int i = 0; i < e.childCount(); ++i)
        collectEdits(*e.child(i), out, false);
}

} // namespace

EditorOverlay::EditorOverlay(SceneView& view) : m_view(view) {}

EditorOverlay::~EditorOverlay() = default;

QWidget* EditorOverlay::editorFor(const EditBase& edit) const
{
    auto it = m_editors.find(&edit);
    return it == m_editors.end() ? nullptr : it->second.data();
}

void EditorOverlay::scheduleSync()
{
    // Any number of requests before the event loop runs lead to one sync; none are taken after
    // close.
    if (m_pending || m_closed)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        sync();
    });
}

void EditorOverlay::close()
{
    // The widgets are hidden, not deleted; emptying the map makes their signal handlers and the
    // event filter ignore them from now on.
    m_closed = true;
    for (auto& [edit, editor] : m_editors)
        if (editor)
            editor->hide();
    m_editors.clear();
}

QWidget* EditorOverlay::makeEditor(EditBase& edit)
{
    QWidget* w = nullptr;
    if (edit.kind() == Kind::TextBox) {
        auto* line = new QLineEdit(&m_view);
        line->setFrame(false);
        // textEdited fires only for user edits, so sync's own setText does not echo back; the map
        // check stops writes once the edit has been dropped.
        connect(line, &QLineEdit::textEdited, this, [&edit, this](const QString& text) {
            if (m_editors.count(&edit))
                edit.setText(text);
        });
        w = line;
    } else {
        auto* memo = new QPlainTextEdit(&m_view);
        memo->setFrameStyle(0);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // textChanged also fires on sync's setPlainText, which hands the element back the text it
        // already holds.
        connect(memo, &QPlainTextEdit::textChanged, this, [&edit, memo, this] {
            if (m_editors.count(&edit))
                edit.setText(memo->toPlainText());
        });
        w = memo;
    }
    w->setAttribute(Qt::WA_InputMethodEnabled);
    w->installEventFilter(this);
    // Lets eventFilter map the widget back to its element.
    w->setProperty("sceneEdit", QVariant::fromValue(static_cast<void*>(&edit)));
    return w;
}

void EditorOverlay::sync()
{
    if (m_closed)
        return;
    const Element* root = m_view.renderRoot();
    std::vector<EditBase*> edits;
    if (root)
        collectEdits(*root, edits, true);
    // Drop editors whose elements are gone.
    for (auto it = m_editors.begin(); it != m_editors.end();) {
        // A null root leaves the list empty, so every editor is deleted.
        if (std::find(edits.begin(), edits.end(), it->first) == edits.end()) {
            if (it->second)
                it->second->deleteLater();
            it = m_editors.erase(it);
        } else {
            ++it;
        }
    }
    const Scene& scene = m_view.scene();
    for (EditBase* edit : edits) {
        auto& slot = m_editors[edit];
        if (!slot)
            slot = makeEditor(*edit);
        QWidget* w = slot.data();
        edit->setHasEditor(true);
        const StyleRecord* style = scene.styleFor(*edit);
        const Margins in = style ? style->contentInset : Margins{4, 2, 4, 2};
        const QPointF origin = edit->mapTo(root, QPointF()) + root->contentShift();
        // The editor sits inside the style's content inset, or 4, 2, 4, 2 without a style: an edit
        // of 100 x 24 at (10, 5) gets the rect (14, 7, 92, 20).
        const QRect r = QRectF(origin.x() + in.left, origin.y() + in.top, edit->width() - in.left - in.right,
                               edit->height() - in.top - in.bottom).toAlignedRect();
        bool shown = true;
        // Shown only when the edit and every ancestor below the root are visible.
        for (const Element* e = edit; e && e != root; e = e->parent())
            shown = shown && e->visible();
        if (w->geometry() != r)
            w->setGeometry(r);
        w->setEnabled(edit->enabled());
        // The text color comes from the edit, then its style, then a fixed default.
        const QColor text = edit->textColor().value_or(style && style->textColor ? *style->textColor : QColor::fromRgba(0xFF1F1F1F));
        const QColor selection = style && style->selectionColor ? *style->selectionColor : QColor::fromRgba(0xFF3399FF);
        const QString sheet = QStringLiteral("background: transparent; border: none; color: %1; selection-background-color: %2;")
                                  .arg(cssColor(text), cssColor(selection));
        // Each property is compared before it is set, so repeated syncs do not restyle the widget
        // or reset its text and caret while the user types.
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

bool EditorOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // Focus entering an editor focuses its element in the scene. Focus leaving clears the scene's
    // focus only while it is still on that element, so focus that already moved elsewhere is kept.
    // The event always passes on.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        auto* edit = static_cast<EditBase*>(watched->property("sceneEdit").value<void*>());
        if (edit && m_editors.count(edit)) {
            Scene& scene = m_view.scene();
            if (event->type() == QEvent::FocusIn)
                scene.setFocus(edit);
            else if (scene.focused() == edit)
                scene.setFocus(nullptr);
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace scene

/*
 * Opens and closes popups, optionally sliding their content in and out with the scene's animator,
 * and runs message popups modally. The slide animates the content offset as a kind property, named
 * contentoffset, read by kindFloat and written by setKindFloat. Every close ends in finishClose,
 * which resets the state, hides the popup and tells the scene's popup host to drop its window. A
 * message popup's nested event loop quits from its finishClose override.
 */
#include "scene/popup.h"

#include "scene/scene.h"

#include <QEventLoop>

namespace scene {

namespace {
constexpr PropertyKey kContentOffset = prop::KindBase + 2;
} // namespace

// --- popups ---

Popup::Popup(QString name) : Popup(Kind::Popup, std::move(name)) {}

Popup::Popup(Kind kind, QString name) : Element(kind, std::move(name)) { setVisible(false); }

Popup::~Popup()
{
    if (m_open && scene() && scene()->popupHost())
        scene()->popupHost()->hidePopup(*this);
}

Element* Popup::placementTarget() const
{
    if (m_targetName.isEmpty() || !scene())
        return parent();
    Element* t = scene()->findByName(m_targetName);
    return t ? t : parent();
}

void Popup::open()
{
    // A second open toggles; during a closing slide m_closing is set, so the popup reopens instead
    // and the slide starts again from the style's start.
    if (m_open && !m_closing) {
        close();
        return;
    }
    Scene* s = scene();
    if (s && m_slide)
        s->animator().stopOn(*this, kContentOffset);
    m_open = true;
    m_closing = false;
    m_contentOffset = 0;
    setVisible(true);
    if (s && s->popupHost())
        s->popupHost()->showPopup(*this);
    const StyleRecord* style = s ? s->styleFor(*this) : nullptr;
    // Slides under 0.001 s count as none: the content shows at offset 0 at once.
    if (style && style->slide && style->slide->openSeconds >= 0.001) {
        m_contentOffset = style->slide->from;
        AnimationSpec params;
        params.property = kContentOffset;
        params.start = style->slide->from;
        params.target = 0;
        params.duration = style->slide->openSeconds;
        m_slide = s->animator().start(*this, std::move(params));
    }
}

void Popup::close()
{
    if (!m_open || m_closing)
        return;
    Scene* s = scene();
    const StyleRecord* style = s ? s->styleFor(*this) : nullptr;
    // A hidden popup skips the slide and closes at once.
    if (style && style->slide && style->slide->closeSeconds >= 0.001 && visible()) {
        m_closing = true;
        s->animator().stopOn(*this, kContentOffset);
        AnimationSpec params;
        params.property = kContentOffset;
        params.start = m_contentOffset;
        params.target = style->slide->from;
        params.duration = style->slide->closeSeconds;
        params.onFinished = [this] { finishClose(); };
        m_slide = s->animator().start(*this, std::move(params));
        return;
    }
    finishClose();
}

void Popup::finishClose()
{
    // A second call, such as a finishing slide after the popup already closed, does nothing.
    if (!m_open)
        return;
    m_open = false;
    m_closing = false;
    m_slide = 0;
    setVisible(false);
    m_contentOffset = 0;
    if (scene() && scene()->popupHost())
        scene()->popupHost()->hidePopup(*this);
}

std::optional<PropertyKey> Popup::resolveKindProperty(QStringView name) const
{
    if (name.compare(u"contentoffset", Qt::CaseInsensitive) == 0)
        return kContentOffset;
    return {};
}

float Popup::kindFloat(PropertyKey key) const { return key == kContentOffset ? m_contentOffset : 0; }

void Popup::setKindFloat(PropertyKey key, float value)
{
    if (key == kContentOffset && value != m_contentOffset) {
        m_contentOffset = value;
        update();
    }
}

MessagePopup::MessagePopup(QString name) : Popup(Kind::MessagePopup, std::move(name))
{
    setStaysOpen(true);
    setPlacement(Placement::Center);
}

int MessagePopup::showModal()
{
    if (m_loop)
        return 0; // already running modally
    m_result = 0;
    // Only when closed, since open toggles an open popup shut.
    if (!isOpen())
        open();
    Scene* s = scene();
    if (!s || !isOpen())
        return m_result;
    Element* root = s->root();
    // The prior enabled state is restored afterwards, and only if the scene's root is still the
    // same element.
    const bool rootWasEnabled = root && root->enabled();
    if (root)
        root->setEnabled(false);
    QEventLoop loop;
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
    if (root && s->root() == root)
        root->setEnabled(rootWasEnabled);
    return m_result;
}

void MessagePopup::closeWithResult(int result)
{
    // Stored before close so showModal returns it even when the close first plays a slide.
    m_result = result;
    close();
}

void MessagePopup::finishClose()
{
    Popup::finishClose();
    if (m_loop)
        m_loop->quit();
}

} // namespace scene

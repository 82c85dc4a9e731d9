#include "app/announcer.h"

#include <memory>

#include "scene/element.h"
#include "scene/kinds.h"

namespace app {

namespace {

std::unique_ptr<scene::Element> makeNotice()
{
    auto notice = std::make_unique<scene::Rectangle>(QStringLiteral("accessNotice"));
    notice->setFillNone();
    notice->setHitTest(false);
    scene::AccessInfo info;
    info.role = scene::AccessRole::Notification;
    notice->setAccessInfo(std::move(info));
    return notice;
}

}  // namespace

Announcer::Announcer(scene::Element& root) : m_notice(root.addChild(makeNotice()))
{
    // Last in reading order: a reader's review of the window meets it after everything else.
    m_notice.setBounds(root.width(), root.height(), 0, 0);
}

void Announcer::say(const QString& text)
{
    if (text.isEmpty())
        return;
    m_last = text;
    m_notice.setAccessibleName(text);
    // Readers speak a notification as it comes into view.
    m_notice.setVisible(false);
    m_notice.setVisible(true);
}

}  // namespace app

#include "player/page_notice.h"

#include "player/playback_controls.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace player {

namespace {

// The notice is the form's; only this class writes to it, so it is found here by its name.
scene::Text* noticeText(mainwindow::MainForm& form)
{
    auto* text = dynamic_cast<scene::Text*>(form.Root1->findByName(u"txtPageNotice"));
    if (!text)
        throw std::logic_error("the form has no text txtPageNotice");
    return text;
}

}  // namespace

PageNotice::PageNotice(mainwindow::MainForm& form, PlaybackControls& playback)
    : m_playback(playback), m_text(noticeText(form))
{
}

void PageNotice::pageLost()
{
    if (m_down)
        return;
    m_down = true;
    m_playback.showPlayState(0);
    show();
}

void PageNotice::pageBack()
{
    if (!m_down)
        return;
    m_down = false;
    // The service page starts playing as it loads, as it did when the program started.
    m_playback.showPlayState(1);
    show();
}

void PageNotice::setPageUnreadable(bool unreadable)
{
    if (m_unreadable == unreadable)
        return;
    m_unreadable = unreadable;
    show();
}

void PageNotice::show()
{
    // A page that is gone says more than one that cannot be read.
    QString text;
    if (m_down)
        text = u"与电台的连接中断，正在重新连接…"_s;
    else if (m_unreadable)
        text = u"电台页面已改变，暂时读不到正在播放的歌曲"_s;
    m_text->setText(text);
    m_text->setVisible(!text.isEmpty());
}

}  // namespace player

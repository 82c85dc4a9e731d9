/*
 * Builds the channel panel from the service page and handles its buttons. GetFMChannel reads the
 * channel-list element's HTML, lower-cases A to Z, parses it into groups, and adds one column per
 * group with one button per channel. A click runs through the handler runner if one was given,
 * otherwise directly. fmBtnClick then clicks the matching page link, shows the last-album picture,
 * returns the panel and resets the play state.
 */
#include "player/channel_list.h"
#include "player/channel_patterns.h"
#include "page/page_host.h"
#include "page/service_page.h"
#include "player/playback_controls.h"
#include "mainwindow/panel_transitions.h"
#include "mainwindow/styles.h"

using namespace Qt::StringLiterals;

namespace player {

ChannelList::ChannelList(mainwindow::MainForm& form, page::PageHost& wbParse,
                         mainwindow::PanelTransitions& transitions, PlaybackControls& playback,
                         HandlerRunner runHandler)
    : f(form),
      m_wbParse(wbParse),
      m_transitions(transitions),
      m_playback(playback),
      m_runHandler(std::move(runHandler)),
      m_look(mainwindow::channelColumnLook())
{
}

scene::Layout& ChannelList::addColumn(const QString& groupName)
{
    auto& column = f.ltFmList_Clinet->add<scene::Layout>();
    column.setWidth(m_look.width);
    column.setPadding(m_look.padding);
    // Aligned right first, the new column lies beyond every left-aligned one; aligned left
    // then, it takes its place after them.
    column.setAlign(scene::Align::Right);
    column.setAlign(scene::Align::Left);

    auto& name = column.add<scene::Text>();
    name.setHeight(m_look.groupNameHeight);
    name.setTextColor(m_look.groupNameColor);
    name.setText(groupName);
    name.setAlign(scene::Align::Top);
    return column;
}

void ChannelList::addChannelButton(scene::Layout& column, const QString& channel)
{
    auto& button = column.add<scene::Button>();
    button.setStyleName(m_look.buttonStyle);
    button.setText(channel);
    button.setHeight(m_look.buttonHeight);
    button.setPadding(m_look.buttonPadding);
    button.setCursor(scene::CursorShape::Hand);
    // Bottom first puts it below everything at the top of the column; top then stacks it there.
    button.setAlign(scene::Align::Bottom);
    button.setAlign(scene::Align::Top);
    // Both paths capture this, so the list must outlive the buttons it creates.
    button.setHandler(scene::SceneEvent::Click, [this](scene::Element& sender) {
        if (m_runHandler)
            m_runHandler([this, &sender] { fmBtnClick(sender); });
        else
            fmBtnClick(sender);
    });
}

void ChannelList::GetFMChannel()
{
    // A missing element throws before any column is added. Nothing clears the layout, so a second
    // successful call adds a second set of columns.
    const std::optional<page::Node> source = m_wbParse.ElementById(page::service::kChannelList);
    if (!source)
        throw page::PageError("no page element " + std::string(page::service::kChannelList.data()));
    // The patterns are lower-case literals matched case-sensitively, so the HTML is lowered first;
    // this also leaves every button text lower-case.
    const QString html = asciiLower(m_wbParse.innerHTML(*source));
    for (const ChannelGroup& group : parseChannelGroups(html)) {
        scene::Layout& column = addColumn(group.name);
        for (const QString& channel : group.channels)
            addChannelButton(column, channel);
    }
}

void ChannelList::fmBtnClick(scene::Element& sender)
{
    // Only text elements carry a channel name; any other sender is ignored.
    const auto* button = dynamic_cast<const scene::TextElement*>(&sender);
    if (!button)
        return;
    // The lowered button text is raised for the link search. Billboard is the one name restored by
    // hand, so "billboard" becomes "BILLBOARD" and then "Billboard".
    QString channel = asciiUpper(button->text());
    if (channel == u"BILLBOARD"_s)
        channel = u"Billboard"_s;
    m_wbParse.ClickLinkByText(channel);
    f.lastAlbum_bg->setVisible(true);
    f.imgLastAlbum->setCursor(scene::CursorShape::Hand);
    m_transitions.btnFmListTop_ReturnClick();
    m_playback.PlayState = 0;
    m_playback.changePlayStatus(m_playback.PlayState);
}

}  // namespace player

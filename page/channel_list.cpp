#include "page/channel_list.h"

#include "page/page_host.h"
#include "page/playback_controls.h"
#include "scene/main/panel_transitions.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace page {

namespace {

// The page writes a group as its name in a "channel-cate-name" div followed by its links in a
// "channel-cate-list" list closed directly by "</ul></div>". Every quantifier is lazy on purpose:
// each group ends at the first place where those two tags meet.
const QRegularExpression& groupPattern()
{
    static const QRegularExpression pattern(
        u"<div class=.*?channel-cate-name.*?>(.*?)</div>.*?<ul class=.*?channel-cate-list.*?>(.*?)</ul></div>"_s,
        QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

const QRegularExpression& linkPattern()
{
    static const QRegularExpression pattern(u"<a.*?>(.*?)</a>"_s,
                                            QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

// Only A to Z change: the page's other letters, Chinese ones included, stay as they are.
QString asciiLower(QString text)
{
    for (QChar& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return text;
}

QString asciiUpper(QString text)
{
    for (QChar& c : text) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return text;
}

constexpr float kColumnWidth = 140;
constexpr float kColumnPaddingLeft = 5;
constexpr float kGroupNameHeight = 23;
constexpr float kButtonHeight = 35;
constexpr float kButtonPaddingTop = 2;

}  // namespace

std::vector<ChannelGroup> parseChannelGroups(const QString& html)
{
    std::vector<ChannelGroup> groups;
    for (auto groupMatches = groupPattern().globalMatch(html); groupMatches.hasNext();) {
        const QRegularExpressionMatch group = groupMatches.next();
        ChannelGroup g{group.captured(1), {}};
        const QString list = group.captured(2);
        for (auto links = linkPattern().globalMatch(list); links.hasNext();)
            g.channels.push_back(links.next().captured(1));
        groups.push_back(std::move(g));
    }
    return groups;
}

ChannelList::ChannelList(mainwindow::MainForm& form, PageHost& wbParse,
                         mainwindow::PanelTransitions& transitions, PlaybackControls& playback,
                         HandlerRunner runHandler)
    : f(form),
      m_wbParse(wbParse),
      m_transitions(transitions),
      m_playback(playback),
      m_runHandler(std::move(runHandler))
{
}

scene::Layout& ChannelList::addColumn(const QString& groupName)
{
    auto& column = f.ltFmList_Clinet->add<scene::Layout>();
    column.setWidth(kColumnWidth);
    column.setPadding({kColumnPaddingLeft, 0, 0, 0});
    // Aligned right first, the new column lies beyond every left-aligned one; aligned left
    // then, it takes its place after them.
    column.setAlign(scene::Align::Right);
    column.setAlign(scene::Align::Left);

    auto& name = column.add<scene::Text>();
    name.setHeight(kGroupNameHeight);
    name.setTextColor(QColor::fromRgba(0xFFFFFFFF));
    name.setText(groupName);
    name.setAlign(scene::Align::Top);
    return column;
}

void ChannelList::addChannelButton(scene::Layout& column, const QString& channel)
{
    auto& button = column.add<scene::Button>();
    button.setStyleName(u"ButtonStyle_Channel"_s);
    button.setText(channel);
    button.setHeight(kButtonHeight);
    button.setPadding({0, kButtonPaddingTop, 0, 0});
    button.setCursor(scene::CursorShape::Hand);
    // Bottom first puts it below everything at the top of the column; top then stacks it there.
    button.setAlign(scene::Align::Bottom);
    button.setAlign(scene::Align::Top);
    button.setHandler(scene::SceneEvent::Click, [this](scene::Element& sender) {
        if (m_runHandler)
            m_runHandler([this, &sender] { fmBtnClick(sender); });
        else
            fmBtnClick(sender);
    });
}

void ChannelList::GetFMChannel()
{
    const std::optional<Node> source = m_wbParse.ElementById(u"channellist-bottom"_s);
    if (!source)
        throw PageError("no page element channellist-bottom");
    const QString html = asciiLower(m_wbParse.innerHTML(*source));
    for (const ChannelGroup& group : parseChannelGroups(html)) {
        scene::Layout& column = addColumn(group.name);
        for (const QString& channel : group.channels)
            addChannelButton(column, channel);
    }
}

void ChannelList::fmBtnClick(scene::Element& sender)
{
    const auto* button = dynamic_cast<const scene::TextElement*>(&sender);
    if (!button)
        return;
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

}  // namespace page

#include "player/channel_patterns.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace player {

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

}  // namespace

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

}  // namespace player

// The player's way of reading the channel list: the two patterns with every quantifier lazy and
// "." matching line breaks, on the lower-cased list; a button text goes back by upper-casing.
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <ostream>
#include <utility>
#include <vector>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace station_test {

struct ChannelGroup {
    QString name;
    QStringList links;
    bool operator==(const ChannelGroup &) const = default;
};

inline QString lowerAtoZ(QString s)
{
    for (QChar &c : s)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return s;
}

inline QString buttonToLink(QString s)
{
    for (QChar &c : s)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return s == QStringLiteral("BILLBOARD") ? QStringLiteral("Billboard") : s;
}

inline std::vector<ChannelGroup> readChannelGroups(const QString &innerHtml)
{
    const QRegularExpression group(
        QStringLiteral("<div class=.*?channel-cate-name.*?>(.*?)</div>.*?<ul class=.*?channel-cate-list.*?>(.*?)</ul></div>"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpression link(QStringLiteral("<a.*?>(.*?)</a>"), QRegularExpression::DotMatchesEverythingOption);
    std::vector<ChannelGroup> out;
    auto groups = group.globalMatch(lowerAtoZ(innerHtml));
    while (groups.hasNext()) {
        const auto g = groups.next();
        ChannelGroup cg{g.captured(1), {}};
        auto links = link.globalMatch(g.captured(2));
        while (links.hasNext())
            cg.links << links.next().captured(1);
        out.push_back(cg);
    }
    return out;
}

}  // namespace station_test

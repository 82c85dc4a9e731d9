// The channel list is read from the service page's HTML with two patterns, every quantifier lazy and
// "." matching line breaks, on the list with only A to Z lower-cased. The page is outside input: the
// patterns must neither crash nor take unbounded time on it.
#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QString lowerAtoZ(QString s)
{
    for (QChar& c : s)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + 32);
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QRegularExpression group(
        QStringLiteral("<div class=.*?channel-cate-name.*?>(.*?)</div>.*?<ul class=.*?channel-cate-list.*?>(.*?)</ul></div>"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression link(QStringLiteral("<a.*?>(.*?)</a>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    if (!group.isValid() || !link.isValid())
        std::abort();

    const QString html = lowerAtoZ(QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    qsizetype last = -1;
    auto groups = group.globalMatch(html);
    while (groups.hasNext()) {
        const auto g = groups.next();
        if (g.capturedStart(0) <= last) {
            std::fprintf(stderr, "channel html: group match does not move forward\n");
            std::abort();
        }
        last = g.capturedStart(0);
        auto links = link.globalMatch(g.captured(2));
        while (links.hasNext())
            (void)links.next().captured(1);
    }
    return 0;
}

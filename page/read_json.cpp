/*
 * Turns batched reads into the JSON array the page's operations take and turns the page's answers,
 * which arrive as QVariant lists and maps, back into ReadResult and LyricSnapshot values; a
 * missing field becomes empty text, not a failure.
 */
#include "page/read_json.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace page {
namespace {

const char* memberName(Read::Member member)
{
    switch (member) {
    case Read::Member::innerText: return "innerText";
    case Read::Member::innerHTML: return "innerHTML";
    case Read::Member::className: return "className";
    case Read::Member::attribute: return "attribute";
    }
    return "";
}

}  // namespace

QJsonArray readsJson(std::span<const Read> reads)
{
    QJsonArray out;
    for (const Read& r : reads) {
        // Each read becomes one object: id, the member name under m, the attribute under a and the
        // first-child steps under s.
        out.append(QJsonObject{{u"id"_s, r.id},
                               {u"m"_s, QString::fromLatin1(memberName(r.member))},
                               {u"a"_s, r.attribute},
                               {u"s"_s, r.firstChildSteps}});
    }
    return out;
}

std::vector<ReadResult> readResultsFrom(const QVariant& answer)
{
    std::vector<ReadResult> out;
    for (const QVariant& item : answer.toList()) {
        const QVariantMap map = item.toMap();
        ReadResult result;
        // An item with a v key is a value even when that text is empty; otherwise its e text is
        // the error, empty when neither key exists.
        if (map.contains(u"v"_s))
            result.value = map.value(u"v"_s).toString();
        else
            result.error = map.value(u"e"_s).toString();
        out.push_back(std::move(result));
    }
    return out;
}

LyricSnapshot lyricSnapshotFrom(const QVariant& answer)
{
    const QVariantMap map = answer.toMap();
    LyricSnapshot snapshot;
    const QVariant lines = map.value(u"lines"_s);
    // A missing lines key gives a null QVariant, so the snapshot carries only the error text, with
    // no extra reads and no media clock.
    if (lines.isNull()) {
        snapshot.error = map.value(u"error"_s).toString();
        return snapshot;
    }
    std::vector<LyricLine> out;
    const QVariantList list = lines.toList();
    out.reserve(std::size_t(list.size()));
    for (const QVariant& line : list) {
        // A line with fewer than four entries leaves the rest empty, because QVariantList::value
        // returns a default past the end.
        const QVariantList pair = line.toList();
        out.push_back(LyricLine{pair.value(0).toString(), pair.value(1).toString(), pair.value(2).toString(),
                                pair.value(3).toString()});
    }
    snapshot.lines = std::move(out);
    snapshot.extra = readResultsFrom(map.value(u"extra"_s));
    // Without ms the media clock stays unset, which ReadCache treats as a song that is not
    // standing still.
    if (const QVariantMap media = map.value(u"media"_s).toMap(); media.contains(u"ms"_s))
        snapshot.media = MediaClock{media.value(u"ms"_s).toLongLong(), media.value(u"running"_s).toBool()};
    return snapshot;
}

}  // namespace page

/*
 * Parses the page's remaining-time text into a duration.
 */
#include "player/song.h"

#include <QRegularExpression>

namespace player {

std::optional<std::chrono::microseconds> remainingTime(const QString& text)
{
    // Accepts an optional ASCII or U+2212 minus and surrounding blanks; the sign is not kept.
    static const QRegularExpression pattern(QStringLiteral("^\\s*[-\\x{2212}]?\\s*(?:(\\d{1,3}):)?(\\d{1,3}):(\\d{1,2})\\s*$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    // Hours are optional and count as 0 when absent: "-1:02:03" gives 3723 s, and "03:25" gives
    // 205 s.
    const std::chrono::seconds seconds(match.captured(1).toLongLong() * 3600 + match.captured(2).toLongLong() * 60 +
                                       match.captured(3).toLongLong());
    if (seconds.count() <= 0)
        return std::nullopt;
    return std::chrono::microseconds(seconds);
}

}  // namespace player

/*
 * Turns a song title and a download folder into file paths. safeSongName cleans the title and
 * trims it to a byte budget, songFileFor joins it with the folder and ".mp3", and numberedPath
 * gives the numbered names a caller tries when one is taken. downloadPageAddress is separate, a
 * plain text splice on the song's address.
 */
#include "song_file.h"

#include <QList>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace download {

namespace {

constexpr qsizetype kNameLimitBytes = 255;
// Room for the number of a name that is taken, " (999)".
constexpr qsizetype kNumberBytes = 6;
const QString kExtension = u".mp3"_s;
const QString kPartSuffix = u".part"_s;

// Measures a code point in UTF-8, as the file system stores it, not in QString's UTF-16 units; for
// example U+4E2D takes 3 bytes and a code point above U+FFFF takes 4.
qsizetype utf8Length(char32_t codePoint)
{
    if (codePoint < 0x80)
        return 1;
    if (codePoint < 0x800)
        return 2;
    if (codePoint < 0x10000)
        return 3;
    return 4;
}

// Unicode's explicit directional marks, embeddings, overrides and isolates (UAX #9).
bool isBidiControl(char32_t codePoint)
{
    return codePoint == 0x061C || codePoint == 0x200E || codePoint == 0x200F
           || (codePoint >= 0x202A && codePoint <= 0x202E) || (codePoint >= 0x2066 && codePoint <= 0x2069);
}

bool replacedInName(char32_t codePoint)
{
    return codePoint == U'/' || codePoint == U'\\' || QChar::category(codePoint) == QChar::Other_Control;
}

}  // namespace

QString downloadPageAddress(const QString& songAddress)
{
    QString address = songAddress;
    const qsizetype query = address.indexOf(u'?');
    address.insert(query < 0 ? 0 : query, u"/download"_s);
    return address;
}

QString safeSongName(const QString& title)
{
    // Here 255 − 6 − (4 + 5) = 240 UTF-8 bytes are left for the name itself; size() counts UTF-16
    // units, which equal bytes for these ASCII suffixes.
    const qsizetype budget = kNameLimitBytes - kNumberBytes - (kExtension.size() + kPartSuffix.size());
    QString name;
    qsizetype bytes = 0;
    // Walks code points; a lone surrogate arrives as itself and would be written as U+FFFD.
    for (const uint unit : title.toUcs4()) {
        auto codePoint = static_cast<char32_t>(unit);
        if (QChar::isSurrogate(codePoint))
            codePoint = QChar::ReplacementCharacter;
        if (isBidiControl(codePoint))
            continue;
        if (replacedInName(codePoint))
            codePoint = U'_';
        const qsizetype length = utf8Length(codePoint);
        // Stops at the first character that does not fit, so no character is split; a title of
        // 3-byte characters keeps 80 of them.
        if (bytes + length > budget)
            break;
        bytes += length;
        name += QString::fromUcs4(&codePoint, 1);
    }
    // An empty name passes all_of too, so an empty title, or one made only of bidirectional
    // controls, also becomes "_".
    const bool onlyDots = std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c == u'.'; });
    return onlyDots ? u"_"_s : name;
}

QString numberedPath(const QString& path, int n)
{
    if (n <= 1)
        return path;
    const qsizetype slash = path.lastIndexOf(u'/');
    qsizetype dot = path.lastIndexOf(u'.');
    if (dot <= slash + 1)
        dot = path.size();
    // For example "d/song.mp3" with n = 3 gives "d/song (3).mp3".
    return path.left(dot) + u" (%1)"_s.arg(n) + path.mid(dot);
}

SongFile songFileFor(const QString& savePath, const QString& title)
{
    const QString finalPath = savePath + u'/' + safeSongName(title) + kExtension;
    return {finalPath, finalPath + kPartSuffix};
}

}  // namespace download

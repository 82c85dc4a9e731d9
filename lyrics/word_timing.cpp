/*
 * Parses per-word start stamps of a lyric line and turns a playback position into a fractional
 * count of sung characters. readWordTiming builds a WordTiming whose offsets strictly rise and
 * whose times never fall. sweepEndMs picks when the last word ends, and sungLength uses that time
 * as the end of the final word's span. Inside the word being sung, sungLength interpolates
 * linearly between the word's start and the next word's start.
 */
#include "lyrics/word_timing.h"

#include <QList>

#include <algorithm>

namespace lyrics {

namespace {

// Upper bound on the guessed length of a last word that has no end stamp; the lower bound is 1 ms.
constexpr qint64 kLongestLastWordMs = 1000;
// Length given to the last word when the line has only one word and no end stamp.
constexpr qint64 kSingleWordMs = 600;

}  // namespace

WordTiming readWordTiming(QStringView attribute, qsizetype textLength)
{
    WordTiming timing;
    for (QStringView pair : attribute.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype colon = pair.indexOf(u':');
        bool offsetOk = false, msOk = false;
        // colon > 0 rejects both a pair with no colon and one with an empty offset; such pairs are
        // skipped, as are unparsable or negative numbers.
        const qsizetype offset = colon > 0 ? pair.left(colon).toLongLong(&offsetOk) : 0;
        const qint64 ms = colon > 0 ? pair.mid(colon + 1).toLongLong(&msOk) : 0;
        if (!offsetOk || !msOk || offset < 0 || ms < 0)
            continue;
        const qint64 after = timing.words.empty() ? 0 : timing.words.back().ms;
        // An offset at or past the text's end is an end stamp. Only the first one after at least
        // one word counts, and it is raised to the last word's time if earlier; e.g. "12:900" with
        // textLength 10 sets endMs to 900.
        if (offset >= textLength) {
            if (!timing.words.empty() && timing.endMs < 0)
                timing.endMs = std::max(ms, after);
            continue;
        }
        // Once an end is set every later pair is dropped, as is any offset not strictly past the
        // previous word's, so "0:100 5:300 3:400" keeps offsets 0 and 5.
        if (timing.endMs >= 0 || (!timing.words.empty() && offset <= timing.words.back().offset))
            continue;
        // Text before the first stamp is sung with the first word.
        timing.words.push_back({timing.words.empty() ? 0 : offset, std::max(ms, after)});
    }
    return timing;
}

qint64 sweepEndMs(const WordTiming& timing)
{
    if (timing.words.empty())
        return 0;
    const qint64 last = timing.words.back().ms;
    if (timing.endMs >= 0)
        return timing.endMs;
    if (timing.words.size() == 1)
        return last + kSingleWordMs;
    // Mean gap between word starts; e.g. starts at 100, 300 and 700 give 600 / 2 = 300, so the
    // sweep ends at 1000. The clamp keeps the last word between 1 and 1000 ms.
    const qint64 average = (last - timing.words.front().ms) / qint64(timing.words.size() - 1);
    return last + std::clamp<qint64>(average, 1, kLongestLastWordMs);
}

double sungLength(const WordTiming& timing, qsizetype textLength, qint64 positionMs)
{
    const auto& words = timing.words;
    if (words.empty() || positionMs < words.front().ms)
        return 0;
    // First word starting after positionMs. It is never begin() because positionMs is at least the
    // first start, so prev() is valid; words sharing a start resolve to the last of them.
    const auto after = std::upper_bound(words.begin(), words.end(), positionMs,
                                        [](qint64 ms, const WordTiming::Word& w) { return ms < w.ms; });
    const auto word = std::prev(after);
    const qsizetype from = word->offset;
    const qsizetype to = after == words.end() ? textLength : after->offset;
    const qint64 start = word->ms;
    const qint64 end = after == words.end() ? sweepEndMs(timing) : after->ms;
    // Fraction of the current word elapsed; a zero-length span counts the word whole. E.g. words
    // {0,100},{5,300}, textLength 10, position 200: 0 + 0.5 * 5 = 2.5.
    const double part = end > start ? std::clamp(double(positionMs - start) / double(end - start), 0.0, 1.0) : 1.0;
    return double(from) + part * double(to - from);
}

}  // namespace lyrics

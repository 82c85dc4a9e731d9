// When each word of a lyric line is sung, as the page gives it on the line, and how much of the
// line is sung at a moment of the song.
#pragma once

#include <QStringView>
#include <QtGlobal>

#include <vector>

namespace lyrics {

struct WordTiming {
    struct Word {
        qsizetype offset = 0;  // where the word starts in the line's text
        qint64 ms = 0;         // when it starts to be sung
        friend bool operator==(const Word&, const Word&) = default;
    };
    std::vector<Word> words;  // by offset, the first at 0, times never going back
    qint64 endMs = -1;        // when the last word ends, where the page says
    friend bool operator==(const WordTiming&, const WordTiming&) = default;
};

// Reads "offset:ms offset:ms ..." for a text of textLength characters; a pair at the text's end
// gives the end. Pairs that are no numbers, lie beyond the text or go back are left out.
WordTiming readWordTiming(QStringView attribute, qsizetype textLength);

// Characters of the line sung at positionMs, the word being sung counted in part as far as its
// time has come; 0 before the first word, textLength once the last has ended. A last word with no
// end lasts as long as the line's words do on average, at most a second.
double sungLength(const WordTiming& timing, qsizetype textLength, qint64 positionMs);

// When the sweep of the line is complete.
qint64 sweepEndMs(const WordTiming& timing);

}  // namespace lyrics

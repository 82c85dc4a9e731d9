// What is sung now, for the views that sweep it: the current line with its translation and word
// timing, the next line, and the song's clock. The sweep moves in frames of at most 30 a second,
// and only while a view that shows it is on screen and the song plays: paused, hidden or without
// word stamps it costs no wake-up.
#pragma once

#include "lyrics/song_clock.h"
#include "lyrics/word_timing.h"
#include "page/dom_types.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <vector>

namespace lyrics {

class Karaoke : public QObject {
    Q_OBJECT
public:
    enum class Viewer { List, Bar };
    static constexpr int kFrameMs = 34;  // under 30 frames a second

    explicit Karaoke(SongClock::Now now = {}, QObject* parent = nullptr);

    // One lyric read: the page's lines, the one it marks as sung (-1: none) and the position.
    void take(const std::vector<page::LyricLine>& lines, std::int32_t current,
              const std::optional<page::MediaClock>& media);
    // The page gave nothing to read.
    void clear();

    bool hasLine() const { return !m_text.isEmpty(); }
    const QString& text() const { return m_text; }
    const QString& translation() const { return m_translation; }
    const QString& nextText() const { return m_next; }
    // The line has word stamps and the page gives the song's position.
    bool sweeps() const { return !m_timing.words.empty() && m_clock.known(); }
    // Characters of text() sung now; a line that does not sweep counts as sung whole.
    double sung() const;
    bool playing() const { return m_clock.running(); }
    // The page plays in a media element and it stands still (paused, ended or waiting).
    bool standsStill() const { return m_clock.known() && !m_clock.running(); }
    // Not playing for longer than restMs (or never known to play).
    bool restingLongerThan(qint64 restMs) const;

    // A view that shows the sweep says when it is on screen.
    void setViewerShown(Viewer viewer, bool shown);
    bool framesRunning() const { return m_frames.isActive(); }

Q_SIGNALS:
    // The current line, its translation or the next line changed.
    void lineChanged();
    // The sweep moved on.
    void frame();
    // A read was taken (the views decide there whether they have something to show).
    void taken();

private:
    void updateFrames();
    qint64 now() const;

    SongClock::Now m_now;
    SongClock m_clock;
    QString m_text;
    QString m_translation;
    QString m_next;
    QString m_wordsAttribute;
    WordTiming m_timing;
    qint64 m_stoppedAt = 0;
    bool m_wasPlaying = false;
    bool m_listShown = false;
    bool m_barShown = false;
    QTimer m_frames;
};

}  // namespace lyrics

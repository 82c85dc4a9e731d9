// The now-playing monitor: watches the page's title, reads what plays into the player panel, hands
// the old cover to the listen-again thumbnail and reports each song's end and start.
#pragma once

#include "player/cover_download.h"
#include "player/song.h"
#include "mainwindow/main_form.h"

#include "page/dom_types.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

class QTimer;

namespace report {
struct ReportSources;
}

namespace page {
class PageHost;
}

namespace player {

class ChannelList;
class PlaybackControls;

class NowPlaying {
public:
    // `reports` null: the maker's endpoints as the environment names them.
    NowPlaying(mainwindow::MainForm& form, page::PageHost& wbParse, QTimer& tmrHtmlDocEnd, QTimer& tmrLrcStart,
               PlaybackControls& playback, ChannelList& channels, std::function<int()> currentLyricIndex,
               std::shared_ptr<report::ReportSources> reports);
    ~NowPlaying();
    // The page reads that make up one song: title, album, artist, channel, remaining time, cover.
    static std::span<const page::Read> songReads();
    NowPlaying(const NowPlaying&) = delete;
    NowPlaying& operator=(const NowPlaying&) = delete;

    void wbParseTitleChange(const QString& text);
    // One document read; an error ends it where it happened and the timer stays enabled.
    void tmrHtmlDocEndTimer();
    void imgAnimate();

    // Told when a read has gone through, with the song and its cover's bytes (the desktop's media
    // controls).
    std::function<void(const Song& song, const QByteArray& cover)> songRead;
    // Told as soon as the panel shows a song's texts, before its cover comes.
    std::function<void(const Song& song)> songShown;

    // The last page title that started a document read.
    QString lastTitle;
    // From the switch away from the loading panel until the first channel list build.
    bool firstLoad = false;

    void setCoverLimits(const CoverLimits& limits) { m_coverLimits = limits; }
    // Where the cover bytes come from; downloadCover unless replaced (benchmarks leave the network out).
    using CoverFetcher = std::function<QByteArray(const QString& address, const CoverLimits& limits,
                                                  std::shared_ptr<std::atomic<bool>> cancel)>;
    void setCoverFetcher(CoverFetcher fetcher) { m_fetchCover = std::move(fetcher); }
    // True while a document read waits for its cover.
    bool reading() const { return m_state->reading; }
    // While the page does not keep its contract, what it shows is no song to report; the next read
    // that goes through sends its reports again.
    void setReportsHeld(bool held) { m_reportsHeld = held; }

private:
    void sendPlayStatus(const char* status);
    // Reads the player panel's texts and the cover address in one round trip into m_song, each
    // text reaching the panel as it is taken.
    void readSong();

    mainwindow::MainForm& f;
    page::PageHost& m_wbParse;
    QTimer& m_tmrHtmlDocEnd;
    QTimer& m_tmrLrcStart;
    PlaybackControls& m_playback;
    ChannelList& m_channels;
    std::function<int()> m_currentLyricIndex;
    std::shared_ptr<report::ReportSources> m_reports;
    // The song the panel shows: the form's own texts until the first read.
    Song m_song;
    CoverLimits m_coverLimits;
    CoverFetcher m_fetchCover = downloadCover;
    // Counts the titles that enabled the read, so a read learns of a title that came while it waited.
    std::uint64_t m_titleSerial = 0;
    bool m_reportsHeld = false;
    // Shared with a read that waits for its cover, which may outlive this object: `gone` ends the
    // transfer at once and tells the read not to touch anything any more.
    struct ReadState {
        std::shared_ptr<std::atomic<bool>> gone = std::make_shared<std::atomic<bool>>(false);
        bool reading = false;
    };
    std::shared_ptr<ReadState> m_state = std::make_shared<ReadState>();
};

}  // namespace player

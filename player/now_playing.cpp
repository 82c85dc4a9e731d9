#include "player/now_playing.h"

#include "player/channel_list.h"
#include "page/page_host.h"
#include "page/service_page.h"
#include "player/playback_controls.h"
#include "report/report_threads.h"
#include "scene/animation.h"

#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>

#include <array>

using namespace Qt::StringLiterals;

namespace player {

namespace {

const QString kPlaceholderTitle = u"Say Hello"_s;

// Enabling a running timer must not restart its period.
void enable(QTimer& timer)
{
    if (!timer.isActive())
        timer.start();
}

// Holds the state it marks, so that it can clear the mark even when its owner went away.
template <class State>
class ReadingMark {
public:
    explicit ReadingMark(std::shared_ptr<State> state) : m_state(std::move(state)) { m_state->reading = true; }
    ~ReadingMark() { m_state->reading = false; }
    ReadingMark(const ReadingMark&) = delete;
    ReadingMark& operator=(const ReadingMark&) = delete;

private:
    std::shared_ptr<State> m_state;
};

}  // namespace

NowPlaying::NowPlaying(mainwindow::MainForm& form, page::PageHost& wbParse, QTimer& tmrHtmlDocEnd,
                       QTimer& tmrLrcStart, PlaybackControls& playback, ChannelList& channels,
                       std::function<int()> currentLyricIndex, std::shared_ptr<report::ReportSources> reports)
    : f(form),
      m_wbParse(wbParse),
      m_tmrHtmlDocEnd(tmrHtmlDocEnd),
      m_tmrLrcStart(tmrLrcStart),
      m_playback(playback),
      m_channels(channels),
      m_currentLyricIndex(std::move(currentLyricIndex)),
      m_reports(std::move(reports)),
      m_song{f.txtSongTitle->text(), f.txtSongAlbum->text(), f.txtSongSinger->text(), f.txtCurrentChannel->text(),
             f.txtRemainTime->text(), {}, {}}
{
}

NowPlaying::~NowPlaying()
{
    m_state->gone->store(true);
}

void NowPlaying::wbParseTitleChange(const QString& text)
{
    if (text == page::service::kIdleTitle)
        return;
    if (!f.pnFmPlay->visible() && f.pnlMain->visible()) {
        f.pnlMain->setEnabled(false);
        scene::AnimateFloatWait(*f.pnlMain, u"Opacity", 0, 0.2, scene::AnimationType::In,
                                scene::Interpolation::Linear);
        f.pnlMain->setVisible(false);
        f.imgDiscAnimation->stop();
        f.pnFmPlay->setVisible(true);
        firstLoad = true;
    }
    if (text != lastTitle) {
        lastTitle = text;
        ++m_titleSerial;
        enable(m_tmrHtmlDocEnd);
    }
}

void NowPlaying::sendPlayStatus(const char* status)
{
    if (m_reportsHeld)
        return;
    report::ReportSources sources = m_reports ? *m_reports : report::defaultReportSources();
    report::TSendLSStatus::Create(m_song.title.toStdString(), m_song.artist.toStdString(), status, std::move(sources));
}

std::span<const page::Read> NowPlaying::songReads()
{
    static const std::array<page::Read, 6> reads{
        page::Read(page::service::kSongTitle),
        page::Read(page::service::kAlbum),
        page::Read(page::service::kArtist),
        page::Read(page::service::kChannel),
        page::Read(page::service::kRemainingTime),
        page::Read(page::service::kCover, page::Read::Member::attribute, u"src"_s, page::service::kCoverImageDepth),
    };
    return reads;
}

void NowPlaying::readSong()
{
    // One round trip for all six values; each result is what its own query would have given, and
    // the first failure ends the read with the rows before it already set.
    const std::span<const page::Read> reads = songReads();
    // A read repeated while the page stands still (an incomplete page, a cover that would not
    // come) works on the copy of the last answer.
    const std::vector<page::ReadResult> values = m_wbParse.read(reads, page::Reuse::WhileUnchanged);
    if (values.size() != reads.size())
        throw page::PageError("the page gave an incomplete read");
    const std::array<std::pair<QString Song::*, scene::Text*>, 5> rows{{
        {&Song::title, f.txtSongTitle},
        {&Song::album, f.txtSongAlbum},
        {&Song::artist, f.txtSongSinger},
        {&Song::channel, f.txtCurrentChannel},
        {&Song::remainingText, f.txtRemainTime},
    }};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto [field, row] = rows[i];
        // A page may put any amount of text there; the fields keep what they can show.
        m_song.*field = values[i].get().left(row->capacity());
        row->setText(m_song.*field);
    }
    m_song.length = remainingTime(m_song.remainingText);
    m_song.coverAddress = values[5].get();
}

void NowPlaying::tmrHtmlDocEndTimer()
{
    // The cover wait lets the timer tick again; that tick must not start a second read.
    if (m_state->reading)
        return;
    const ReadingMark mark(m_state);
    const std::uint64_t serial = m_titleSerial;
    const std::uint64_t skips = m_playback.skips();

    if (m_song.title != kPlaceholderTitle)
        sendPlayStatus("2");
    readSong();
    // A song that could be read is no unreadable page's, whatever the contract's watch last saw.
    m_reportsHeld = false;
    if (songShown && m_song.title != kPlaceholderTitle)
        songShown(m_song);
    sendPlayStatus("1");

    const Song song = m_song;
    const std::shared_ptr<std::atomic<bool>> gone = m_state->gone;
    const QByteArray cover = m_fetchCover(song.coverAddress, m_coverLimits, gone);
    if (gone->load())
        return;  // the window went away while the cover came
    // A skip while the cover came abandons the read of the song it left: nothing of the read may
    // undo what the skip did (its stopped lyric timer above all); the next title starts the next read.
    if (m_playback.skips() != skips)
        return;

    f.imgLastAlbum->setPicture(f.imgAlbum->picture());
    f.imgAlbum->loadPictureData(cover);  // a picture that cannot be decoded leaves the old one
    imgAnimate();

    if (m_currentLyricIndex && m_currentLyricIndex() > 0)
        f.lastAlbum_bg->setVisible(true);
    enable(m_tmrLrcStart);
    if (firstLoad) {
        m_playback.adjustVolume(1);
        m_channels.GetFMChannel();
        firstLoad = false;
    }
    f.imgLastAlbum->setHitTest(true);
    // A title that came while the cover was on its way has not been read yet.
    if (m_titleSerial == serial)
        m_tmrHtmlDocEnd.stop();
    if (songRead)
        songRead(song, cover);
}

void NowPlaying::imgAnimate()
{
    f.lastAlbum_bg->setSize(250, 250);
    f.lastAlbum_bg->setPosition({152, 26});
    f.imgLastAlbum->setSize(240, 240);

    struct Step {
        scene::Element* element;
        const char16_t* property;
        float target;
    };
    const Step steps[] = {
        {f.lastAlbum_bg, u"position.x", 32}, {f.lastAlbum_bg, u"position.y", 168},
        {f.lastAlbum_bg, u"width", 108},     {f.lastAlbum_bg, u"height", 108},
        {f.imgLastAlbum, u"height", 100},    {f.imgLastAlbum, u"width", 100},
    };
    for (const Step& s : steps) {
        scene::AnimateFloat(*s.element, s.property, s.target, 0.6, scene::AnimationType::In,
                            scene::Interpolation::Quadratic);
    }
}

}  // namespace player

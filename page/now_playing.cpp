#include "page/now_playing.h"

#include "page/channel_list.h"
#include "page/page_host.h"
#include "page/playback_controls.h"
#include "report/report_threads.h"
#include "scene/animation.h"

#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>

#include <array>

using namespace Qt::StringLiterals;

namespace page {

namespace {

const QString kIdleTitle = u"百度随心听"_s;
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

NowPlaying::NowPlaying(mainwindow::MainForm& form, PageHost& wbParse, QTimer& tmrHtmlDocEnd,
                       QTimer& tmrLrcStart, PlaybackControls& playback, ChannelList& channels,
                       std::function<int()> currentLyricIndex, std::shared_ptr<report::ReportSources> reports)
    : f(form),
      m_wbParse(wbParse),
      m_tmrHtmlDocEnd(tmrHtmlDocEnd),
      m_tmrLrcStart(tmrLrcStart),
      m_playback(playback),
      m_channels(channels),
      m_currentLyricIndex(std::move(currentLyricIndex)),
      m_reports(std::move(reports))
{
}

NowPlaying::~NowPlaying()
{
    m_state->gone->store(true);
}

void NowPlaying::wbParseTitleChange(const QString& text)
{
    if (text == kIdleTitle)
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
    report::ReportSources sources = m_reports ? *m_reports : report::defaultReportSources();
    report::TSendLSStatus::Create(f.txtSongTitle->text().toStdString(), f.txtSongSinger->text().toStdString(),
                                  status, std::move(sources));
}

void NowPlaying::tmrHtmlDocEndTimer()
{
    // The cover wait lets the timer tick again; that tick must not start a second read.
    if (m_state->reading)
        return;
    const ReadingMark mark(m_state);
    const std::uint64_t serial = m_titleSerial;

    if (f.txtSongTitle->text() != kPlaceholderTitle)
        sendPlayStatus("2");

    // One round trip for all six values; each result is what its own query would have given, and
    // the first failure ends the read with the rows before it already set.
    static const std::array<Read, 6> reads{
        Read(u"playerpanel-songname-wrapper"_s),
        Read(u"playerpanel-albumname-wrapper"_s),
        Read(u"playerpanel-artistname-wrapper"_s),
        Read(u"currentchannel-text"_s),
        Read(u"playerpanel-timeinfo"_s),
        Read(u"playerpanel-coverimg"_s, Read::Member::attribute, u"src"_s, 2),
    };
    const std::vector<ReadResult> values = m_wbParse.read(reads);
    if (values.size() != reads.size())
        throw PageError("the page gave an incomplete read");
    const std::array<scene::Text*, 5> rows{f.txtSongTitle, f.txtSongAlbum, f.txtSongSinger,
                                           f.txtCurrentChannel, f.txtRemainTime};
    // A page may put any amount of text there; the fields keep what they can show.
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i]->setText(values[i].get().left(rows[i]->capacity()));
    const QString coverAddress = values[5].get();

    sendPlayStatus("1");

    const std::shared_ptr<std::atomic<bool>> gone = m_state->gone;
    const QByteArray cover = m_fetchCover(coverAddress, m_coverLimits, gone);
    if (gone->load())
        return;  // the window went away while the cover came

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
        songRead(cover);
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

}  // namespace page

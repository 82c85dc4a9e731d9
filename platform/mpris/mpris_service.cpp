/*
 * Publishes the player on a D-Bus connection under the MPRIS object path and keeps clients told of
 * its state. The constructor exports the adaptors created on this object and claims a bus name,
 * trying the plain name first and then a per-process one. songChanged and playStateChanged update
 * the cached song, the play-time clock and the cover file. refresh then compares fresh property
 * maps with the last ones sent, and only changed keys go out in PropertiesChanged. Bus requests
 * are queued to the event loop and act on the MediaPlayerControl; afterwards its play state is
 * read back and announced.
 */
#include "platform/mpris/mpris_service.h"

#include "platform/mpris/mpris_adaptors.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <unistd.h>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// The cache base comes from XDG_CACHE_HOME when that is set and absolute, else from ~/.cache; the
// covers go in a subfolder of it.
QString defaultCoverFolder()
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    if (cache.isEmpty() || !QDir::isAbsolutePath(cache))
        cache = QDir::homePath() + QStringLiteral("/.cache");
    return cache + QStringLiteral("/lumbra5");
}

// Matches only the names writeCover produces (cover-<track>.jpg or .png), so clearing covers never
// touches other files in the folder.
bool isOurCover(const QString& fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^cover-\\d+\\.(jpg|png)$"));
    return pattern.match(fileName).hasMatch();
}

}  // namespace

// Takes optional hours, then minutes and seconds, with an optional ASCII or U+2212 minus in front;
// seconds are not checked against 60. Example: "-03:25" gives 3*60+25 = 205 s, returned as
// 205,000,000; "1:02:03" gives 3723 s.
std::optional<qlonglong> remainingMicroseconds(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*[-\\x{2212}]?\\s*(?:(\\d{1,3}):)?(\\d{1,3}):(\\d{1,2})\\s*$"));
    const auto match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const qlonglong seconds =
        match.captured(1).toLongLong() * 3600 + match.captured(2).toLongLong() * 60 + match.captured(3).toLongLong();
    // Zero, as in "-00:00", means the length is not known yet.
    if (seconds <= 0)
        return std::nullopt;
    return seconds * 1'000'000;
}

MprisService::MprisService(MediaPlayerControl& control, QDBusConnection bus, QString coverFolder, QObject* parent)
    : QObject(parent),
      m_control(control),
      m_bus(std::move(bus)),
      m_coverFolder(coverFolder.isEmpty() ? defaultCoverFolder() : std::move(coverFolder))
{
    // Read before the first snapshot so that PlaybackStatus starts from the control's real state.
    m_playState = m_control.playState();
    // An empty keep equals no file path, so every leftover cover in the folder is deleted.
    removeCovers({});
    // The adaptors become children of this object, which ExportAdaptors below puts on the bus.
    new MprisRootAdaptor(this, *this);
    new MprisPlayerAdaptor(this, *this);
    // These are the baselines for announce: later refreshes send only what differs from them.
    m_lastRoot = rootProperties();
    m_lastPlayer = playerProperties();
    // Without a connection, or when the object cannot be registered, m_registered stays false and
    // announce sends nothing, but the snapshots are still kept current.
    if (!m_bus.isConnected())
        return;
    if (!m_bus.registerObject(QString::fromLatin1(kMprisObjectPath), this, QDBusConnection::ExportAdaptors))
        return;
    // The naming rule of MPRIS for a second instance: the plain name with ".instance<pid>".
    for (QString name : {QString::fromLatin1(kMprisServiceName),
                         QString::fromLatin1(kMprisServiceName) + QStringLiteral(".instance") +
                             QString::number(::getpid())}) {
        // DontQueueService makes the request fail at once when another process owns the name,
        // instead of waiting in line, so the loop moves on to the per-process name.
        if (m_bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService,
                                               QDBusConnectionInterface::DontAllowReplacement)
                .value() == QDBusConnectionInterface::ServiceRegistered) {
            m_busName = name;
            m_registered = true;
            break;
        }
    }
}

MprisService::~MprisService()
{
    // The name is released only if it was obtained; the covers are then cleared as in the
    // constructor.
    if (m_registered)
        m_bus.unregisterService(m_busName);
    if (m_bus.isConnected())
        m_bus.unregisterObject(QString::fromLatin1(kMprisObjectPath));
    removeCovers({});
}

QVariantMap MprisService::rootProperties() const
{
    return {
        {QStringLiteral("CanQuit"), true},
        {QStringLiteral("CanRaise"), true},
        {QStringLiteral("HasTrackList"), false},
        {QStringLiteral("Identity"), QString::fromUtf8("鹿鸣5")},
        {QStringLiteral("DesktopEntry"), QStringLiteral("lumbra5")},
        {QStringLiteral("SupportedUriSchemes"), QStringList()},
        {QStringLiteral("SupportedMimeTypes"), QStringList()},
    };
}

QVariantMap MprisService::playerProperties() const
{
    // Without a song the status is Stopped; with one, play state 1 is Playing and every other
    // state is Paused.
    QString status = QStringLiteral("Stopped");
    if (m_hasSong)
        status = m_playState == 1 ? QStringLiteral("Playing") : QStringLiteral("Paused");
    // Rate is fixed at 1 and seeking is off; next, play and pause need a song, while previous
    // follows the control.
    return {
        {QStringLiteral("PlaybackStatus"), status},
        {QStringLiteral("Rate"), 1.0},
        {QStringLiteral("MinimumRate"), 1.0},
        {QStringLiteral("MaximumRate"), 1.0},
        {QStringLiteral("Volume"), m_control.volume()},
        {QStringLiteral("Metadata"), metadata()},
        {QStringLiteral("CanGoNext"), m_hasSong},
        {QStringLiteral("CanGoPrevious"), m_control.canGoPrevious()},
        {QStringLiteral("CanPlay"), m_hasSong},
        {QStringLiteral("CanPause"), m_hasSong},
        {QStringLiteral("CanSeek"), false},
        {QStringLiteral("CanControl"), true},
    };
}

QVariantMap MprisService::metadata() const
{
    // An empty map tells clients that there is no track.
    if (!m_hasSong)
        return {};
    // The track id changes with every song, because songChanged increments m_track, so clients see
    // a new track even when the title repeats.
    QVariantMap data{
        {QStringLiteral("mpris:trackid"),
         QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/lumbra5/track/") + QString::number(m_track)))},
        {QStringLiteral("xesam:title"), m_title},
        {QStringLiteral("xesam:artist"), m_artist.isEmpty() ? QStringList() : QStringList{m_artist}},
        {QStringLiteral("xesam:album"), m_album},
    };
    // The length is left out when the page's remaining time could not be read.
    if (m_length)
        data.insert(QStringLiteral("mpris:length"), *m_length);
    if (!m_coverPath.isEmpty())
        data.insert(QStringLiteral("mpris:artUrl"), QUrl::fromLocalFile(m_coverPath).toString());
    return data;
}

qlonglong MprisService::positionMicroseconds() const
{
    // Finished stretches plus the running one; elapsed() counts milliseconds, hence the *1000 to
    // get microseconds.
    qlonglong played = m_playedBefore + (m_playing.isValid() ? m_playing.elapsed() * 1000 : 0);
    // Capped at the length: with 205 s known and 210 s counted, 205,000,000 is reported.
    if (m_length && played > *m_length)
        played = *m_length;
    return m_hasSong ? played : 0;
}

void MprisService::songChanged(const QString& title, const QString& artist, const QString& album,
                               const QString& remainingText, const QByteArray& coverBytes)
{
    // Incremented before writeCover, so the new cover file takes the new track's number and never
    // overwrites the file it replaces.
    ++m_track;
    m_hasSong = true;
    m_title = title;
    m_artist = artist;
    m_album = album;
    // The first read of a song comes within a second or two of its start, so the remaining time
    // then stands for the song's length.
    m_length = remainingMicroseconds(remainingText);
    // A failed write yields an empty path, so the song then has no art URL.
    m_coverPath = coverBytes.isEmpty() ? QString() : writeCover(coverBytes);
    // Deletes every earlier cover except the one just written.
    removeCovers(m_coverPath);
    // Play time restarts for the new song; setPlaying then starts the clock only if the control is
    // playing now.
    m_playedBefore = 0;
    m_playing.invalidate();
    m_playState = m_control.playState();
    setPlaying(m_playState == 1);
    refresh();
}

void MprisService::playStateChanged(int playState)
{
    m_playState = playState;
    // The clock is stopped or started before the new PlaybackStatus is announced.
    setPlaying(playState == 1);
    refresh();
}

void MprisService::refresh()
{
    // Each interface is compared with its own snapshot, so each gets a separate signal that
    // carries only its own changed keys.
    announce("org.mpris.MediaPlayer2", rootProperties(), m_lastRoot);
    announce("org.mpris.MediaPlayer2.Player", playerProperties(), m_lastPlayer);
}

void MprisService::setPlaying(bool playing)
{
    // Only transitions act on the clock; repeating the same state changes nothing. Example: 10 s
    // of play, a pause, then 5 s more leaves m_playedBefore at 10,000,000 with 5 s on the running
    // timer.
    if (playing && !m_playing.isValid()) {
        m_playing.start();
    } else if (!playing && m_playing.isValid()) {
        m_playedBefore += m_playing.elapsed() * 1000;
        m_playing.invalidate();
    }
}

void MprisService::announce(const char* interfaceName, const QVariantMap& now, QVariantMap& last)
{
    QVariantMap changed;
    // A key counts as changed when it is new to the snapshot or its value differs.
    for (auto it = now.begin(); it != now.end(); ++it)
        if (!last.contains(it.key()) || last.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    // Updated before the early return, so an unchanged map or an unregistered service still leaves
    // last equal to now.
    last = now;
    if (changed.isEmpty() || !m_registered)
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QString::fromLatin1(kMprisObjectPath),
                                                     QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("PropertiesChanged"));
    // The arguments follow the PropertiesChanged signature: the interface name, the changed
    // properties, and an empty list of invalidated names.
    signal << QString::fromLatin1(interfaceName) << changed << QStringList();
    m_bus.send(signal);
}

QString MprisService::writeCover(const QByteArray& bytes)
{
    // If the folder cannot be made, the song simply has no cover.
    if (!QDir().mkpath(m_coverFolder))
        return {};
    // The PNG signature selects .png; any other bytes are named .jpg.
    const bool png = bytes.startsWith("\x89PNG");
    const QString path = m_coverFolder + QStringLiteral("/cover-") + QString::number(m_track) +
                         (png ? QStringLiteral(".png") : QStringLiteral(".jpg"));
    // QSaveFile writes to a temporary file and renames it only on commit, so a short write or a
    // failed commit leaves no partial cover and returns an empty path.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return {};
    return path;
}

void MprisService::removeCovers(const QString& keep)
{
    QDir folder(m_coverFolder);
    // Only files directly in the folder are listed, and files that do not match isOurCover are
    // left alone.
    for (const QString& name : folder.entryList(QDir::Files))
        if (isOurCover(name) && folder.filePath(name) != keep)
            folder.remove(name);
}

// Bus calls are answered at once; the action runs as an ordinary event afterwards, so a page that
// is slow to react never holds the caller.
void MprisService::act(void (MprisService::*step)())
{
    // Queued with this as the context object, so a step still pending when the service is
    // destroyed is dropped.
    QTimer::singleShot(0, this, [this, step] {
        (this->*step)();
        // Quitting may already be tearing the program (and this service) down.
        if (step == &MprisService::doQuit)
            return;
        // The step may have changed playback before any playStateChanged arrives, so the state is
        // read back and announced here.
        m_playState = m_control.playState();
        setPlaying(m_playState == 1);
        refresh();
    });
}

void MprisService::requestPlay() { act(&MprisService::doPlay); }
void MprisService::requestPause() { act(&MprisService::doPause); }
void MprisService::requestPlayPause() { act(&MprisService::doPlayPause); }
// A radio cannot stop and resume where it was; stopping pauses it.
void MprisService::requestStop() { act(&MprisService::doPause); }
void MprisService::requestNext() { act(&MprisService::doNext); }
void MprisService::requestPrevious() { act(&MprisService::doPrevious); }
void MprisService::requestRaise() { act(&MprisService::doRaise); }
void MprisService::requestQuit() { act(&MprisService::doQuit); }

void MprisService::requestVolume(double volume)
{
    // NaN counts as full volume and other values are clamped: 1.7 becomes 1.0 and -0.2 becomes
    // 0.0.
    const double limited = std::isnan(volume) ? 1.0 : std::clamp(volume, 0.0, 1.0);
    // Only the volume changes here, so unlike act this does not re-read the play state.
    QTimer::singleShot(0, this, [this, limited] {
        m_control.setVolume(limited);
        refresh();
    });
}

void MprisService::doPlay()
{
    // playPause toggles, so it is called only when the player is not already playing; a Play while
    // playing does nothing.
    if (m_control.playState() != 1)
        m_control.playPause();
}

void MprisService::doPause()
{
    // The mirror of doPlay: only a playing player is toggled, so Pause and Stop never start
    // playback.
    if (m_control.playState() == 1)
        m_control.playPause();
}

void MprisService::doPlayPause() { m_control.playPause(); }
void MprisService::doNext() { m_control.next(); }

void MprisService::doPrevious()
{
    // Skipped when the control has no earlier song, which matches the CanGoPrevious it reports.
    if (m_control.canGoPrevious())
        m_control.previous();
}

void MprisService::doRaise() { m_control.raise(); }
void MprisService::doQuit() { m_control.quit(); }

}  // namespace platform

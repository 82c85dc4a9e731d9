// The player on the desktop's session bus as an MPRIS 2 media player, so media keys and the
// desktop's player widgets show and control it.
#pragma once

#include "platform/mpris/media_player_control.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace platform {

inline constexpr char kMprisServiceName[] = "org.mpris.MediaPlayer2.Lumbra5";
inline constexpr char kMprisObjectPath[] = "/org/mpris/MediaPlayer2";

class MprisService : public QObject {
    Q_OBJECT
public:
    // Registers on `bus`. Covers go to `coverFolder`, by default "$XDG_CACHE_HOME/lumbra5"; covers
    // left there by an earlier run are removed. Without a bus the service stays quiet.
    explicit MprisService(MediaPlayerControl& control,
                          QDBusConnection bus = QDBusConnection::sessionBus(),
                          QString coverFolder = {}, QObject* parent = nullptr);
    ~MprisService() override;

    // Whether the bus name is ours (the plain name, or the name with ".instance<pid>" when another
    // process holds the plain one).
    bool isRegistered() const { return m_registered; }
    QString busName() const { return m_busName; }

    // A new song as the player panel shows it. `remainingText` is the page's remaining time
    // ("-03:25"); `coverBytes` the cover picture as downloaded (empty: no cover).
    void songChanged(const QString& title, const QString& artist, const QString& album,
                     const QString& remainingText, const QByteArray& coverBytes);
    void playStateChanged(int playState);
    // Re-reads the control and announces whatever changed (for example the replay being armed).
    void refresh();

    // The two interfaces' properties as the bus shows them.
    QVariantMap rootProperties() const;
    QVariantMap playerProperties() const;
    qlonglong positionMicroseconds() const;

    // Requests from the bus; each acts after the call has been answered.
    void requestPlay();
    void requestPause();
    void requestPlayPause();
    void requestStop();
    void requestNext();
    void requestPrevious();
    void requestRaise();
    // MPRIS volume: below 0 is silent, above 1 is the normal volume (the mixer goes no higher).
    void requestVolume(double volume);
    void requestQuit();

private:
    void act(void (MprisService::*step)());
    void doPlay();
    void doPause();
    void doPlayPause();
    void doNext();
    void doPrevious();
    void doRaise();
    void doQuit();
    void setPlaying(bool playing);
    QString writeCover(const QByteArray& bytes);
    void removeCovers(const QString& keep);
    QVariantMap metadata() const;
    void announce(const char* interfaceName, const QVariantMap& now, QVariantMap& last);

    MediaPlayerControl& m_control;
    QDBusConnection m_bus;
    QString m_busName;
    QString m_coverFolder;
    bool m_registered = false;

    bool m_hasSong = false;
    int m_playState = 1;
    quint64 m_track = 0;
    QString m_title, m_artist, m_album, m_coverPath;
    std::optional<qlonglong> m_length;
    // Play time of the current song: finished stretches plus the running one.
    qlonglong m_playedBefore = 0;
    QElapsedTimer m_playing;

    QVariantMap m_lastRoot, m_lastPlayer;
};

// The page's remaining time ("-03:25", "03:25", "1:02:03") in microseconds; nullopt when the text
// is no time or says zero (the page shows "-00:00" before it knows).
std::optional<qlonglong> remainingMicroseconds(const QString& text);

}  // namespace platform

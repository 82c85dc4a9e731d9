/*
 * Each getter looks up its D-Bus property by name in the service's current root or player map.
 * Each method forwards to the matching service request, so the adaptors keep nothing but the
 * service reference. Position is asked of the service on every read instead of coming from the
 * map.
 */
#include "platform/mpris/mpris_adaptors.h"

#include "platform/mpris/mpris_service.h"

namespace platform {

MprisRootAdaptor::MprisRootAdaptor(QObject* holder, MprisService& service)
    : QDBusAbstractAdaptor(holder), m_service(service)
{
}

// A name missing from the map gives an invalid QVariant, which the getters read as false, an empty
// string or 0.0.
QVariant MprisRootAdaptor::value(const char* name) const
{
    return m_service.rootProperties().value(QString::fromLatin1(name));
}

bool MprisRootAdaptor::canQuit() const { return value("CanQuit").toBool(); }
bool MprisRootAdaptor::canRaise() const { return value("CanRaise").toBool(); }
bool MprisRootAdaptor::hasTrackList() const { return value("HasTrackList").toBool(); }
QString MprisRootAdaptor::identity() const { return value("Identity").toString(); }
QString MprisRootAdaptor::desktopEntry() const { return value("DesktopEntry").toString(); }
// Both lists are empty, so no URI scheme or file type is offered, in line with OpenUri doing
// nothing.
QStringList MprisRootAdaptor::supportedUriSchemes() const { return {}; }
QStringList MprisRootAdaptor::supportedMimeTypes() const { return {}; }
void MprisRootAdaptor::Raise() { m_service.requestRaise(); }
void MprisRootAdaptor::Quit() { m_service.requestQuit(); }

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject* holder, MprisService& service)
    : QDBusAbstractAdaptor(holder), m_service(service)
{
}

QVariant MprisPlayerAdaptor::value(const char* name) const
{
    return m_service.playerProperties().value(QString::fromLatin1(name));
}

QString MprisPlayerAdaptor::playbackStatus() const { return value("PlaybackStatus").toString(); }
QVariantMap MprisPlayerAdaptor::metadata() const { return value("Metadata").toMap(); }
double MprisPlayerAdaptor::volume() const { return value("Volume").toDouble(); }
// A write goes to the service as a request, while reading Volume back still comes from the player
// map.
void MprisPlayerAdaptor::setVolume(double volume) { m_service.requestVolume(volume); }
qlonglong MprisPlayerAdaptor::position() const { return m_service.positionMicroseconds(); }
bool MprisPlayerAdaptor::canGoNext() const { return value("CanGoNext").toBool(); }
bool MprisPlayerAdaptor::canGoPrevious() const { return value("CanGoPrevious").toBool(); }
bool MprisPlayerAdaptor::canPlay() const { return value("CanPlay").toBool(); }
bool MprisPlayerAdaptor::canPause() const { return value("CanPause").toBool(); }
void MprisPlayerAdaptor::Next() { m_service.requestNext(); }
void MprisPlayerAdaptor::Previous() { m_service.requestPrevious(); }
void MprisPlayerAdaptor::Pause() { m_service.requestPause(); }
void MprisPlayerAdaptor::PlayPause() { m_service.requestPlayPause(); }
void MprisPlayerAdaptor::Stop() { m_service.requestStop(); }
void MprisPlayerAdaptor::Play() { m_service.requestPlay(); }
void MprisPlayerAdaptor::Seek(qlonglong) {}
void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath&, qlonglong) {}
void MprisPlayerAdaptor::OpenUri(const QString&) {}

}  // namespace platform

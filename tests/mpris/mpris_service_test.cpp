// The player as the desktop sees it on a private session bus: a client on a connection of its own
// reads the properties, calls the player's methods and listens for PropertiesChanged.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <tuple>

#include "platform/mpris/mpris_service.h"

using namespace Qt::StringLiterals;

namespace {

// The interface names the tests pass to Properties.Get; the player one is also the only interface
// whose PropertiesChanged signals the client records.
const QString kPlayer = u"org.mpris.MediaPlayer2.Player"_s;
const QString kRoot = u"org.mpris.MediaPlayer2"_s;

// Records every call the service makes on the player control, and holds the state and volume the
// service reads back. The steps below expect state 1 to read as Playing and 0 as Paused once a
// song is known.
class RecordingControl : public platform::MediaPlayerControl {
public:
    int playState() const override { return state; }
    // Toggles between 1 and 0 through 1 - state; next and previous always set 1, so each of them
    // reads as Playing afterwards.
    void playPause() override { ++playPauses, state = 1 - state; }
    void next() override { ++nexts, state = 1; }
    bool canGoPrevious() const override { return armed; }
    void previous() override { ++previouses, state = 1; }
    double volume() const override { return level; }
    // Stores the level exactly as it arrives, so any limiting to 0-1 seen by the volume test is
    // done before this call.
    void setVolume(double v) override { level = v, ++volumeWrites; }
    void raise() override { ++raises; }
    void quit() override { ++quits; }

    // Public so a test can arrange the state and read the counters directly; armed alone decides
    // what canGoPrevious answers.
    int state = 1;
    double level = 1.0;
    int volumeWrites = 0;
    bool armed = false;
    int playPauses = 0, nexts = 0, previouses = 0, raises = 0, quits = 0;
};

// Keeps the event loop running in 50 ms slices for up to 30 s, because bus replies, queued actions
// and signals all arrive through it. It returns a final check, so a condition met exactly at the
// deadline still counts.
bool waitFor(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(30'000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

// A dictionary or a string array read off the bus arrives as a QDBusArgument; only the a{sv} and
// as signatures are converted, to QVariantMap and QStringList, and everything else passes through
// unchanged.
QVariant plain(const QVariant& value)
{
    if (value.canConvert<QDBusArgument>()) {
        const auto arg = value.value<QDBusArgument>();
        if (arg.currentSignature() == u"a{sv}"_s)
            return qdbus_cast<QVariantMap>(arg);
        if (arg.currentSignature() == u"as"_s)
            return qdbus_cast<QStringList>(arg);
    }
    return value;
}

// The desktop's side: its own connection to the same bus, so every call really travels the bus.
class Desktop : public QObject {
    Q_OBJECT
public:
    // A separately named connection to the same session bus, so calls leave this connection and
    // come back in through the service's own. The subscription uses a string-named slot, which
    // needs Q_OBJECT and the moc include at the end of the file.
    Desktop() : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"desktop"_s))
    {
        bus.connect(QString::fromLatin1(platform::kMprisServiceName), QString::fromLatin1(platform::kMprisObjectPath),
                    u"org.freedesktop.DBus.Properties"_s, u"PropertiesChanged"_s, this,
                    SLOT(onChanged(QString, QVariantMap, QStringList)));
    }
    // Releases the named connection so that the next test's client opens a new one instead of
    // reusing this one.
    ~Desktop() override { QDBusConnection::disconnectFromBus(u"desktop"_s); }

    // BlockWithGui keeps processing events while it waits, which lets the service in this same
    // process answer. An error reply fails the expectation and returns an empty QVariant; a good
    // one unwraps the QDBusVariant and then applies plain.
    QVariant get(const QString& iface, const QString& property)
    {
        auto message = QDBusMessage::createMethodCall(QString::fromLatin1(platform::kMprisServiceName),
                                                      QString::fromLatin1(platform::kMprisObjectPath),
                                                      u"org.freedesktop.DBus.Properties"_s, u"Get"_s);
        message << iface << property;
        const QDBusMessage reply = bus.call(message, QDBus::BlockWithGui);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        if (reply.arguments().isEmpty())
            return {};
        return plain(reply.arguments().first().value<QDBusVariant>().variant());
    }
    // An empty map if Metadata is missing or is not a dictionary.
    QVariantMap metadata() { return get(kPlayer, u"Metadata"_s).toMap(); }

    // Only the reply is checked: an action may run after the answer, so its effect has to be
    // observed separately, with waitFor or a later round trip.
    void call(const QString& method, const QString& iface = kPlayer, const QVariantList& args = {})
    {
        auto message = QDBusMessage::createMethodCall(QString::fromLatin1(platform::kMprisServiceName),
                                                      QString::fromLatin1(platform::kMprisObjectPath), iface, method);
        message.setArguments(args);
        const QDBusMessage reply = bus.call(message, QDBus::BlockWithGui);
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << method.toStdString() << ": "
                                                            << reply.errorMessage().toStdString();
    }

    // The value of `property` in the last PropertiesChanged of the player that named it.
    QVariant lastAnnounced(const QString& property) const { return announced.value(property); }

    // announced merges every player signal, so each key keeps its latest value; announcements
    // counts those signals.
    QDBusConnection bus;
    QVariantMap announced;
    int announcements = 0;

public Q_SLOTS:
    // Signals for other interfaces are dropped, and the list of invalidated properties is ignored.
    void onChanged(const QString& iface, const QVariantMap& changed, const QStringList&)
    {
        if (iface != kPlayer)
            return;
        ++announcements;
        for (auto it = changed.begin(); it != changed.end(); ++it)
            announced.insert(it.key(), plain(it.value()));
    }
};

class MprisTest : public ::testing::Test {
protected:
    // Each test gets its own cache folder, so covers land in <cache>/lumbra5. An ASSERT failing
    // here ends the test before its body runs.
    void SetUp() override
    {
        ASSERT_TRUE(cache.isValid());
        // Set before any service is built; the first test checks the covers folder straight after
        // construction.
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
        covers = cache.path() + u"/lumbra5"_s;
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session";
    }

    QTemporaryDir cache;
    QString covers;
    RecordingControl control;
};

TEST_F(MprisTest, NameIdentityAndMetadataOfEachSongWithItsCoverInTheCache)
{
    // A cover left behind by an earlier run goes; other files of the folder stay.
    QDir().mkpath(covers);
    // Each temporary QFile creates an empty file and closes it when the statement ends.
    QFile(covers + u"/cover-7.jpg"_s).open(QIODevice::WriteOnly);
    QFile(covers + u"/notes.txt"_s).open(QIODevice::WriteOnly);

    platform::MprisService service(control);
    ASSERT_TRUE(service.isRegistered());
    EXPECT_EQ(service.busName(), QString::fromLatin1(platform::kMprisServiceName));
    // By the time construction returns, the old cover is gone and the unrelated file remains.
    EXPECT_EQ(QDir(covers).entryList(QDir::Files), QStringList{u"notes.txt"_s});

    Desktop desktop;
    EXPECT_EQ(desktop.get(kRoot, u"Identity"_s).toString(), u"鹿鸣5"_s);
    EXPECT_EQ(desktop.get(kRoot, u"DesktopEntry"_s).toString(), u"lumbra5"_s);
    EXPECT_TRUE(desktop.get(kRoot, u"CanRaise"_s).toBool());
    EXPECT_EQ(desktop.get(kPlayer, u"PlaybackStatus"_s).toString(), u"Stopped"_s);
    EXPECT_TRUE(desktop.metadata().isEmpty());

    // The bytes are later read back unchanged from the file the artUrl names.
    const QByteArray jpeg("\xff\xd8\xff\xe0 first cover", 17);
    service.songChanged(u"晴天"_s, u"Singer"_s, u"Album"_s, u"-03:25"_s, jpeg);
    QVariantMap first = desktop.metadata();
    EXPECT_EQ(first.value(u"xesam:title"_s).toString(), u"晴天"_s);
    EXPECT_EQ(first.value(u"xesam:artist"_s).toStringList(), QStringList{u"Singer"_s});
    EXPECT_EQ(first.value(u"xesam:album"_s).toString(), u"Album"_s);
    // "-03:25" is 3*60+25 = 205 s, which is 205,000,000 µs; the leading minus does not change the
    // length.
    EXPECT_EQ(first.value(u"mpris:length"_s).toLongLong(), 205'000'000);
    // artUrl is a file URL; its local path has to lie in the covers folder and start with
    // "cover-".
    const QString firstCover = QUrl(first.value(u"mpris:artUrl"_s).toString()).toLocalFile();
    EXPECT_TRUE(firstCover.startsWith(covers + u"/cover-"_s)) << firstCover.toStdString();
    QFile written(firstCover);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), jpeg);
    EXPECT_EQ(desktop.get(kPlayer, u"PlaybackStatus"_s).toString(), u"Playing"_s);

    // The next song has a track id of its own; the old cover goes when the new one comes.
    const QByteArray png("\x89PNG\r\n\x1a\n second", 15);
    // "1:02:03" is 3600+120+3 = 3723 s, which is 3,723,000,000 µs; the PNG data gets a .png name.
    service.songChanged(u"Two"_s, u"B"_s, u"C"_s, u"1:02:03"_s, png);
    QVariantMap second = desktop.metadata();
    EXPECT_NE(second.value(u"mpris:trackid"_s).value<QDBusObjectPath>().path(),
              first.value(u"mpris:trackid"_s).value<QDBusObjectPath>().path());
    EXPECT_EQ(second.value(u"mpris:length"_s).toLongLong(), 3'723'000'000);
    EXPECT_TRUE(second.value(u"mpris:artUrl"_s).toString().endsWith(u".png"_s));
    EXPECT_FALSE(QFile::exists(firstCover));

    // No cover and a time the page does not know yet: neither is announced, no cover file is left.
    service.songChanged(u"Three"_s, {}, {}, u"-00:00"_s, {});
    // "-00:00" gives no length, so the key is left out rather than sent as zero.
    QVariantMap third = desktop.metadata();
    EXPECT_FALSE(third.contains(u"mpris:length"_s));
    EXPECT_FALSE(third.contains(u"mpris:artUrl"_s));
    EXPECT_TRUE(third.value(u"xesam:artist"_s).toStringList().isEmpty());
    // The PNG cover from the previous song is removed and no new file is written, so only
    // notes.txt remains.
    EXPECT_EQ(QDir(covers).entryList(QDir::Files), QStringList{u"notes.txt"_s});
}

TEST_F(MprisTest, DesktopControlsActThroughTheControlAndEveryChangeIsAnnounced)
{
    platform::MprisService service(control);
    ASSERT_TRUE(service.isRegistered());
    Desktop desktop;
    service.songChanged(u"Song"_s, u"Singer"_s, u"Album"_s, u"-04:00"_s, {});
    // Waits for the announcement itself, because it arrives asynchronously after songChanged.
    ASSERT_TRUE(waitFor([&] { return desktop.lastAnnounced(u"Metadata"_s).toMap().value(u"xesam:title"_s) == u"Song"_s; }));
    EXPECT_EQ(desktop.lastAnnounced(u"PlaybackStatus"_s).toString(), u"Playing"_s);

    // PlayPause always toggles; Play and Pause act only when the state differs from what they ask.
    struct Step {
        const char* method;
        int playPausesAfter;
        const char* statusAfter;
    };
    // Traced from Playing: PlayPause toggles (1, Paused); Pause when already paused does nothing
    // (1); Play toggles (2, Playing); a second Play does nothing (2); Stop toggles (3) and reads
    // Paused, not Stopped; PlayPause gives 4 and Playing.
    const std::vector<Step> steps = {
        {"PlayPause", 1, "Paused"}, {"Pause", 1, "Paused"}, {"Play", 2, "Playing"},
        {"Play", 2, "Playing"},     {"Stop", 3, "Paused"},  {"PlayPause", 4, "Playing"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.method);
        // Taken before the call, so only signals caused by this step count.
        const int before = desktop.announcements;
        desktop.call(QString::fromLatin1(step.method));
        // The action runs after the call's answer; a step that flips the state must be announced.
        if (control.playPauses != step.playPausesAfter) {
            // Reached only while the counter still lags the expected value, that is, while the
            // toggle has not yet run; the step then waits for the announcement that follows it.
            ASSERT_TRUE(waitFor([&] { return desktop.announcements > before; }));
        }
        // A round trip after the call lets a pending action run before the state is read.
        EXPECT_EQ(desktop.get(kPlayer, u"PlaybackStatus"_s).toString(), QString::fromLatin1(step.statusAfter));
        EXPECT_EQ(control.playPauses, step.playPausesAfter);
        EXPECT_EQ(desktop.lastAnnounced(u"PlaybackStatus"_s).toString(), QString::fromLatin1(step.statusAfter));
    }

    // The program's own button flips the state too; the service is told and announces it.
    control.state = 0;
    // The control's state was changed directly, so the service has to be told before it announces
    // Paused.
    service.playStateChanged(0);
    ASSERT_TRUE(waitFor([&] { return desktop.lastAnnounced(u"PlaybackStatus"_s) == u"Paused"_s; }));

    // Next sets the state to 1, so the announcement moves back to Playing.
    desktop.call(u"Next"_s);
    ASSERT_TRUE(waitFor([&] { return control.nexts == 1; }));
    ASSERT_TRUE(waitFor([&] { return desktop.lastAnnounced(u"PlaybackStatus"_s) == u"Playing"_s; }));

    // Previous only replays while the listen-again thumbnail is armed.
    desktop.call(u"Previous"_s);
    // This Get also serves as a round trip, which gives a pending Previous the chance to run
    // before the counter is checked.
    EXPECT_FALSE(desktop.get(kPlayer, u"CanGoPrevious"_s).toBool());
    EXPECT_EQ(control.previouses, 0);
    control.armed = true;
    // After arming, refresh makes the service re-read the control, and the new CanGoPrevious value
    // is announced.
    service.refresh();
    ASSERT_TRUE(waitFor([&] { return desktop.lastAnnounced(u"CanGoPrevious"_s) == true; }));
    desktop.call(u"Previous"_s);
    ASSERT_TRUE(waitFor([&] { return control.previouses == 1; }));

    // Raise belongs to the root interface, not the player.
    desktop.call(u"Raise"_s, kRoot);
    ASSERT_TRUE(waitFor([&] { return control.raises == 1; }));
    // Winding is accepted and changes nothing.
    const auto calls = std::tuple(control.playPauses, control.nexts, control.previouses);
    desktop.call(u"Seek"_s, kPlayer, {QVariant::fromValue(qlonglong(5'000'000))});
    EXPECT_EQ(desktop.get(kPlayer, u"PlaybackStatus"_s).toString(), u"Playing"_s);
    EXPECT_EQ(std::tuple(control.playPauses, control.nexts, control.previouses), calls);
}

TEST(RemainingTime, PageTextsBecomeMicroseconds)
{
    // A minus sign is optional and surrounding spaces are trimmed; "-00:00", an empty text, dashes
    // and trailing words all give no value.
    const std::vector<std::pair<QString, std::optional<qlonglong>>> cases = {
        {u"-03:25"_s, 205'000'000}, {u"03:25"_s, 205'000'000}, {u" -1:02:03 "_s, 3'723'000'000},
        {u"-00:01"_s, 1'000'000},   {u"-00:00"_s, std::nullopt}, {u""_s, std::nullopt},
        {u"--:--"_s, std::nullopt}, {u"3:25 left"_s, std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(platform::remainingMicroseconds(text), expected);
    }
}

}  // namespace

// Volume is writable as CanControl promises: a write reaches the control limited to 0-1, a read
// gives the control's volume, and the change is announced.
TEST_F(MprisTest, VolumeWrittenThroughTheBusReachesTheControl)
{
    platform::MprisService service(control);
    Desktop desktop;
    // Writes outside 0-1 reach the control clamped: 1.7 becomes 1.0 and -0.2 becomes 0.0.
    const struct {
        double written;
        double reached;
    } cases[] = {{0.5, 0.5}, {0.0, 0.0}, {1.7, 1.0}, {-0.2, 0.0}, {0.25, 0.25}};
    int writes = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        auto message = QDBusMessage::createMethodCall(QString::fromLatin1(platform::kMprisServiceName),
                                                      QString::fromLatin1(platform::kMprisObjectPath),
                                                      u"org.freedesktop.DBus.Properties"_s, u"Set"_s);
        // The value is wrapped in QDBusVariant so that Set receives the variant argument the
        // Properties interface expects.
        message << kPlayer << u"Volume"_s << QVariant::fromValue(QDBusVariant(c.written));
        const QDBusMessage reply = desktop.bus.call(message, QDBus::BlockWithGui);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        ++writes;
        // The running count makes each case wait for its own write rather than an earlier one.
        ASSERT_TRUE(waitFor([&] { return control.volumeWrites == writes; }));
        EXPECT_DOUBLE_EQ(control.level, c.reached);
        EXPECT_DOUBLE_EQ(desktop.get(kPlayer, u"Volume"_s).toDouble(), c.reached);
    }
    // The last case wrote 0.25, so the latest announced volume has to match it.
    EXPECT_TRUE(waitFor([&] { return desktop.lastAnnounced(u"Volume"_s).toDouble() == 0.25; }));
}

#include "mpris_service_test.moc"

#include "engine_flags.h"

#include <QList>
#include <QtGlobal>

namespace page {

namespace {

// The features behind the engine's own MPRIS player and its media-key listener.
constexpr const char* kMediaFeatures[] = {"HardwareMediaKeyHandling", "MediaSessionService"};
constexpr QByteArrayView kDisableFeatures = "--disable-features=";

}  // namespace

QByteArray withoutEngineMediaControls(const QByteArray& flags)
{
    // The engine splits its flags at blanks, and of repeated switches the last one counts.
    QList<QByteArray> words = flags.simplified().split(' ');
    words.removeAll(QByteArray());
    qsizetype last = -1;
    for (qsizetype i = 0; i < words.size(); ++i)
        if (words[i].startsWith(kDisableFeatures))
            last = i;
    QByteArray features = last >= 0 ? words[last].mid(kDisableFeatures.size()) : QByteArray();
    QList<QByteArray> listed = features.split(',');
    for (const char* feature : kMediaFeatures) {
        if (listed.contains(feature))
            continue;
        if (!features.isEmpty())
            features += ',';
        features += feature;
    }
    const QByteArray word = kDisableFeatures.toByteArray() + features;
    if (last >= 0)
        words[last] = word;
    else
        words.append(word);
    return words.join(' ');
}

void switchOffEngineMediaControls()
{
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", withoutEngineMediaControls(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
}

}  // namespace page

/*
 * Prints timestamped marker lines to stderr only when LUMBRA_BENCH_MARKERS is exactly "1".
 * titleShown prints one line per call, and a 5-second timer started in the constructor prints the
 * scene's element count.
 */
#include "app/bench_markers.h"

#include <QDateTime>

#include <cstdio>

#include "scene/element.h"

namespace app {

namespace {

int countElements(const scene::Element& element)
{
    // Counts this element plus, recursively, each descendant: a root with two leaf children gives
    // 1 + 1 + 1 = 3. The recursion goes as deep as the tree.
    int count = 1;
    for (int i = 0; i < element.childCount(); ++i)
        count += countElements(*element.child(i));
    return count;
}

}  // namespace

BenchMarkers::BenchMarkers(const scene::Element& root, QObject* parent)
    : QObject(parent), m_root(root), m_enabled(qEnvironmentVariable("LUMBRA_BENCH_MARKERS") == QStringLiteral("1"))
{
    // When disabled, the timer is never started, so no element count is ever printed.
    if (!m_enabled)
        return;
    m_sceneTimer.setInterval(5000);
    connect(&m_sceneTimer, &QTimer::timeout, this, [this] { printSceneElements(); });
    m_sceneTimer.start();
}

void BenchMarkers::titleShown(const QString& title) const
{
    if (!m_enabled)
        return;
    std::fprintf(stderr, "title-shown %lld %s\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()),
                 title.toUtf8().constData());
}

void BenchMarkers::printSceneElements() const
{
    std::fprintf(stderr, "scene-elements %lld %d\n", static_cast<long long>(QDateTime::currentMSecsSinceEpoch()),
                 countElements(m_root));
}

}  // namespace app

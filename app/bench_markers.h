// Timestamped lines on stderr for the whole-process benchmark and the soak run, only when
// LUMBRA_BENCH_MARKERS=1: when a new song's title reaches the window, and how many elements the
// scene holds (every 5 s).
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

namespace scene { class Element; }

namespace app {

class BenchMarkers : public QObject {
public:
    // Does nothing unless the environment asks for the markers.
    BenchMarkers(const scene::Element& root, QObject* parent);

    bool enabled() const { return m_enabled; }
    void titleShown(const QString& title) const;

private:
    void printSceneElements() const;

    const scene::Element& m_root;
    bool m_enabled = false;
    QTimer m_sceneTimer;
};

}  // namespace app

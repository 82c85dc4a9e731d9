// What the window tells a screen reader without taking the focus: a song that begins, a state a
// shortcut key changed. Readers hear each notice once, as a notification of the window.
#pragma once

#include <QString>

namespace scene { class Element; }

namespace app {

class Announcer {
public:
    // Adds the notice, which draws nothing, to `root`: the scene's top element, shown on every panel.
    explicit Announcer(scene::Element& root);

    void say(const QString& text);
    // The last notice said, which a reader finds again in the tree.
    const QString& last() const { return m_last; }

private:
    scene::Element& m_notice;
    QString m_last;
};

}  // namespace app

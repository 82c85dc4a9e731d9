// A lyric line that sweeps: over its label a copy in the sung colour, cut at the sweep point, so
// the sung part is painted over the unsung part. As the sweep point moves, only the strip between
// where it was and where it is now repaints.
#pragma once

#include <QColor>
#include <QString>

#include <vector>

namespace scene {
class Element;
class TextElement;
}

namespace lyrics {

class SweepClip;

class SweepLine {
public:
    // Puts the copy over `label`, which must have a parent. `label` must outlive this, or the
    // parent take both.
    SweepLine(scene::TextElement& label, QColor sungColor);
    ~SweepLine();
    SweepLine(const SweepLine&) = delete;
    SweepLine& operator=(const SweepLine&) = delete;

    // Characters of the label's text sung, with the fraction of the one being sung.
    void setSung(double characters);
    // Where the sweep point is, in the label's coordinates.
    float sweepX() const;
    const scene::TextElement& label() const { return m_label; }

private:
    float xOf(double characters) const;

    scene::TextElement& m_label;
    SweepClip* m_clip = nullptr;  // a child of the label's parent, as large as the label
    std::vector<float> m_edges;   // x of each character's left edge, and of the text's end
    float m_start = 0;
};

}  // namespace lyrics
